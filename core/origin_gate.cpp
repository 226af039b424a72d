/*
 * Turns origins written in the setting, or taken from a request's Origin or Referer, into one
 * normal form: lower-case scheme and host, and the port filled in from the scheme. Matching is
 * then plain equality of the three fields. ParseOrigin and OriginOfUrl share SplitScheme and
 * ParseAuthority and differ only in what they accept after the authority. FromSetting splits the
 * setting into entries and parses each with ParseOrigin, and Allows compares a request's origin
 * with each kept entry.
 */
#include "core/origin_gate.h"

#include <cstddef>

namespace qex {
namespace {

constexpr int kHttpPort = 80;
constexpr int kHttpsPort = 443;
constexpr int kMaxPort = 65535;

// ASCII-only and independent of the locale; bytes above 0x7F pass unchanged, and ValidHost refuses
// them anyway.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerCase(const std::string& s) {
    std::string out(s);
    for (char& c : out) c = Lower(c);
    return out;
}

bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int DefaultPort(const std::string& scheme) {
    if (scheme == "http") return kHttpPort;
    if (scheme == "https") return kHttpsPort;
    return -1;
}

// scheme = ALPHA *( ALPHA / DIGIT / "+" / "-" / "." )
bool ValidScheme(const std::string& s) {
    if (s.empty() || !IsAlpha(s[0])) return false;
    for (char c : s)
        if (!IsAlpha(c) && !IsDigit(c) && c != '+' && c != '-' && c != '.') return false;
    return true;
}

// A registered name or an IPv4 address (letters, digits, "-", ".", "_"), or
// an IPv6 literal in brackets. Anything else (user information, percent
// escapes, blanks, bytes above 0x7F) is no host of an origin.
bool ValidHost(const std::string& h) {
    if (h.empty()) return false;
    // The brackets stay part of the host, so "[::1]" is compared with them.
    if (h[0] == '[') {
        if (h.size() < 3 || h.back() != ']') return false;
        for (std::size_t i = 1; i + 1 < h.size(); ++i) {
            const char c = h[i];
            if (!IsDigit(c) && !(c >= 'a' && c <= 'f') && !(c >= 'A' && c <= 'F') && c != ':' && c != '.')
                return false;
        }
        return true;
    }
    for (char c : h)
        if (!IsAlpha(c) && !IsDigit(c) && c != '-' && c != '.' && c != '_') return false;
    return true;
}

// "host[:port]" of an authority, the port filled in from the scheme when
// none (or an empty one) is written.
bool ParseAuthority(const std::string& authority, const std::string& scheme, Origin* out) {
    std::string host = authority;
    std::string port;
    // A colon after the last ']' starts the port: "[::1]:8080" splits there, "[::1]" has no port,
    // and "host:" leaves an empty port that takes the default.
    const std::size_t close = authority.rfind(']');
    const std::size_t colon = authority.rfind(':');
    if (colon != std::string::npos && (close == std::string::npos || colon > close)) {
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
    }
    if (!ValidHost(host)) return false;
    int number = DefaultPort(scheme);
    if (!port.empty()) {
        // At most five digits, so the sum stays at most 99999 and cannot overflow an int before
        // the range check.
        if (port.size() > 5) return false;
        number = 0;
        for (char c : port) {
            if (!IsDigit(c)) return false;
            number = number * 10 + (c - '0');
        }
        if (number < 1 || number > kMaxPort) return false;
    }
    out->scheme = scheme;
    out->host = LowerCase(host);
    out->port = number;
    return true;
}

// Splits "scheme://rest" and lower-cases the scheme.
bool SplitScheme(const std::string& text, std::string* scheme, std::string* rest) {
    const std::size_t sep = text.find("://");
    if (sep == std::string::npos) return false;
    *scheme = LowerCase(text.substr(0, sep));
    if (!ValidScheme(*scheme)) return false;
    *rest = text.substr(sep + 3);
    return true;
}

}  // namespace

std::string Origin::ToString() const {
    std::string s = scheme + "://" + host;
    if (port != DefaultPort(scheme) && port > 0) s += ":" + std::to_string(port);
    return s;
}

bool ParseOrigin(const std::string& text, Origin* out) {
    std::string scheme, rest;
    if (!SplitScheme(text, &scheme, &rest)) return false;
    if (!rest.empty() && rest.back() == '/') rest.pop_back();
    // A '/' means a path; an '@' here means user information, which never reaches ParseAuthority.
    if (rest.find_first_of("/?#@") != std::string::npos) return false;
    return ParseAuthority(rest, scheme, out);
}

bool OriginOfUrl(const std::string& url, Origin* out) {
    std::string scheme, rest;
    if (!SplitScheme(url, &scheme, &rest)) return false;
    const std::string authority = rest.substr(0, rest.find_first_of("/?#"));
    // Browsers never send user information in a Referer; a URL with it is
    // no page's address.
    if (authority.find('@') != std::string::npos) return false;
    return ParseAuthority(authority, scheme, out);
}

OriginGate OriginGate::FromSetting(const std::string& setting, std::vector<std::string>* ignored) {
    OriginGate gate;
    std::size_t pos = 0;
    while (pos < setting.size()) {
        // Commas, blanks and tabs all separate, and runs of them yield empty entries that are
        // skipped: "a, b" gives "a", "", "b".
        const std::size_t end = setting.find_first_of(", \t", pos);
        const std::string entry = setting.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        pos = end == std::string::npos ? setting.size() : end + 1;
        if (entry.empty()) continue;
        // Set before parsing, so a setting of only invalid entries gives an enabled gate with no
        // origins, which allows nothing.
        gate.enabled_ = true;
        Origin origin;
        if (ParseOrigin(entry, &origin)) {
            gate.origins_.push_back(origin);
        } else if (ignored) {
            ignored->push_back(entry);
        }
    }
    return gate;
}

bool OriginGate::Allows(const Origin& origin) const {
    // A linear scan over the kept origins; duplicate entries do no harm.
    for (const Origin& o : origins_)
        if (o == origin) return true;
    return false;
}

}  // namespace qex
