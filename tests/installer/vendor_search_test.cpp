/*
 * Tests the lookup of the vendor DLLs. SearchFolders builds the ordered folder list, and
 * FindVendorPieces checks each piece against those folders through an injected existence test,
 * returning a log and the missing pieces.
 */
#include "installer/msi/vendor_search.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace qex::installer {
namespace {

using Folders = std::vector<std::string>;

TEST(SearchFolders, ClientFolderSystemWindowsThenEachPathEntry) {
    // Order is client folder, system, Windows, then PATH. Empty PATH entries are dropped, quotes
    // stripped, and trailing backslashes kept.
    EXPECT_EQ(SearchFolders("C:\\Program Files (x86)\\ZULQEX\\", "C:\\windows\\syswow64\\", "C:\\windows\\",
                            "C:\\a;;\"C:\\with space\";D:\\b\\;"),
              (Folders{"C:\\Program Files (x86)\\ZULQEX\\", "C:\\windows\\syswow64\\", "C:\\windows\\", "C:\\a",
                       "C:\\with space", "D:\\b\\"}));
    // Empty client and Windows folders are left out.
    EXPECT_EQ(SearchFolders("", "C:\\sys", "", ""), (Folders{"C:\\sys"}));
}

TEST(FindVendorPieces, FirstFolderThatHoldsThePieceWins) {
    const std::set<std::string> files = {"C:\\sys\\mtoken_gm3000.dll", "C:\\late\\mtoken_gm3000.dll",
                                         "D:\\tools\\QEXMultiCACryptModule.dll"};
    const auto exists = [&](const std::string& p) { return files.count(p) > 0; };
    // Folders with and without a trailing backslash both join to a correct path. C:\sys wins over
    // C:\late because it comes first.
    const VendorReport r = FindVendorPieces({"C:\\app\\", "C:\\sys", "C:\\late", "D:\\tools\\"}, exists);
    EXPECT_TRUE(r.missing.empty());
    EXPECT_EQ(r.log, std::string("已找到: C:\\sys\\mtoken_gm3000.dll\r\n") +
                         "已找到: D:\\tools\\QEXMultiCACryptModule.dll\r\n");
}

TEST(FindVendorPieces, NamesEachMissingPieceWithWhatItIs) {
    const std::set<std::string> files = {"C:\\app\\QEXMultiCACryptModule.dll"};
    const auto exists = [&](const std::string& p) { return files.count(p) > 0; };
    const VendorReport r = FindVendorPieces({"C:\\app"}, exists);
    // A missing piece is named with its description from VendorPieces() in full-width parentheses,
    // and the log keeps the piece order.
    const std::string skf = std::string("mtoken_gm3000.dll（") + VendorPieces()[0].what + "）";
    EXPECT_EQ(r.missing, (Folders{skf}));
    EXPECT_EQ(r.log, "缺少: " + skf + "\r\n已找到: C:\\app\\QEXMultiCACryptModule.dll\r\n");

    // No folders means every piece is missing, here two.
    const VendorReport none = FindVendorPieces({}, exists);
    EXPECT_EQ(none.missing.size(), 2u);
}

}  // namespace
}  // namespace qex::installer
