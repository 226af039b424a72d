// The send side of a connection: its socket as the reply writer's byte
// channel, and as the reply channel the sign flow answers through.
#pragma once

#include <string>

#include "bridge/http_reply.h"
#include "bridge/reply_channel.h"
#include "bridge/socket_compat.h"
#include "core/ui.h"

namespace qex::bridge {

// Plain sends on a socket; a vanished peer is an error, not a signal.
class SocketByteChannel : public IByteChannel {
public:
    explicit SocketByteChannel(net::Socket s) : socket_(s) {}
    int Send(const char* bytes, int length) override;

private:
    net::Socket socket_;
};

// Answers with one HTTP reply on the connection a request came on; failed
// header lines go to `status`.
class ConnectionChannel : public IReplyChannel {
public:
    ConnectionChannel(net::Socket s, IStatusSink& status) : bytes_(s), status_(status) {}
    void SendReply(const std::string& body) override;

private:
    SocketByteChannel bytes_;
    IStatusSink& status_;
};

}  // namespace qex::bridge
