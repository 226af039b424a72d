// Where the MSI looks for the vendor's pieces the client needs but the
// package does not ship (the key's SKF library, the digest module), and the
// report it writes to install.log, in the setup program's words. Portable:
// the file test is the caller's.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace qex::installer {

struct VendorPiece {
    const char* file;
    const char* what;  // code page 936 text
};

// mtoken_gm3000.dll and QEXMultiCACryptModule.dll.
const std::vector<VendorPiece>& VendorPieces();

// The folders Windows searches for a DLL that the client imports or loads
// by name, in its order: the client's folder, the system folder, the
// Windows folder, then each entry of PATH (empty entries left out).
// Folders may end in a backslash or not.
std::vector<std::string> SearchFolders(const std::string& installDir, const std::string& systemDir,
                                       const std::string& windowsDir, const std::string& path);

struct VendorReport {
    std::string log;                   // install.log lines, CR LF
    std::vector<std::string> missing;  // "file（what）" of each piece not found
};

// Looks for each piece in the folders, first folder first.
VendorReport FindVendorPieces(const std::vector<std::string>& folders,
                              const std::function<bool(const std::string&)>& fileExists);

}  // namespace qex::installer
