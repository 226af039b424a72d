// Machine policies that let the pages an administrator listed ([BRIDGE]
// ORIGINS) reach the bridge on 127.0.0.1:10102 in Chrome, Edge and Firefox
// without the browsers' local network prompt. What is written, how it is
// merged with values an administrator set, and how exactly our own values
// are taken out again: all here, behind small interfaces, so that it is
// tested natively. QEXPolicy.exe (policy_main.cpp) only adds the registry
// and the files.
//
// A list policy is a registry key with numbered string values "1", "2", ...
// (Chrome, Edge, and Firefox's GPO reader alike). Chrome reads them from "1"
// up to the first missing number; Firefox takes the key for a list only
// when its first value is named "1".
#pragma once

#include <string>
#include <vector>

#include "core/origin_gate.h"

namespace qex::policy {

// Keys under HKEY_LOCAL_MACHINE, in the 64-bit view (64-bit browsers read it).
inline constexpr char kPoliciesRoot[] = "SOFTWARE\\Policies";
inline constexpr char kChromeKey[] = "SOFTWARE\\Policies\\Google\\Chrome";
inline constexpr char kEdgeKey[] = "SOFTWARE\\Policies\\Microsoft\\Edge";
inline constexpr char kFirefoxSkipDomainsKey[] = "SOFTWARE\\Policies\\Mozilla\\Firefox\\LocalNetworkAccess\\SkipDomains";

inline constexpr char kAddressSpaceOverrides[] = "LocalNetworkAccessIpAddressSpaceOverrides";
inline constexpr char kLoopbackAllowed[] = "LoopbackNetworkAllowedForUrls";
inline constexpr char kLocalNetworkAllowed[] = "LocalNetworkAccessAllowedForUrls";
// The bridge's own address and port counted as public: the browser then
// gates no page for it, http pages included. Safe only because the client's
// origin gate is on whenever this is written.
inline constexpr char kBridgeIsPublic[] = "127.0.0.1:10102=public";

// One list policy and the entries we want in it.
struct ListPolicy {
    std::string key;  // e.g. SOFTWARE\Policies\Google\Chrome\LoopbackNetworkAllowedForUrls
    std::vector<std::string> entries;
};

// The lists the listed origins call for, Chrome's, then Edge's, then
// Firefox's; empty when no origin is listed. Chrome and Edge take origins
// ("https://seal.example.cn", "http://10.1.2.3:8080"); Firefox takes host
// names, each once.
std::vector<ListPolicy> PoliciesFor(const std::vector<Origin>& origins);

// One value of a list key as found in the registry. `data` is the string
// (UTF-8) of a REG_SZ or REG_EXPAND_SZ value; other types never equal ours.
struct RegValue {
    std::string name;
    std::string data;
    bool isString = true;
};

// A positive decimal number without leading zeros, as browsers number list
// entries; 0 for any other name.
long ListIndex(const std::string& name);

// The values to add so that every wanted entry is in the list: an entry
// already there (whoever put it there) is not added again; the others are
// numbered after the highest number present, in order. Nothing present is
// touched.
std::vector<RegValue> PlanAdditions(const std::vector<RegValue>& existing, const std::vector<std::string>& wanted);

// Taking our values out of one list key. A value is ours only while it still
// has the name and the string we wrote. Values of others numbered above a
// removed one move down by the number of removed values below them, in
// ascending order: a hole would end Chrome's list there, and a list without
// "1" is no list to Firefox, so the administrator's later entries would stop
// working.
struct Rename {
    std::string from;
    std::string to;
};
struct RemovalPlan {
    std::vector<std::string> deletions;
    std::vector<Rename> renames;  // carried out after the deletions, in order
};
RemovalPlan PlanRemoval(const std::vector<RegValue>& existing, const std::vector<RegValue>& ours);

// What one run added, kept in a file beside the program until "remove".
struct Record {
    struct Value {
        std::string key;
        RegValue value;
    };
    std::vector<std::string> createdKeys;  // keys that did not exist before, parents first
    std::vector<Value> values;

    bool empty() const { return createdKeys.empty() && values.empty(); }
};
std::string FormatRecord(const Record& record);
// False when the text is not a record (the file was damaged or is not ours).
bool ParseRecord(const std::string& text, Record* out);

// The HKLM registry, 64-bit view. Paths are relative to HKLM.
class IPolicyRegistry {
public:
    virtual ~IPolicyRegistry() = default;
    virtual bool KeyExists(const std::string& key) = 0;
    virtual bool CreateKey(const std::string& key) = 0;
    // Every value of the key; false when it cannot be read (a missing key is
    // read as empty).
    virtual bool ReadValues(const std::string& key, std::vector<RegValue>* out) = 0;
    virtual bool SetString(const std::string& key, const std::string& name, const std::string& data) = 0;
    virtual bool DeleteValue(const std::string& key, const std::string& name) = 0;
    // Moves a value, its type and data unchanged, to a free name.
    virtual bool RenameValue(const std::string& key, const std::string& from, const std::string& to) = 0;
    // Deletes the key when it holds no value and no subkey; true also when it
    // is not empty or not there.
    virtual bool DeleteKeyIfEmpty(const std::string& key) = 0;
};

// The record file.
class IRecordStore {
public:
    virtual ~IRecordStore() = default;
    // False when there is no record; `text` is then empty.
    virtual bool Load(std::string* text) = 0;
    virtual bool Save(const std::string& text) = 0;
    virtual bool Delete() = 0;
};

// What a run did, line by line for the log (code page 936).
struct Outcome {
    bool ok = true;
    std::vector<std::string> lines;
};

// "remove": takes out exactly what the record names, then the record.
Outcome RemoveRecorded(IPolicyRegistry& registry, IRecordStore& store);

// "apply": first what an earlier run recorded goes, then the values for the
// origins setting ([BRIDGE] ORIGINS, parsed as the client's origin gate
// parses it) are written and recorded. Without an origin nothing is written.
// On a failure what this run wrote is taken out again.
Outcome Apply(IPolicyRegistry& registry, IRecordStore& store, const std::string& originsSetting);

}  // namespace qex::policy
