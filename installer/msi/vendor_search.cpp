/*
 * Finds the vendor DLLs the client needs but the package does not ship. SearchFolders builds the
 * ordered folder list from the install, system and Windows folders and then the PATH entries;
 * FindVendorPieces tries each piece in that order through the caller's file test. For each piece
 * the report gets one log line, the first path found or a missing line, and a missing entry is
 * also added to the list the installer shows.
 */
#include "installer/msi/vendor_search.h"

namespace qex::installer {
namespace {

// A backslash is added only when the folder does not already end in one of the two separators; an
// empty folder gives the bare file name.
std::string Join(const std::string& dir, const char* file) {
    if (!dir.empty() && dir.back() != '\\' && dir.back() != '/') return dir + "\\" + file;
    return dir + file;
}

}  // namespace

const std::vector<VendorPiece>& VendorPieces() {
    static const std::vector<VendorPiece> pieces = {
        {"mtoken_gm3000.dll", "USBKEY的SKF接口库，随USBKEY驱动安装"},
        {"QEXMultiCACryptModule.dll", "摘要模块"},
    };
    return pieces;
}

std::vector<std::string> SearchFolders(const std::string& installDir, const std::string& systemDir,
                                       const std::string& windowsDir, const std::string& path) {
    std::vector<std::string> folders;
    for (const std::string* dir : {&installDir, &systemDir, &windowsDir}) {
        if (!dir->empty()) folders.push_back(*dir);
    }
    std::string::size_type start = 0;
    // The `<=` lets the empty entry after a trailing semicolon be read; an empty PATH gives one
    // empty entry, which is dropped below.
    while (start <= path.size()) {
        std::string::size_type end = path.find(';', start);
        if (end == std::string::npos) end = path.size();
        std::string entry = path.substr(start, end - start);
        // PATH entries may be quoted when they hold a semicolon-free space.
        if (entry.size() >= 2 && entry.front() == '"' && entry.back() == '"') {
            entry = entry.substr(1, entry.size() - 2);
        }
        if (!entry.empty()) folders.push_back(entry);
        start = end + 1;
    }
    return folders;
}

VendorReport FindVendorPieces(const std::vector<std::string>& folders,
                              const std::function<bool(const std::string&)>& fileExists) {
    VendorReport report;
    for (const VendorPiece& piece : VendorPieces()) {
        std::string found;
        for (const std::string& dir : folders) {
            const std::string candidate = Join(dir, piece.file);
            if (fileExists(candidate)) {
                found = candidate;
                break;
            }
        }
        if (found.empty()) {
            const std::string named = std::string(piece.file) + "（" + piece.what + "）";
            report.missing.push_back(named);
            report.log += "缺少: " + named + "\r\n";
        } else {
            report.log += "已找到: " + found + "\r\n";
        }
    }
    return report;
}

}  // namespace qex::installer
