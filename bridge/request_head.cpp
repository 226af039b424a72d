#include "bridge/request_head.h"

#include <vector>

#include "core/texts.h"

namespace qex::bridge {
namespace {

// What a status line shows of a header value that names no origin.
constexpr std::size_t kShownHeaderBytes = 100;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsNoCase(const std::string& a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return i == a.size() && !b[i];
}

std::string Trim(const std::string& s) {
    std::size_t begin = 0, end = s.size();
    while (begin < end && IsBlank(s[begin])) ++begin;
    while (end > begin && IsBlank(s[end - 1])) --end;
    return s.substr(begin, end - begin);
}

// What a status line may show of a header value: printable ASCII, cut.
std::string Shown(const std::string& value) {
    std::string out;
    for (char c : value.substr(0, kShownHeaderBytes))
        out += (c >= 0x20 && c < 0x7F) ? c : '?';
    if (value.size() > kShownHeaderBytes) out += "...";
    return out;
}

// Every value one header name was given in the head.
struct Header {
    std::vector<std::string> values;

    bool seen() const { return !values.empty(); }
    bool conflicting() const {
        for (const std::string& v : values)
            if (v != values.front()) return true;
        return false;
    }
};

// The Origin and Referer values of the header lines in `head` (which ends
// with its empty line).
void ReadSourceHeaders(const std::string& head, Header& origin, Header& referer) {
    Header* last = nullptr;  // the header a folded line continues
    bool requestLine = true;
    std::size_t pos = 0;
    for (std::size_t lf = head.find('\n'); lf != std::string::npos; lf = head.find('\n', pos)) {
        std::string line = head.substr(pos, lf - pos);
        pos = lf + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) return;  // the head's end
        if (requestLine) {
            requestLine = false;
            continue;
        }
        if (IsBlank(line[0])) {
            // A continuation of the previous header's value: it becomes part
            // of that value, and an origin with blanks in it is no origin.
            if (last) last->values.back() += " " + Trim(line);
            continue;
        }
        const std::size_t colon = line.find(':');
        last = nullptr;
        if (colon == std::string::npos) continue;
        const std::string name = line.substr(0, colon);
        if (EqualsNoCase(name, "Origin")) last = &origin;
        else if (EqualsNoCase(name, "Referer")) last = &referer;
        if (last) last->values.push_back(Trim(line.substr(colon + 1)));
    }
}

}  // namespace

std::size_t FindHeadEnd(const std::string& bytes) {
    // An empty line starts at the very beginning or right after a LF.
    for (std::size_t start = 0; start < bytes.size();) {
        if (bytes[start] == '\n') return start + 1;
        if (bytes[start] == '\r' && start + 1 < bytes.size() && bytes[start + 1] == '\n') return start + 2;
        const std::size_t lf = bytes.find('\n', start);
        if (lf == std::string::npos) break;
        start = lf + 1;
    }
    return std::string::npos;
}

RequestSource FindRequestSource(const std::string& received) {
    RequestSource source;
    const std::size_t end = FindHeadEnd(received);
    if (end == std::string::npos) {
        source.kind = RequestSource::kIncomplete;
        return source;
    }
    Header origin, referer;
    ReadSourceHeaders(received.substr(0, end), origin, referer);
    // A page's Origin, when it sends one, is the word: a sandboxed frame says
    // "null" and must not borrow the Referer of the page around it.
    const Header& used = origin.seen() ? origin : referer;
    if (!used.seen()) {
        source.kind = RequestSource::kNone;
        return source;
    }
    const std::string& value = used.values.front();
    source.header = Shown(value);
    if (used.conflicting()) {
        source.kind = RequestSource::kAmbiguous;
        return source;
    }
    const bool parsed = origin.seen() ? ParseOrigin(value, &source.origin) : OriginOfUrl(value, &source.origin);
    source.kind = parsed ? RequestSource::kOrigin : RequestSource::kUnusable;
    return source;
}

OriginVerdict CheckOrigin(const OriginGate& gate, const std::string& received) {
    OriginVerdict verdict;
    if (!gate.enabled()) {
        verdict.allowed = true;
        return verdict;
    }
    const RequestSource source = FindRequestSource(received);
    switch (source.kind) {
    case RequestSource::kOrigin:
        verdict.allowed = gate.Allows(source.origin);
        if (!verdict.allowed) verdict.statusLine = std::string(text::kOriginNotListed) + source.origin.ToString();
        break;
    case RequestSource::kNone:
        verdict.statusLine = text::kOriginNotGiven;
        break;
    case RequestSource::kUnusable:
        verdict.statusLine = std::string(text::kOriginUnusable) + source.header;
        break;
    case RequestSource::kAmbiguous:
        verdict.statusLine = text::kOriginAmbiguous;
        break;
    case RequestSource::kIncomplete:
        verdict.statusLine = text::kOriginHeadIncomplete;
        break;
    }
    return verdict;
}

}  // namespace qex::bridge
