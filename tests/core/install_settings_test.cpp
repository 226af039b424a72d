/*
 * Tests the install settings helpers. GetInstallConfigPath asks the file system fake for the
 * system drive and the entry count of its syswow64 folder to choose between Program Files and
 * Program Files (x86), and must put the working folder back. The URL and origins readers go
 * through FakeProfile, which cuts values as Windows does. AppendSealLog writes to a real temporary
 * file.
 */
#include "core/install_settings.h"

#include "fakes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace qex {
namespace {

using testing::FakeFileSystem;
using testing::FakeProfile;

TEST(InstallConfigPath, MoreThan500SysWow64EntriesMeans64Bit) {
    FakeFileSystem fs;
    // 501 is above 500, so (x86); exactly 500 gives the plain Program Files.
    fs.folders["C:\\windows\\syswow64"] = 501;
    EXPECT_EQ("C:\\Program Files (x86)\\ZULQEX\\wsconfig.ini", GetInstallConfigPath(fs));
    fs.folders["C:\\windows\\syswow64"] = 500;
    EXPECT_EQ("C:\\Program Files\\ZULQEX\\wsconfig.ini", GetInstallConfigPath(fs));
}

TEST(InstallConfigPath, NoSysWow64Means32BitOnTheSystemDrive) {
    FakeFileSystem fs;
    // Only the drive letter comes from the system folder: syswow64 is then looked for under
    // "E:\windows", not under "E:\WINNT".
    fs.systemDir = "E:\\WINNT\\system32";
    EXPECT_EQ("E:\\Program Files\\ZULQEX\\wsconfig.ini", GetInstallConfigPath(fs));
    // Counting happens only after the folder was entered, so an absent folder leaves countedDirs
    // empty.
    EXPECT_TRUE(fs.countedDirs.empty());  // a folder that cannot be entered is not counted
    fs.folders["E:\\windows\\syswow64"] = 800;
    EXPECT_EQ("E:\\Program Files (x86)\\ZULQEX\\wsconfig.ini", GetInstallConfigPath(fs));
}

TEST(InstallConfigPath, WorkingFolderIsPutBack) {
    FakeFileSystem fs;
    fs.folders["C:\\windows\\syswow64"] = 780;
    // cwdHome is set too so that changing back succeeds.
    fs.cwd = fs.cwdHome = "Z:\\home\\user\\run";
    GetInstallConfigPath(fs);
    EXPECT_EQ("Z:\\home\\user\\run", fs.cwd);
}

TEST(InstallSettings, UrlsComeFromTheirSectionsWithA500ByteBuffer) {
    FakeProfile profile;
    const std::string path = "C:\\Program Files\\ZULQEX\\wsconfig.ini";
    // 600 characters through a 500-byte buffer come back as 499.
    profile.values[{path, "WEBSITE", "URL"}] = std::string(600, 'w');
    profile.values[{path, "HELP", "URL"}] = "http://help/";
    EXPECT_EQ(std::string(499, 'w'), ReadWebsiteURL(profile, path));
    EXPECT_EQ("http://help/", ReadHelpURL(profile, path));
    // A file with no such value gives an empty string.
    EXPECT_EQ("", ReadHelpURL(profile, "elsewhere.ini"));
}

TEST(InstallSettings, OriginsAreReadWholeHoweverLong) {
    FakeProfile profile;  // cuts to bufferSize - 1 bytes, as Windows does
    const std::string path = "C:\\Program Files\\ZULQEX\\wsconfig.ini";
    // 4,096 bytes ending in the real site: a 4,096-byte buffer would keep
    // "https://sealing.example.co", a prefix of it.
    std::string list;
    while (list.size() < 4096 - 28) list += "https://a.example, ";
    // The filler ends at 4069 characters, with blanks padding out or a partial entry cut away, and
    // the 27-character site then brings it to exactly 4096.
    list.resize(4096 - 27, ' ');
    list += "https://sealing.example.com";
    ASSERT_EQ(list.size(), 4096u);
    // Lengths on both sides of one buffer size, far beyond it, and empty: each must come back
    // whole and complete, so the reader keeps going until the value fits.
    for (const std::string& value : {list, std::string(4095, 'x'), std::string(40000, 'y'), std::string("")}) {
        profile.values[{path, "BRIDGE", "ORIGINS"}] = value;
        bool complete = false;
        EXPECT_EQ(ReadBridgeOrigins(profile, path, &complete), value);
        EXPECT_TRUE(complete) << value.size();
    }
}

TEST(InstallSettings, OriginsTooLongToReadAreReportedIncomplete) {
    FakeProfile profile;
    const std::string path = "C:\\Program Files\\ZULQEX\\wsconfig.ini";
    profile.values[{path, "BRIDGE", "ORIGINS"}] = std::string(kOriginsMaxBytes, 'z');
    // Starts true so the test can see the reader set it to false.
    bool complete = true;
    ReadBridgeOrigins(profile, path, &complete);
    EXPECT_FALSE(complete);
    // Two bytes short of kOriginsMaxBytes fits, and complete turns true again on the same
    // variable.
    profile.values[{path, "BRIDGE", "ORIGINS"}] = std::string(kOriginsMaxBytes - 2, 'z');
    EXPECT_EQ(ReadBridgeOrigins(profile, path, &complete).size(), kOriginsMaxBytes - 2);
    EXPECT_TRUE(complete);
}

class SealLog : public ::testing::Test {
protected:
    void SetUp() override {
        // The file has to exist beforehand, because AppendSealLog does not create it.
        char tmpl[] = "/tmp/qex-log-XXXXXX";
        const int fd = mkstemp(tmpl);
        ASSERT_GE(fd, 0);
        close(fd);
        path = tmpl;
    }
    void TearDown() override { std::remove(path.c_str()); }
    std::string Content() {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string path;
};

TEST_F(SealLog, AppendsRawRepliesWithCrLfInOrder) {
    // Each reply is written raw with CRLF added; an empty reply still adds a bare CRLF.
    EXPECT_TRUE(AppendSealLog("QEXRET@@@@http://site/@@@@1", path.c_str()));
    EXPECT_TRUE(AppendSealLog("", path.c_str()));
    EXPECT_TRUE(AppendSealLog("QEXERROR", path.c_str()));
    EXPECT_EQ("QEXRET@@@@http://site/@@@@1\r\n\r\nQEXERROR\r\n", Content());
}

TEST_F(SealLog, KeepsWhatIsAlreadyThere) {
    { std::ofstream(path, std::ios::binary) << "old line\r\n"; }
    AppendSealLog("new", path.c_str());
    EXPECT_EQ("old line\r\nnew\r\n", Content());
}

TEST_F(SealLog, MissingFileIsNotCreated) {
    // With the file deleted, the append fails and no file is left behind.
    std::remove(path.c_str());
    EXPECT_FALSE(AppendSealLog("QEXRET", path.c_str()));
    EXPECT_NE(0, access(path.c_str(), F_OK));
}

}  // namespace
}  // namespace qex
