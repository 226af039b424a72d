// The check that stands between a login reply (plain HTTP, so anyone on the
// path can write it) and the browser's command line. The input is the
// reply; its URL, when the check lets it through, must reach the browser as
// exactly one argument that is an absolute web address, whatever the
// bytes around it, read as Windows splits a command line (the rules of
// CommandLineToArgvW and the C runtime).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/browser_launch.h"
#include "service/replies.h"

namespace {

std::vector<std::string> SplitCommandLine(const std::string& line) {
    std::vector<std::string> args;
    std::size_t i = 0;
    for (;;) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= line.size()) return args;
        std::string arg;
        bool quoted = false;
        while (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
            std::size_t slashes = 0;
            while (i < line.size() && line[i] == '\\') ++slashes, ++i;
            if (i < line.size() && line[i] == '"') {
                arg.append(slashes / 2, '\\');
                if (slashes % 2) {
                    arg += '"';
                } else if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
                    arg += '"';
                    ++i;
                } else {
                    quoted = !quoted;
                }
                ++i;
            } else {
                arg.append(slashes, '\\');
                if (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) arg += line[i++];
            }
        }
        args.push_back(arg);
    }
}

bool StartsWithWebScheme(const std::string& url) {
    std::string head = url.substr(0, 8);
    for (char& c : head)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    return head.compare(0, 7, "http://") == 0 || head == "https://";
}

void CheckUrl(const std::string& url) {
    if (!qex::IsSafeBrowserUrl(url)) return;
    if (!StartsWithWebScheme(url)) std::abort();
    // How the shell hands it on: the program, quoted, then the parameters.
    const std::vector<std::string> args = SplitCommandLine("\"C:\\Program Files\\B\\b.exe\" " + url);
    if (args.size() != 2 || args[1] != url) std::abort();
    for (const char c : url)
        if (static_cast<unsigned char>(c) < 0x21 || static_cast<unsigned char>(c) > 0x7E) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    CheckUrl(text);
    CheckUrl(qex::ParseLoginQueryReply(text).webUrl);
    return 0;
}
