// Which URLs may reach a browser's command line, and which program
// LaunchBrowser starts.
#include "core/browser_launch.h"

#include <gtest/gtest.h>

#include <string>

namespace qex::test {
namespace {

// Accepted: http or https in any case, a non-empty host, and an optional port, path, query and
// fragment. Rejected: an empty host, a backslash, any other scheme, leading or trailing blanks,
// blanks or quotes inside, control bytes, NUL, bytes of 0x80 and above, and a leading dash.
TEST(SafeBrowserUrl, OnlyPlainAbsoluteWebAddresses) {
    for (const char* url : {"http://seal.example/web?u=1&x=%20", "https://a", "HTTPS://Seal.Example:8443/p#f",
                            "http://127.0.0.1:9/sealweb/index.jsp?from=client", "http://[::1]:80/~x'y"})
        EXPECT_TRUE(IsSafeBrowserUrl(url)) << url;
    const std::string high = "http://seal.example/\xb5\xc7";  // code page 936 text
    for (const std::string& url :
         {std::string(""), std::string("http://"), std::string("https://"), std::string("http:///path"),
          std::string("http://?q"), std::string("http://\\host"), std::string("http:/x"),
          std::string("ftp://x"), std::string("file://x"), std::string("seal.example"),
          std::string(" http://x"), std::string("http://x "), std::string("http://x y"),
          std::string("http://x\"y"), std::string("http://x\r\n"), std::string("http://x\x7f"),
          std::string("http://x\0y", 10), high, std::string("httpx://x"), std::string("-http://x")})
        EXPECT_FALSE(IsSafeBrowserUrl(url)) << url;
}

// ---- which program LaunchBrowser starts ----

TEST(BrowserProgram, RegisteredCommandIsCutToItsQuotedProgram) {
    // The quoted program path is kept and its arguments are dropped. An unquoted command or an
    // unclosed quote gives an empty result.
    const std::string command = "\"C:\\Program Files\\Browser\\browser.exe\" --single-argument %1";
    EXPECT_EQ(BrowserProgram(&command, "C:\\windows\\system32"), "C:\\Program Files\\Browser\\browser.exe");
    const std::string unquoted = "C:\\browser.exe %1";
    EXPECT_EQ(BrowserProgram(&unquoted, "C:\\windows"), "");
    const std::string half = "\"C:\\browser.exe %1";
    EXPECT_EQ(BrowserProgram(&half, "C:\\windows"), "");
}

TEST(BrowserProgram, WithoutARegistrationInternetExplorerOnTheSystemDrive) {
    // With no registered command, the path is built from the drive of the system folder, here
    // "D:", and then a fixed path under Program Files.
    EXPECT_EQ(BrowserProgram(nullptr, "D:\\WINDOWS\\system32"),
              "D:\\Program Files\\Internet Explorer\\iexplore.exe");
}

TEST(BrowserProgram, ExitedOrStillRunningCountsAsStarted) {
    // Both an exit and a process that is still running count as started; no process or a failure
    // does not.
    EXPECT_TRUE(BrowserStarted(LaunchWait::kExited));
    EXPECT_TRUE(BrowserStarted(LaunchWait::kStillRunning));
    EXPECT_FALSE(BrowserStarted(LaunchWait::kNoProcess));
    EXPECT_FALSE(BrowserStarted(LaunchWait::kFailed));
}

}  // namespace
}  // namespace qex::test
