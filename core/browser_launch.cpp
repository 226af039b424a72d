#include "core/browser_launch.h"

namespace qex {

std::string BrowserProgram(const std::string* command, const std::string& systemDirectory) {
    if (command) {
        const std::size_t open = command->find('"');
        if (open == std::string::npos) return std::string();
        const std::size_t close = command->find('"', open + 1);
        if (close == std::string::npos) return std::string();
        return command->substr(open + 1, close - open - 1);
    }
    std::string program;
    if (!systemDirectory.empty()) program += systemDirectory[0];
    return program + browser::kIeFallbackTail;
}

namespace {

// The length of "http://" or "https://" (either in any case) at the start
// of `url`, 0 when it starts with neither.
std::size_t WebSchemeLength(const std::string& url) {
    std::string head = url.substr(0, 8);
    for (char& c : head)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (head.compare(0, 7, "http://") == 0) return 7;
    if (head == "https://") return 8;
    return 0;
}

}  // namespace

bool IsSafeBrowserUrl(const std::string& url) {
    const std::size_t scheme = WebSchemeLength(url);
    if (scheme == 0 || scheme == url.size()) return false;
    // A host must follow: "http:///x" or "http://?x" names none.
    const char first = url[scheme];
    if (first == '/' || first == '\\' || first == '?' || first == '#') return false;
    for (const char c : url) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (b <= 0x20 || b >= 0x7F || c == '"') return false;
    }
    return true;
}

}  // namespace qex
