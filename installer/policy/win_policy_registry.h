// The Windows side of browser_policy.h: HKLM in the 64-bit view, whatever
// the bitness of this program (the shipped one is 32-bit; the browsers that
// read the policies are 64-bit), and the record file.
#pragma once

#include <string>
#include <utility>

#include "installer/policy/browser_policy.h"

namespace qex::policy {

class WinPolicyRegistry : public IPolicyRegistry {
public:
    bool KeyExists(const std::string& key) override;
    bool CreateKey(const std::string& key) override;
    bool ReadValues(const std::string& key, std::vector<RegValue>* out) override;
    bool SetString(const std::string& key, const std::string& name, const std::string& data) override;
    bool DeleteValue(const std::string& key, const std::string& name) override;
    bool RenameValue(const std::string& key, const std::string& from, const std::string& to) override;
    bool DeleteKeyIfEmpty(const std::string& key) override;
};

// A file of ASCII text (the record holds origins and registry paths only).
class FileRecordStore : public IRecordStore {
public:
    explicit FileRecordStore(std::string path) : path_(std::move(path)) {}
    bool Load(std::string* text) override;
    bool Save(const std::string& text) override;
    bool Delete() override;

private:
    std::string path_;
};

}  // namespace qex::policy
