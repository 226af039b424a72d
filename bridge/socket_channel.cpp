#include "bridge/socket_channel.h"

#include "core/step_trace.h"

namespace qex::bridge {
namespace {

#ifdef _WIN32
constexpr int kSendFlags = 0;
#else
constexpr int kSendFlags = MSG_NOSIGNAL;  // a vanished peer is an error, not a signal
#endif

}  // namespace

int SocketByteChannel::Send(const char* bytes, int length) {
    return static_cast<int>(send(socket_, bytes, length, kSendFlags));
}

void ConnectionChannel::SendReply(const std::string& body) {
    QEX_STEP("reply composed");
    WriteHttpReply(bytes_, body, status_);
    QEX_STEP("reply sent");
}

}  // namespace qex::bridge
