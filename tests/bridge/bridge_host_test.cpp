#include "bridge/bridge_host.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/service/fake_seal_service.h"

namespace qex::bridge {
namespace {

class QuietWindow : public IMainWindow {
public:
    void AppendStatus(const std::string&) override {}
    int ShowMessage(const std::string&, const std::string&, unsigned) override { return kIdOk; }
    std::string GetTitle() override { return std::string(); }
    void SetTitle(const std::string&) override {}
    void ShowMainWindow(bool) override {}
    void EnableLogin(bool) override {}
    void ShowHelpLink(bool) override {}
    void SetTrayState(int) override {}
};

class BridgeHostTest : public ::testing::Test {
protected:
    // A login run as the main window's: it reads the key (`key`), signs, and
    // checks the key's digest with the service it is given, leaving the
    // reply in the shared field when it is unusable.
    BridgeHost Host() {
        return BridgeHost(state, window, service, [this](const std::string&, ISealService& s) {
            state.SetCertHashBase64(key);
            const std::string reply = s.QueryUkImgByCerBase64(key);
            state.SetSealImgURL(reply);
            return std::string("U0lH");
        }, "QEXTivara.exe");
    }
    MainState state;
    QuietWindow window;
    testing::FakeSealService service;
    std::string key = "S0VZQQ==";
};

TEST_F(BridgeHostTest, LoginRunTellsTheKeyItSignedWithAndTheImageUrlItsCheckConfirmed) {
    service.Reply("queryUkImgByCerBase64", "", "QEXRET:http://seal/a.png");
    BridgeHost host = Host();
    key = "S0VZQg==";  // another key is plugged in by the time the run reads it
    const SignRun run = host.LoginAndSign("abcQEXDATAEND");
    EXPECT_EQ("U0lH", run.signature);
    EXPECT_EQ("S0VZQg==", run.certHash);
    EXPECT_EQ("http://seal/a.png", run.sealImgURL);
}

TEST_F(BridgeHostTest, AnUnusableLoginCheckReplyIsNeverTheImageUrl) {
    service.Reply("queryUkImgByCerBase64", "", "QEXERROR@@@@UNKNOWN_KEY");
    BridgeHost host = Host();
    const SignRun run = host.LoginAndSign("abcQEXDATAEND");
    EXPECT_EQ("", run.sealImgURL);
    EXPECT_EQ("QEXERROR@@@@UNKNOWN_KEY", state.GetSealImgURL());  // still the login flag
}

TEST_F(BridgeHostTest, SealDetailsAreAskedForTheDigestTheFlowChecks) {
    BridgeHost host = Host();
    state.SetCertHashBase64("bGF0ZXI=");
    std::string time, user, name;
    host.QuerySealInfo("Y2hlY2tlZA==", time, user, name);
    ASSERT_EQ(1u, service.Calls().size());
    EXPECT_NE(std::string::npos, service.Calls()[0].arg0.find("Y2hlY2tlZA=="));
}

TEST_F(BridgeHostTest, GiveUpIsTakenFromTheSharedStateOnce) {
    BridgeHost host = Host();
    EXPECT_FALSE(host.TakeHWGivenUp());
    state.NoteHWGivenUp(MainState::Clock::now());
    EXPECT_TRUE(host.TakeHWGivenUp());
    EXPECT_FALSE(host.TakeHWGivenUp());
}

}  // namespace
}  // namespace qex::bridge
