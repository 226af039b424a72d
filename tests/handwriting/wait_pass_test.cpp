/*
 * Drives RunWaitPass through a fake host and a FakeSealService scripted to give one reply to every
 * handwriting query. The host turns each call it receives into a string in events, so a test can
 * check both which steps ran and in what order. Fields such as requested, result and dialogResult
 * set up the situation before the pass and show its effects after it. Requests lists the first
 * argument of each service call, which shows whether the pass reached the service at all.
 */
#include "handwriting/hw_texts.h"
#include "handwriting/wait_pass.h"

#include <gtest/gtest.h>

#include "tests/service/fake_seal_service.h"

#include <string>
#include <vector>

namespace qex::hw {
namespace {

class FakeWaitHost : public IWaitHost {
public:
    void AppendStatus(const std::string& line) override { events.push_back("line:" + line); }
    bool HWRequested() override { return requested; }
    void ClearHWRequested() override {
        requested = false;
        events.push_back("clear");
    }
    std::string GetHWResult() override { return result; }
    void SetHWResult(const std::string& url) override {
        result = url;
        events.push_back("result:" + url);
    }
    void NoteHWGivenUp() override { ++givenUpNoted; }
    void ShowMainWindow() override { events.push_back("show"); }
    void HideMainWindow() override { events.push_back("hide"); }
    void StatusReport(const std::string& text) override { events.push_back("report:" + text); }
    // The dialog returns dialogResult and always hands back dialogUrl, whichever button it
    // reports.
    int RunCaptureDialog(const std::string& id, const std::string& qr, std::string& url) override {
        events.push_back("dialog:" + id + "|" + qr);
        // Raises the request again while the dialog is open, as if the page asked anew during
        // capture.
        if (requestDuringDialog) requested = true;
        url = dialogUrl;
        return dialogResult;
    }

    // Every host starts with a pending request, no held result and an OK dialog, so a default pass
    // goes to the service and then to capture.
    bool requested = true;
    bool requestDuringDialog = false;
    int givenUpNoted = 0;
    std::string result;
    int dialogResult = kIdOk;
    std::string dialogUrl = "http://h/hw.png";
    std::vector<std::string> events;
};

// The service answers every handwriting request with `reply`.
testing::FakeSealService ScriptedService(const std::string& reply) {
    // Replies are keyed by service method name; each test gets a fresh service with no recorded
    // calls.
    testing::FakeSealService service;
    service.Reply("queryUkNameByCerBase64", "", reply);
    return service;
}

// The arg0 of every call made.
std::vector<std::string> Requests(const testing::FakeSealService& service) {
    std::vector<std::string> out;
    for (const auto& call : service.Calls()) out.push_back(call.arg0);
    return out;
}

TEST(WaitPass, NothingHappensWithoutARequest) {
    FakeWaitHost host;
    host.requested = false;
    auto service = ScriptedService("QEXRET@@@@id@@@@qr");
    // With no request the pass returns kIdle without touching the host or the service.
    EXPECT_EQ(PassOutcome::kIdle, RunWaitPass(host, service));
    EXPECT_TRUE(host.events.empty());
    EXPECT_TRUE(service.Calls().empty());
}

TEST(WaitPass, HeldHandwritingOnlyClearsTheFlag) {
    FakeWaitHost host;
    host.result = "http://h/old.png";
    auto service = ScriptedService("QEXRET@@@@id@@@@qr");
    // A result already held ends the pass after clearing the request, without calling the service.
    EXPECT_EQ(PassOutcome::kAlreadyHeld, RunWaitPass(host, service));
    EXPECT_EQ(std::vector<std::string>{"clear"}, host.events);
    EXPECT_TRUE(service.Calls().empty());
}

TEST(WaitPass, CaptureStoresTheResultBeforeClearingTheFlagAndHides) {
    FakeWaitHost host;
    // The reply splits on "@@@@" into the QEXRET marker, the id and the QR data, which appear in
    // the dialog event as "id-1|UVI=".
    auto service = ScriptedService("QEXRET@@@@id-1@@@@UVI=");
    EXPECT_EQ(PassOutcome::kCaptured, RunWaitPass(host, service));
    EXPECT_EQ(std::vector<std::string>{"1@@@@HW"}, Requests(service));
    // The result is stored before the first clear and the window is hidden after it; the flag is
    // cleared again after hiding.
    const std::vector<std::string> expected = {"show",    "dialog:id-1|UVI=",
                                               std::string("line:") + text::kCaptured,
                                               "result:http://h/hw.png", "clear", "hide", "clear"};
    EXPECT_EQ(expected, host.events);
    EXPECT_EQ("http://h/hw.png", host.result);
    EXPECT_FALSE(host.requested);
}

TEST(WaitPass, RefusalComesBeforeTheMarkerTest) {
    FakeWaitHost host;
    // The reply begins with the marker yet also contains QEXERROR, and refusal still wins.
    auto service = ScriptedService("QEXRET@@@@id@@@@qrQEXERROR");
    EXPECT_EQ(PassOutcome::kRefused, RunWaitPass(host, service));
    EXPECT_EQ(std::string("report:") + text::kRequestRefused, host.events[1]);
    EXPECT_FALSE(host.requested);
}

TEST(WaitPass, LowerCaseOrEmptyRepliesAreBadData) {
    // The marker test is case sensitive, and an empty reply is bad data too; no result is stored
    // either way.
    for (const char* reply : {"qexret@@@@id@@@@qr", ""}) {
        FakeWaitHost host;
        auto service = ScriptedService(reply);
        EXPECT_EQ(PassOutcome::kBadData, RunWaitPass(host, service));
        EXPECT_EQ(std::string("report:") + text::kBadData, host.events[1]);
        EXPECT_FALSE(host.requested);
        EXPECT_EQ("", host.result);
    }
}

TEST(WaitPass, MarkerWithoutFieldsOpensTheDialogWithEmptyData) {
    FakeWaitHost host;
    // The marker alone opens the dialog with an empty id and empty QR data.
    auto service = ScriptedService("QEXRET");
    RunWaitPass(host, service);
    EXPECT_EQ("dialog:|", host.events[1]);
}

TEST(WaitPass, GivingUpKeepsTheWindowAndAbsorbsRequestsMadeMeanwhile) {
    FakeWaitHost host;
    // The request raised during the dialog is cleared along with the original one instead of
    // waiting for a second pass, and no hide follows a cancel.
    host.dialogResult = kIdCancel;
    host.requestDuringDialog = true;
    auto service = ScriptedService("QEXRET@@@@id@@@@qr");
    EXPECT_EQ(PassOutcome::kGivenUp, RunWaitPass(host, service));
    EXPECT_EQ(std::string("report:") + text::kGivenUp, host.events[2]);
    EXPECT_EQ("", host.result);
    EXPECT_FALSE(host.requested);
    for (const auto& e : host.events) EXPECT_NE("hide", e);
}

// Only the user's "放弃" is noted for the bridge (which then tells the page
// once); a refused or broken capture and a finished one are not.
TEST(WaitPass, OnlyGivingUpIsNotedForTheBridge) {
    // givenUpNoted counts NoteHWGivenUp calls: the cancelled capture makes one, while the refused,
    // empty and completed runs below make none.
    FakeWaitHost givenUp;
    givenUp.dialogResult = kIdCancel;
    auto service = ScriptedService("QEXRET@@@@id@@@@qr");
    RunWaitPass(givenUp, service);
    EXPECT_EQ(1, givenUp.givenUpNoted);
    for (const char* reply : {"QEXERROR", "", "QEXRET@@@@id@@@@qr"}) {
        FakeWaitHost host;
        auto other = ScriptedService(reply);
        RunWaitPass(host, other);
        EXPECT_EQ(0, host.givenUpNoted) << reply;
    }
}

}  // namespace
}  // namespace qex::hw
