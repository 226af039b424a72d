/*
 * Tests RunLoginCommand using a fake window, a fake seal service and a lambda that stands in for
 * the key login procedure. A reply is split on "@@@@": field 1 is the page address and field 2 the
 * handwriting flag. The command opens the page or the web site, sets the info box, logs in and
 * hides. Addresses with blanks, quotes, leading dashes or other schemes are shown instead of
 * launched.
 */
#include "login/login_command.h"

#include <gtest/gtest.h>

#include "core/main_state.h"
#include "core/texts.h"
#include "login/login_texts.h"
#include "login_fakes.h"
#include "window_fakes.h"

namespace qex::test {
namespace {

using Lines = std::vector<std::string>;

class LoginService : public FakeSealService {
public:
    // Default reply: marker, a page URL and flag 0.
    std::string loginQueryReply = "QEXRET@@@@http://seal.example/web?u=1@@@@0";
    std::vector<std::string> queries;
    std::string QueryUkNameByCerBase64(const std::string& arg0) override {
        queries.push_back(arg0);
        return loginQueryReply;
    }
};

class LoginCommandTest : public ::testing::Test {
protected:
    LoginCommandTest() {
        state.ResetForStart();
        state.SetHWResult("http://hw/old.png");
        state.SetWebsiteURL("http://seal.example/site");
        window.lines = {"earlier line"};
    }
    void Press() {
        RunLoginCommand(LoginCommandParts{
            state, window, window, service,
            [this](const std::string& text, const std::function<void()>& whenStarted) {
                // A busy procedure adds its own line and returns no signature without calling
                // whenStarted.
                if (loginBusy) {
                    window.AppendStatus(text::kLoginBusy);
                    return std::string();
                }
                // whenStarted runs before the procedure writes its line, so whatever it does to
                // the window comes first.
                whenStarted();
                signedTexts.push_back(text);
                window.AppendStatus("procedure line");
                if (!loginWorks) return std::string();
                // Only a successful login sets the certificate hash, which the command then sends
                // prefixed with "3@@@@".
                state.SetCertHashBase64("CERTHASH=");
                return std::string("SIGNATURE");
            },
            [this](const std::string& reply) { logged.push_back(reply); }});
    }

    MainState state;
    FakeMainWindow window;
    LoginService service;
    bool loginWorks = true;
    bool loginBusy = false;  // another run holds the login procedure
    Lines signedTexts, logged;
};

// The text signed is "1". A login clears the stored handwriting result, and the window's first
// event is a reset, which is why "earlier line" is gone.
TEST_F(LoginCommandTest, SuccessfulLoginOpensThePageAndEndsLoggedInAndHidden) {
    Press();
    EXPECT_EQ(signedTexts, Lines{"1"});
    EXPECT_EQ(service.queries, Lines{"3@@@@CERTHASH="});
    EXPECT_EQ(logged, Lines{service.loginQueryReply});
    EXPECT_EQ(window.launched, Lines{"http://seal.example/web?u=1"});
    EXPECT_TRUE(window.notices.empty());
    EXPECT_EQ(window.info, std::string(text::kVisitThisAddress) + "http://seal.example/web?u=1");
    EXPECT_EQ(window.lines, (Lines{"procedure line", text::kLoginSucceeded}));
    EXPECT_EQ(window.title, "当前状态：已登录");
    EXPECT_EQ(window.tray, kTrayLoggedIn);
    EXPECT_FALSE(window.visible);
    EXPECT_FALSE(state.IsNeedHW());
    EXPECT_EQ(state.GetHWResult(), "");
    // The closing steps, in their order.
    const Lines tail(window.events.end() - 5, window.events.end());
    EXPECT_EQ(tail, (Lines{"hide", "title", std::string("line:") + text::kLoginSucceeded, "tray1", "hide"}));
    EXPECT_EQ(window.events.front(), "reset");
}

// A logged-in state is recognised by the title text alone, so the press only hides the window and
// keeps the earlier handwriting result.
TEST_F(LoginCommandTest, PressingItWhileLoggedInOnlyHidesTheWindow) {
    window.title = "当前状态：已登录";
    Press();
    EXPECT_EQ(window.events, Lines{"hide"});
    EXPECT_TRUE(signedTexts.empty());
    EXPECT_EQ(state.GetHWResult(), "http://hw/old.png");
}

// After a failed key login the title and tray are untouched; -1 is the fake's starting value.
TEST_F(LoginCommandTest, FailedKeyLoginStopsAfterItsOwnLines) {
    loginWorks = false;
    Press();
    EXPECT_EQ(window.lines, Lines{"procedure line"});
    EXPECT_TRUE(service.queries.empty());
    EXPECT_TRUE(logged.empty());
    EXPECT_EQ(window.title, "版本：V1.8    当前状态：未登录");
    EXPECT_TRUE(window.visible);
    EXPECT_EQ(window.tray, -1);
}

// An empty reply or one without the marker warns in a box and in a line, falls back to the stored
// web site, and still logs in. The log callback gets the raw reply.
TEST_F(LoginCommandTest, ReplyWithoutTheMarkerWarnsOpensTheSiteAndStillLogsIn) {
    for (const char* reply : {"", "QEXERROR@@@@nobody"}) {
        FakeMainWindow fresh;
        window = fresh;
        service.loginQueryReply = reply;
        Press();
        EXPECT_EQ(window.boxes, Lines{std::string(text::kSealCaption) + "|" + text::kAutoLoginFailed + "|48"});
        EXPECT_EQ(window.lines, (Lines{"procedure line", text::kAutoLoginFailed, text::kLoginSucceeded}));
        EXPECT_EQ(window.launched, Lines{"http://seal.example/site"});
        EXPECT_EQ(window.title, text::kTitleLoggedIn);
        EXPECT_FALSE(window.visible);
        EXPECT_EQ(logged.back(), reply);
    }
}

TEST_F(LoginCommandTest, FailedAutomaticLoginWithoutAWebSiteOpensNothing) {
    state.SetWebsiteURL("");
    service.loginQueryReply = "";
    Press();
    EXPECT_TRUE(window.launched.empty());
    EXPECT_EQ(window.title, text::kTitleLoggedIn);
}

// The marker is matched anywhere in the reply, not only as field 0, and flag "1" sets the
// handwriting need.
TEST_F(LoginCommandTest, MarkerAnywhereInTheReplyIsAccepted) {
    service.loginQueryReply = "xxQEXRETyy@@@@http://page@@@@1";
    Press();
    EXPECT_TRUE(window.boxes.empty());
    EXPECT_EQ(window.launched, Lines{"http://page"});
    EXPECT_TRUE(state.IsNeedHW());
}

// A field 1 that is not an address opens nothing and leaves the info box as it was, while the flag
// is still read.
TEST_F(LoginCommandTest, NoUrlInAnyCaseOpensNothingAndKeepsTheInfoBox) {
    window.info = "old info";
    service.loginQueryReply = "QEXRET@@@@nourl@@@@1";
    Press();
    EXPECT_TRUE(window.launched.empty());
    EXPECT_EQ(window.info, "old info");
    EXPECT_TRUE(state.IsNeedHW());
    EXPECT_EQ(window.title, text::kTitleLoggedIn);
}

TEST_F(LoginCommandTest, HandwritingFlagIsOneIgnoringCaseAndAnythingElseClearsIt) {
    // Only exactly "1" sets the flag. A missing or empty field, or "11", clears it. Each case
    // starts from the opposite value, so the command has to write it.
    const std::pair<const char*, bool> cases[] = {
        {"QEXRET@@@@NOURL@@@@1", true}, {"QEXRET@@@@NOURL@@@@0", false},
        {"QEXRET@@@@NOURL@@@@", false}, {"QEXRET@@@@NOURL", false}, {"QEXRET@@@@NOURL@@@@11", false}};
    for (const auto& c : cases) {
        state.SetNeedHW(!c.second);
        // The logged-out title keeps Press from stopping at the logged-in check.
        window.title = text::kTitleLoggedOut;
        service.loginQueryReply = c.first;
        Press();
        EXPECT_EQ(state.IsNeedHW(), c.second) << c.first;
    }
}

// When the browser does not start, the address goes to a notice box and the info box still shows
// it.
TEST_F(LoginCommandTest, BrowserThatDoesNotStartBringsTheUrlNotice) {
    window.launchWorks = false;
    Press();
    EXPECT_EQ(window.notices, Lines{std::string(text::kUrlNoticeCaption) + "|http://seal.example/web?u=1"});
    EXPECT_EQ(window.info, std::string(text::kVisitThisAddress) + "http://seal.example/web?u=1");
    EXPECT_EQ(window.title, text::kTitleLoggedIn);
}

// ---- addresses that never reach a browser's command line ----

TEST_F(LoginCommandTest, HostileUrlInTheLoginReplyIsShownNotOpened) {
    // The service speaks plain HTTP: anyone on the path can write field 1.
    for (const std::string& url : {std::string("http://x --renderer-cmd-prefix=calc.exe"),
                                  std::string("http://x\"--utility-cmd-prefix=calc"),
                                  std::string("--gpu-launcher=calc http://x"), std::string("file:///C:/x.exe"),
                                  std::string("http://x\t--flag"), std::string("javascript:alert(1)")}) {
        FakeMainWindow fresh;
        window = fresh;
        // Each URL carries a blank, tab or quote, starts with a dash, or uses another scheme. It
        // is not launched but shown in a notice, a status line and the info box, and the login
        // still completes.
        service.loginQueryReply = "QEXRET@@@@" + url + "@@@@0";
        Press();
        EXPECT_TRUE(window.launched.empty()) << url;
        EXPECT_EQ(window.notices, Lines{std::string(text::kUrlNoticeCaption) + "|" + url});
        EXPECT_EQ(window.lines, (Lines{"procedure line", text::kUrlNotOpened + url, text::kLoginSucceeded}));
        EXPECT_EQ(window.info, std::string(text::kVisitThisAddress) + url);
        EXPECT_EQ(window.title, text::kTitleLoggedIn);
    }
}

// The fallback web site goes through the same check as a reply's URL.
TEST_F(LoginCommandTest, WebSiteWithABlankIsNotOpenedAfterAFailedAutomaticLogin) {
    state.SetWebsiteURL("http://seal.example/site --flag");
    service.loginQueryReply = "";
    Press();
    EXPECT_TRUE(window.launched.empty());
    EXPECT_EQ(window.lines, (Lines{"procedure line", text::kAutoLoginFailed,
                                   std::string(text::kUrlNotOpened) + "http://seal.example/site --flag",
                                   text::kLoginSucceeded}));
}

}  // namespace
}  // namespace qex::test
