/*
 * Runs the sign request handler against a fake main window and a channel that records replies.
 * FakeHost logs status lines, handwriting requests and the text it signed. Its hooks can change
 * state in the middle of a flow, to imitate the main thread storing or clearing handwriting, or
 * the login run replacing the image URL or the key. SignFlow calls ParseRequest directly.
 * GatedFlow calls HandleGatedRequest, so the origin gate runs before anything else. Each test
 * checks the single reply (or its absence), the status lines and the host calls, and the tests
 * together pin down the order of checks: the handwriting gate, then login, then seal details, then
 * the unit, then signing, then the key comparison.
 */
#include "bridge/bridge_texts.h"
#include "bridge/sign_handler.h"
#include "core/texts.h"
#include "tests/bridge/fake_code_page.h"
#include "tests/support/cp936.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qex::bridge {
namespace {

// A main window as the bridge sees it, recording what the flow does.
class FakeHost : public IBridgeHost {
public:
    // This is what NeedHW returns; when true, the handler answers STATUS 2 until a handwriting is
    // held.
    bool needHW = false;
    // This is the held handwriting image URL. GetHWResult reads it, and ClearHWResultIf clears it
    // only when it still equals the one that was used.
    std::string hwResult;
    bool hwRequested = false;
    // This is true only if RequestHandwriting ran before any reply was recorded. The tests expect
    // false, which means the flag is raised after replying.
    bool hwRequestedBeforeReply = false;
    // This is a one-shot flag: TakeHWGivenUp returns it and resets it.
    bool hwGivenUp = false;
    // An empty value counts as not logged in.
    std::string sealImgURL = "http://seal/img.png";
    std::string certHash = "Y2VydA==";
    std::string checkedHash;  // what the seal details were asked for
    // When false, QuerySealInfo fails after filling in only the time, so the ERR text starts with
    // whatever the time holds.
    bool sealInfoOk = true;
    std::string time = "2026-12-09", user = "\xb5\xa5\xce\xbb", sealName = "\xd5\xc2";
    std::string signature = "U0lH";
    // What the login run confirmed: the image URL of its login check and
    // the key it signed with (the cached one unless set).
    std::string confirmedImgURL = "http://seal/img.png";
    // When set, LoginAndSign replaces certHash with this value, which imitates a key swap between
    // the seal-details query and signing.
    std::string signingCertHash;
    std::string signedText;
    int signCalls = 0;
    std::vector<std::string> lines;
    // Points at the channel's reply list, so the fake can tell whether a reply has already gone
    // out. Request and Serve set it before each call.
    std::vector<std::string>* replies = nullptr;
    // Simulates the login procedure re-reading the seal image URL.
    std::string sealImgURLAfterSign = "http://seal/other.png";
    // Simulates the re-sign command storing a new handwriting meanwhile:
    // while signing, or right after the reply has read the held one.
    std::string hwResultDuringSign;
    std::string hwResultAfterRead;
    // Simulates a login command on the main thread while signing: it
    // forgets the held handwriting.
    bool loginClearsHWDuringSign = false;

    void AppendStatus(const std::string& line) override { lines.push_back(line); }
    bool NeedHW() override { return needHW; }
    // Returns the value held before the swap, then installs hwResultAfterRead. This way a second
    // handwriting is stored right after the handler's read.
    std::string GetHWResult() override {
        const std::string held = hwResult;
        if (!hwResultAfterRead.empty()) hwResult = hwResultAfterRead;
        return held;
    }
    void RequestHandwriting() override {
        hwRequested = true;
        hwRequestedBeforeReply = replies && replies->empty();
    }
    bool TakeHWGivenUp() override {
        const bool was = hwGivenUp;
        hwGivenUp = false;
        return was;
    }
    // Compare-and-clear: a handwriting stored after the used one was read survives.
    void ClearHWResultIf(const std::string& used) override {
        if (hwResult == used) hwResult.clear();
    }
    std::string GetSealImgURL() override { return sealImgURL; }
    std::string GetCertHashBase64() override { return certHash; }
    // The time is written even on failure; the user and seal name are written only on success.
    bool QuerySealInfo(const std::string& hash, std::string& t, std::string& u, std::string& n) override {
        checkedHash = hash;
        t = time;
        if (!sealInfoOk) return false;
        u = user;
        n = sealName;
        return true;
    }
    // Changes the image URL, the handwriting and possibly the key in the middle of signing, then
    // returns the signature, the key actually used and the image URL that was confirmed.
    SignRun LoginAndSign(const std::string& text) override {
        ++signCalls;
        signedText = text;
        sealImgURL = sealImgURLAfterSign;
        if (!hwResultDuringSign.empty()) hwResult = hwResultDuringSign;
        if (loginClearsHWDuringSign) hwResult.clear();
        if (!signingCertHash.empty()) certHash = signingCertHash;
        return {signature, certHash, confirmedImgURL};
    }
};

class RecordingChannel : public IReplyChannel {
public:
    std::vector<std::string> replies;
    void SendReply(const std::string& body) override { replies.push_back(body); }
};

class SignFlow : public ::testing::Test {
protected:
    void Request(const std::string& received) {
        host.replies = &channel.replies;
        ParseRequest(received, host, cp, channel);
    }
    // A wrong reply count is recorded as a test failure, and an empty string is returned instead
    // of indexing into an empty list.
    std::string OnlyReply() const {
        EXPECT_EQ(1u, channel.replies.size());
        return channel.replies.empty() ? std::string() : channel.replies.front();
    }
    FakeHost host;
    RecordingChannel channel;
    testing::IconvCodePage cp;
};

const char kPlainRequest[] = "GET /sign?data=abcQEXDATAEND HTTP/1.1\r\n\r\n";
// This request line has no head end; ParseRequest does not need one.
const char kUnitRequest[] = "GET /sign?data=abcQEXDATAEND&user=%E5%8D%95%E4%BD%8DQEXDATAEND HTTP/1.1";

TEST_F(SignFlow, RequestWithoutDataGetsAStatusLineAndNoReply) {
    // A request with no data gets a kNoData status line and no reply, so the page receives
    // nothing.
    Request("GET /favicon.ico HTTP/1.1");
    EXPECT_TRUE(channel.replies.empty());
    EXPECT_EQ(std::vector<std::string>{text::kNoData}, host.lines);
    Request("GET /?data=abcQEXDATAEND&user=x HTTP/1.1");
    EXPECT_TRUE(channel.replies.empty());
    EXPECT_EQ(text::kUserNoEnd, host.lines.back());
}

TEST_F(SignFlow, HandwritingGateComesBeforeLoginAndRaisesTheFlagAfterReplying) {
    QEX_NEEDS_CP936_LITERALS();
    host.needHW = true;
    // The handwriting check runs before the login check, so even with no seal image URL the reply
    // is STATUS 2. There are no status lines, and nothing is signed.
    host.sealImgURL.clear();  // not logged in: the gate still answers "2"
    Request(kPlainRequest);
    EXPECT_EQ(std::string("sealInfoHandler({\"STATUS\":\"2\",\"ERR\":\"") + text::kWaitHandwriting +
                  "\"});",
              OnlyReply());
    EXPECT_TRUE(host.hwRequested);
    EXPECT_FALSE(host.hwRequestedBeforeReply);
    EXPECT_TRUE(host.lines.empty());
    EXPECT_EQ(0, host.signCalls);
}

TEST_F(SignFlow, NotLoggedInIsRefused) {
    QEX_NEEDS_CP936_LITERALS();
    host.sealImgURL.clear();
    Request(kPlainRequest);
    EXPECT_EQ(std::string("sealInfoHandler({\"STATUS\":\"1\",\"ERR\":\"") + text::kLoginFirst + "\"});",
              OnlyReply());
    EXPECT_EQ(0, host.signCalls);
}

TEST_F(SignFlow, SealDetailsFailureStartsErrWithWhatTheServiceLeft) {
    QEX_NEEDS_CP936_LITERALS();
    host.sealInfoOk = false;
    host.time.clear();
    Request(kPlainRequest);
    EXPECT_EQ(std::string("sealInfoHandler({\"STATUS\":\"1\",\"ERR\":\"") + text::kSealInfoFailed + "\"});",
              OnlyReply());
    // The ERR text is the time followed by kSealInfoFailed, which starts with ':'. For example,
    // "QEXERROR" becomes "QEXERROR" + kSealInfoFailed.
    EXPECT_EQ(':', text::kSealInfoFailed[0]);

    channel.replies.clear();
    host.time = "QEXERROR";
    Request(kPlainRequest);
    EXPECT_EQ(std::string("sealInfoHandler({\"STATUS\":\"1\",\"ERR\":\"QEXERROR") + text::kSealInfoFailed +
                  "\"});",
              OnlyReply());
    EXPECT_EQ(0, host.signCalls);
}

TEST_F(SignFlow, UnitMismatchIsRefusedWithItsLines) {
    QEX_NEEDS_CP936_LITERALS();
    host.user = "\xc6\xe4\xcb\xfb";  // another unit
    Request(kUnitRequest);
    EXPECT_EQ(std::string("sealInfoHandler({\"STATUS\":\"1\",\"ERR\":\"") + text::kUnitMismatch + "\"});",
              OnlyReply());
    // Four lines in order: the seal user, the seal name, the unit the request requires after
    // decoding from its escapes, and the mismatch line.
    const std::vector<std::string> expected = {
        std::string(text::kSealUser) + host.user, std::string(text::kSealName) + host.sealName,
        std::string(text::kRequiredUnit) + "\xb5\xa5\xce\xbb", text::kUnitMismatchLine};
    EXPECT_EQ(expected, host.lines);
    EXPECT_EQ(0, host.signCalls);
}

TEST_F(SignFlow, EmptyUnitNeverMatches) {
    QEX_NEEDS_CP936_LITERALS();
    // With an empty required unit, the request is refused as a mismatch against a non-empty seal
    // user.
    Request("GET /?data=abcQEXDATAEND&user=QEXDATAEND HTTP/1.1");
    EXPECT_NE(std::string::npos, OnlyReply().find(text::kUnitMismatch));
}

TEST_F(SignFlow, MatchingUnitSignsThePlainText) {
    QEX_NEEDS_CP936_LITERALS();
    Request(kUnitRequest);
    EXPECT_NE(std::string::npos, OnlyReply().find("\"STATUS\":\"0\""));
    // Only the data and its first marker are signed; the user part is left out.
    EXPECT_EQ("abcQEXDATAEND", host.signedText);
    EXPECT_EQ(std::string(text::kRequiredUnit) + "\xb5\xa5\xce\xbb", host.lines[2]);
    EXPECT_EQ(text::kSignOkLine, host.lines.back());
}

TEST_F(SignFlow, SigningFailureKeepsTheHandwriting) {
    QEX_NEEDS_CP936_LITERALS();
    host.needHW = true;
    host.hwResult = "http://seal/hw.png";
    // An empty signature counts as a failed signing. The held handwriting must stay so that a
    // retry can use it.
    host.signature.clear();
    Request(kPlainRequest);
    EXPECT_EQ(std::string("sealInfoHandler({\"STATUS\":\"1\",\"ERR\":\"") + text::kSignFailed + "\"});",
              OnlyReply());
    EXPECT_EQ(text::kSignFailedLine, host.lines.back());
    EXPECT_EQ("http://seal/hw.png", host.hwResult);
}

TEST_F(SignFlow, SuccessReplyHasAllMembersInOrder) {
    QEX_NEEDS_CP936_LITERALS();
    host.hwResult = "http://seal/hw.png";
    // No unit is given, so the plain text ends at the first marker: "a%20bQEXDATAEND".
    Request("GET /?data=a%20bQEXDATAENDcQEXDATAEND HTTP/1.1");
    // Only the first marker ends the data when no unit is given.
    EXPECT_EQ(
        "sealInfoHandler({\"IMGURL\":\"http://seal/img.png\",\"SIGNVAL\":\"U0lH\",\"UID\":\"Y2VydA==\","
        "\"TIME\":\"2026-12-09\",\"USER\":\"\xb5\xa5\xce\xbb\",\"SEALNAME\":\"\xd5\xc2\",\"STATUS\":\"0\","
        "\"PLAIN\":\"a%20bQEXDATAEND\",\"HWIMGURL\":\"http://seal/hw.png\"});",
        OnlyReply());
    // A successful signing clears the handwriting it sent out.
    EXPECT_EQ("", host.hwResult);
    const std::vector<std::string> expected = {std::string(text::kSealUser) + host.user,
                                               std::string(text::kSealName) + host.sealName,
                                               text::kNoUnitGiven, text::kSignOkLine};
    EXPECT_EQ(expected, host.lines);
}

// The handwriting is read once per request: the seal goes out with the
// one its gate let through, and one stored meanwhile waits for the next.
TEST_F(SignFlow, HandwritingStoredDuringSigningIsKeptForTheNextRequest) {
    host.hwResult = "http://seal/hw1.png";
    // LoginAndSign stores hw2 while signing. The reply still carries hw1, and because hw2 does not
    // match hw1 it survives the compare-and-clear.
    host.hwResultDuringSign = "http://seal/hw2.png";
    Request(kPlainRequest);
    EXPECT_NE(std::string::npos, OnlyReply().find("\"HWIMGURL\":\"http://seal/hw1.png\""));
    EXPECT_EQ("http://seal/hw2.png", host.hwResult);
}

TEST_F(SignFlow, LoginDuringSigningDoesNotLoseTheRequiredHandwriting) {
    host.needHW = true;
    host.hwResult = "http://seal/hw.png";
    // The handwriting was read before signing, so clearing it during the login run changes neither
    // STATUS 0 nor HWIMGURL.
    host.loginClearsHWDuringSign = true;
    Request(kPlainRequest);
    const std::string reply = OnlyReply();
    EXPECT_NE(std::string::npos, reply.find("\"STATUS\":\"0\""));
    EXPECT_NE(std::string::npos, reply.find("\"HWIMGURL\":\"http://seal/hw.png\""));
}

// An unusable login check reply stays behind as the login flag; the seal's
// image URL is what this request's own login run confirmed.
TEST_F(SignFlow, ImageUrlIsTheOneThisRequestsLoginConfirmed) {
    // This value is non-empty, so it passes as the logged-in flag. The reply must still use
    // confirmedImgURL, the URL this request's own login run confirmed.
    host.sealImgURL = "QEXERROR@@@@the service said no";
    host.confirmedImgURL = "http://seal/confirmed.png";
    Request(kPlainRequest);
    const std::string reply = OnlyReply();
    EXPECT_NE(std::string::npos, reply.find("\"IMGURL\":\"http://seal/confirmed.png\""));
    EXPECT_EQ(std::string::npos, reply.find("QEXERROR"));
}

TEST_F(SignFlow, KeySwappedBetweenDetailsAndSigningIsRefused) {
    QEX_NEEDS_CP936_LITERALS();
    host.signingCertHash = "b3RoZXIga2V5";
    Request(kPlainRequest);
    // The seal details are queried with the key cached before signing. Signing with a different
    // key then gives kKeyChanged.
    EXPECT_EQ("Y2VydA==", host.checkedHash);
    EXPECT_EQ(std::string("sealInfoHandler({\"STATUS\":\"1\",\"ERR\":\"") + text::kKeyChanged + "\"});",
              OnlyReply());
    EXPECT_EQ(text::kKeyChangedLine, host.lines.back());
}

TEST_F(SignFlow, GivenUpCaptureIsReportedOnceThenHandwritingIsAskedForAgain) {
    QEX_NEEDS_CP936_LITERALS();
    host.needHW = true;
    host.hwGivenUp = true;
    Request(kPlainRequest);
    // The first request reports the given-up capture without requesting a new handwriting.
    EXPECT_EQ(std::string("sealInfoHandler({\"STATUS\":\"1\",\"ERR\":\"") + text::kHandwritingGivenUp + "\"});",
              OnlyReply());
    EXPECT_FALSE(host.hwRequested);
    channel.replies.clear();
    // The given-up flag was used up by the first request, so this one falls back to STATUS 2 and
    // requests a handwriting.
    Request(kPlainRequest);
    EXPECT_NE(std::string::npos, OnlyReply().find("\"STATUS\":\"2\""));
    EXPECT_TRUE(host.hwRequested);
    EXPECT_EQ(0, host.signCalls);
}

// A handwriting stored after the reply took the held one is not the one
// the page got: it stays for the next request instead of being forgotten.
TEST_F(SignFlow, HandwritingStoredAfterTheReplyReadItIsKeptForTheNextRequest) {
    host.hwResult = "http://seal/hw1.png";
    host.hwResultAfterRead = "http://seal/hw2.png";
    Request(kPlainRequest);
    EXPECT_NE(std::string::npos, OnlyReply().find("\"HWIMGURL\":\"http://seal/hw1.png\""));
    EXPECT_EQ("http://seal/hw2.png", host.hwResult);
}

TEST_F(SignFlow, ValuesThatBreakJsonAreEscaped) {
    host.sealName = "a\"b\\c";
    Request(kPlainRequest);
    // The quote and the backslash in the seal name come out escaped.
    EXPECT_NE(std::string::npos, OnlyReply().find("\"SEALNAME\":\"a\\\"b\\\\c\""));
}

// What the listener read goes through the origin gate before anything else.
class GatedFlow : public SignFlow {
protected:
    void Serve(const std::string& received) {
        host.replies = &channel.replies;
        HandleGatedRequest(received, gate, host, cp, channel);
    }
    // The gate lists a single origin.
    OriginGate gate = OriginGate::FromSetting("https://seal.example.cn");
};

TEST_F(GatedFlow, RefusedPageUsesNeitherHandwritingNorKeyNorService) {
    QEX_NEEDS_CP936_LITERALS();
    host.needHW = true;  // the handwriting gate would answer "2" and raise the flag
    Serve("GET /?data=abcQEXDATAEND HTTP/1.1\r\nReferer: https://evil.example/x\r\n\r\n");
    EXPECT_EQ(std::string("sealInfoHandler({\"STATUS\":\"1\",\"ERR\":\"") + qex::text::kOriginRefused + "\"});",
              OnlyReply());
    // One status line names the refused origin as scheme and host only, with the path dropped.
    // needHW is true, yet no handwriting is requested and nothing is signed.
    EXPECT_EQ(std::vector<std::string>{std::string(qex::text::kOriginNotListed) + "https://evil.example"}, host.lines);
    EXPECT_FALSE(host.hwRequested);
    EXPECT_EQ(0, host.signCalls);
}

TEST_F(GatedFlow, ListedPageIsServedFromTheFirst500BytesOfALongHead) {
    std::string head = "GET /?data=abcQEXDATAEND HTTP/1.1\r\n";
    while (head.size() < 600) head += "X-Filler: " + std::string(50, 'f') + "\r\n";
    head += "Referer: https://seal.example.cn/page\r\n\r\n";
    Serve(head);
    EXPECT_EQ(1, host.signCalls);
    EXPECT_EQ("abcQEXDATAEND", host.signedText);
    EXPECT_NE(std::string::npos, OnlyReply().find("\"STATUS\":\"0\""));

    // A request line beyond the first 500 bytes is not seen, as without the gate.
    channel.replies.clear();
    host.lines.clear();
    // Here "?data=" starts past byte 500, so the request is treated as having no data and gets no
    // reply, even though its origin is listed.
    Serve("GET /" + std::string(500, 'p') + "?data=abcQEXDATAEND HTTP/1.1\r\nReferer: https://seal.example.cn/\r\n\r\n");
    EXPECT_TRUE(channel.replies.empty());
    EXPECT_EQ(std::vector<std::string>{text::kNoData}, host.lines);
}

TEST_F(GatedFlow, SilentPeerIsHandledAsWithoutTheGate) {
    // Empty input, with the gate on, ends as no data, not as an origin refusal.
    Serve("");
    EXPECT_TRUE(channel.replies.empty());
    EXPECT_EQ(std::vector<std::string>{text::kNoData}, host.lines);
}

TEST_F(GatedFlow, GateOffServesEveryPage) {
    gate = OriginGate::FromSetting("");
    // With the gate off, even a head without its closing empty line is signed.
    Serve("GET /?data=abcQEXDATAEND HTTP/1.1\r\n");
    EXPECT_EQ(1, host.signCalls);
}

}  // namespace
}  // namespace qex::bridge
