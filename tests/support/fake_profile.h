// A profile (INI) reader for the portable logic's tests: answers from
// values the test sets, as GetPrivateProfileStringA would, and records every
// read.
#pragma once

#include "core/platform.h"

#include <cstddef>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace qex::testing {

class FakeProfile : public IProfileReader {
public:
    // (path, section, key) -> value. An empty path answers for every file,
    // for tests that do not care which file is read.
    std::map<std::tuple<std::string, std::string, std::string>, std::string> values;
    // The value is cut to bufferSize - 1 bytes, as the Win32 call does;
    // false plays a reader that does not, for code that must cut itself.
    bool cutToBuffer = true;

    struct Read {
        std::string path, section, key;
        std::size_t bufferSize;
    };
    std::vector<Read> reads;
    std::vector<std::string> readPaths;

    std::string ReadString(const std::string& path, const std::string& section, const std::string& key,
                           const std::string& fallback, std::size_t bufferSize) override {
        reads.push_back({path, section, key, bufferSize});
        readPaths.push_back(path);
        auto it = values.find({path, section, key});
        if (it == values.end()) it = values.find({std::string(), section, key});
        std::string v = it == values.end() ? fallback : it->second;
        if (cutToBuffer && bufferSize > 0 && v.size() > bufferSize - 1) v.resize(bufferSize - 1);
        return v;
    }
};

}  // namespace qex::testing
