#include "bridge/bridge_host.h"

#include "service/replies.h"
#include "service/seal_info.h"

namespace qex::bridge {
namespace {

// Passes a login run's service calls on and keeps what its login check
// asked and heard. The shared fields cannot tell that: another run (the
// login command on the main thread) may write them right after this one,
// and an unusable login check reply stays in m_strSealImgURL as the login
// flag.
class LoginCheckWitness : public ISealService {
public:
    explicit LoginCheckWitness(ISealService& service) : service_(service) {}

    std::string QueryUkImgByCerBase64(const std::string& certHash) override {
        std::string reply = service_.QueryUkImgByCerBase64(certHash);
        checkedHash = certHash;
        checkReply = reply;
        return reply;
    }
    std::string QueryUkNameByCerBase64(const std::string& arg0) override {
        return service_.QueryUkNameByCerBase64(arg0);
    }
    std::string AddUkSealLog(const std::string& arg0, const std::string& arg1) override {
        return service_.AddUkSealLog(arg0, arg1);
    }
    std::string QueryUkMsgByCerHashBase64(const std::string& arg0) override {
        return service_.QueryUkMsgByCerHashBase64(arg0);
    }

    std::string checkedHash;  // the certificate digest of the key the run signed with
    std::string checkReply;

private:
    ISealService& service_;
};

}  // namespace

// The set-up failure boxes are the program's standard message box: owned by
// the main window, the program's name as caption, an OK button.
void BridgeHost::ShowSetupError(const std::string& text) {
    window_.ShowMessage(text, programName_, kMbOk | kMbIconWarning);
}

bool BridgeHost::QuerySealInfo(const std::string& certHash, std::string& time, std::string& user,
                               std::string& sealName) {
    return qex::QuerySealInfo(service_, certHash, time, user, sealName);
}

// The run's facts come from its own login check: the digest it asked about
// is that of the certificate it read and signed with, and the image URL is
// taken only from a reply that carries one.
SignRun BridgeHost::LoginAndSign(const std::string& text) {
    LoginCheckWitness witness(service_);
    SignRun run;
    run.signature = loginAndSign_(text, witness);
    if (run.signature.empty()) return run;
    run.certHash = witness.checkedHash;
    if (!ParseLoginCheckReply(witness.checkReply, &run.sealImgURL)) run.sealImgURL.clear();  // never the reply itself
    return run;
}

bool ServeSignRequests(BridgeHost& host, ICodePage& codePage, const OriginGate& gate, ListenerOptions options) {
    options.readWholeHead = gate.enabled();
    return RunBridge(
        host,
        [&host, &codePage, &gate](const std::string& request, IReplyChannel& channel) {
            HandleGatedRequest(request, gate, host, codePage, channel);
        },
        options);
}

}  // namespace qex::bridge
