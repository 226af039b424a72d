/*
 * Answers profile reads the way the header describes. ReadString loads the whole file as bytes,
 * and FindProfileValue scans it line by line, tracking whether it is inside the first section of
 * the wanted name. ReadString then falls back when nothing was found and cuts the answer to the
 * buffer. The helpers trim blanks, compare names without regard to ASCII case, and strip one
 * matching pair of quotes.
 */
#include "tests/support/ini_profile.h"

#include <cstdio>

namespace qex {
namespace {

bool IsBlank(char c) {
    // CR and LF are not blanks here because lines are split on them before trimming.
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

std::string Trim(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    }
    return true;
}

std::string Unquote(const std::string& v) {
    // A lone quote character is kept, and so are mismatched quotes such as 'a".
    if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0]) {
        return v.substr(1, v.size() - 2);
    }
    return v;
}

bool ReadWholeFile(const std::string& path, std::string* text) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    // When the file cannot be opened, found stays false and the caller uses the fallback.
    if (!f) return false;
    char chunk[4096];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) text->append(chunk, n);
    std::fclose(f);
    return true;
}

}  // namespace

std::string FindProfileValue(const std::string& fileText, const std::string& section,
                             const std::string& key, bool* found) {
    const std::string wantSection = Trim(section);
    const std::string wantKey = Trim(key);
    *found = false;
    // Lines before the first section header belong to the unnamed section.
    bool inSection = wantSection.empty();
    // With an empty section name, the lines before the first header are searched, and that first
    // header ends the search.
    bool sectionSeen = inSection;
    std::size_t pos = 0;
    while (pos < fileText.size()) {
        std::size_t end = fileText.find_first_of("\r\n", pos);
        if (end == std::string::npos) end = fileText.size();
        const std::string line = Trim(fileText.substr(pos, end - pos));
        pos = end;
        while (pos < fileText.size() && (fileText[pos] == '\r' || fileText[pos] == '\n')) ++pos;
        if (line.empty()) continue;

        if (line[0] == '[') {
            // The last ']' closes the name, so "[a]b]" names "a]b"; a line starting with '[' but
            // lacking ']' is read as a key line.
            const std::size_t close = line.rfind(']');
            if (close != std::string::npos) {
                // Any header met while inside the wanted section stops the scan with found false,
                // so a later section of the same name is never searched.
                if (inSection) return std::string();  // first section of the name ends
                // sectionSeen keeps a repeated section name from being entered again.
                inSection = !sectionSeen && SameName(line.substr(1, close - 1), wantSection);
                sectionSeen = sectionSeen || inSection;
                continue;
            }
        }
        if (!inSection) continue;
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        // The first '=' splits the line, so in "a = b = c" the key is "a" and the value is "b =
        // c"; the first matching key wins.
        if (SameName(Trim(line.substr(0, eq)), wantKey)) {
            *found = true;
            return Unquote(Trim(line.substr(eq + 1)));
        }
    }
    return std::string();
}

std::string IniProfileReader::ReadString(const std::string& path, const std::string& section,
                                         const std::string& key, const std::string& fallback,
                                         std::size_t bufferSize) {
    // A zero buffer gives an empty answer without reading the file and keeps bufferSize - 1 from
    // wrapping below zero.
    if (bufferSize == 0) return std::string();
    std::string value;
    bool found = false;
    std::string text;
    if (ReadWholeFile(path, &text)) value = FindProfileValue(text, section, key, &found);
    if (!found) {
        value = fallback;
        while (!value.empty() && value.back() == ' ') value.pop_back();
    }
    // For example, a 322-character value read with bufferSize 200 comes back as 199 characters.
    if (value.size() > bufferSize - 1) value.resize(bufferSize - 1);
    return value;
}

}  // namespace qex
