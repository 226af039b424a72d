#include "bridge/sign_handler.h"

#include "bridge/bridge_texts.h"
#include "bridge/http_limits.h"
#include "bridge/jsonp.h"
#include "bridge/request.h"
#include "bridge/request_head.h"
#include "core/step_trace.h"
#include "core/texts.h"

namespace qex::bridge {
namespace {

// The seal's details as the service gave them.
struct SealInfo {
    std::string time, user, sealName;
};

// The handwriting gate, before the login state is looked at: true when the
// request may go on. `hw` is the handwriting this request holds.
bool PassHandwritingGate(IBridgeHost& host, const std::string& hw, IReplyChannel& channel) {
    if (!host.NeedHW() || !hw.empty()) return true;
    // The user has just given up the capture this page's request raised: the
    // page is told so once instead of raising the next capture at once.
    if (host.TakeHWGivenUp()) {
        channel.SendReply(StatusReply(ReplyStatus::kFailed, text::kHandwritingGivenUp));
        return false;
    }
    channel.SendReply(StatusReply(ReplyStatus::kWaiting, text::kWaitHandwriting));
    host.RequestHandwriting();
    return false;
}

// The unit the page demands, if any, against the seal's: true when the
// request may go on.
bool PassUnitCheck(IBridgeHost& host, ICodePage& codePage, const SignRequest& req, const std::string& user,
                   IReplyChannel& channel) {
    if (!req.hasUnit) {
        host.AppendStatus(text::kNoUnitGiven);
        return true;
    }
    const std::string unit = DecodeUrlText(req.rawUnit, codePage);
    host.AppendStatus(std::string(text::kRequiredUnit) + unit);
    if (unit == user) return true;
    host.AppendStatus(text::kUnitMismatchLine);
    channel.SendReply(StatusReply(ReplyStatus::kFailed, text::kUnitMismatch));
    return false;
}

// The success reply: its members in their order.
std::string SealedReply(const SignRun& run, const SealInfo& info, const std::string& plain, const std::string& hw) {
    return BuildReply({
        {"IMGURL", run.sealImgURL},
        {"SIGNVAL", run.signature},
        {"UID", run.certHash},
        {"TIME", info.time},
        {"USER", info.user},
        {"SEALNAME", info.sealName},
        {"STATUS", StatusValue(ReplyStatus::kSealed)},
        {"PLAIN", plain},
        {"HWIMGURL", hw},
    });
}

}  // namespace

void ParseRequest(const std::string& received, IBridgeHost& host, ICodePage& codePage,
                  IReplyChannel& channel) {
    const CutRequest cut = CutSignRequest(received);
    QEX_STEP("request cut");
    switch (cut.kind) {
    case RequestKind::kNoData:
        host.AppendStatus(text::kNoData);
        return;
    case RequestKind::kUserWithoutEnd:
        host.AppendStatus(text::kUserNoEnd);
        return;
    case RequestKind::kSign:
        HandleSignRequest(host, codePage, cut.sign, channel);
        return;
    }
}

void HandleGatedRequest(const std::string& received, const OriginGate& gate, IBridgeHost& host,
                        ICodePage& codePage, IReplyChannel& channel) {
    // A peer that sent nothing asks for nothing: it is handled as without
    // the gate (a status line, no reply).
    if (!received.empty()) {
        const OriginVerdict verdict = CheckOrigin(gate, received);
        if (!verdict.allowed) {
            host.AppendStatus(verdict.statusLine);
            channel.SendReply(StatusReply(ReplyStatus::kFailed, qex::text::kOriginRefused));
            return;
        }
    }
    ParseRequest(received.substr(0, kRequestBytes), host, codePage, channel);
}

void HandleSignRequest(IBridgeHost& host, ICodePage& codePage, const std::string& sign,
                       IReplyChannel& channel) {
    // Read once: a login meanwhile forgets the held handwriting, and the
    // seal must still go out with the one its gate let through.
    const std::string hw = host.GetHWResult();
    if (!PassHandwritingGate(host, hw, channel)) return;

    if (host.GetSealImgURL().empty()) {
        channel.SendReply(StatusReply(ReplyStatus::kFailed, text::kLoginFirst));
        return;
    }

    const std::string checkedHash = host.GetCertHashBase64();
    SealInfo info;
    if (!host.QuerySealInfo(checkedHash, info.time, info.user, info.sealName)) {
        channel.SendReply(StatusReply(ReplyStatus::kFailed, info.time + text::kSealInfoFailed));
        return;
    }
    QEX_STEP("seal info call");
    host.AppendStatus(std::string(text::kSealUser) + info.user);
    host.AppendStatus(std::string(text::kSealName) + info.sealName);

    const SignRequest req = SplitSignRequest(sign);
    if (!PassUnitCheck(host, codePage, req, info.user, channel)) return;

    QEX_STEP("status lines: user, seal, unit");
    const SignRun run = host.LoginAndSign(req.plain);
    QEX_STEP("login procedure returned");
    if (run.signature.empty()) {
        host.AppendStatus(text::kSignFailedLine);
        channel.SendReply(StatusReply(ReplyStatus::kFailed, text::kSignFailed));
        return;
    }
    // The unit was checked for one key: a signature of another (keys swapped
    // meanwhile) must not go out under that unit.
    if (run.certHash != checkedHash) {
        host.AppendStatus(text::kKeyChangedLine);
        channel.SendReply(StatusReply(ReplyStatus::kFailed, text::kKeyChanged));
        return;
    }

    host.AppendStatus(text::kSignOkLine);
    QEX_STEP("status line: signed");
    const std::string reply = SealedReply(run, info, req.plain, hw);
    host.ClearHWResultIf(hw);
    channel.SendReply(reply);
}

}  // namespace qex::bridge
