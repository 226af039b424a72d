// The local HTTP listener of the bridge: one socket on 127.0.0.1:10102,
// one request served at a time, one receive of at most kRequestBytes per
// request. The request is handed on; the reply goes back through the
// handler's reply channel (bridge/socket_channel.h).
//
// Connections are accepted as soon as they arrive and watched together, so
// that a peer that connects and stays silent (browsers open speculative
// connections) never stands in front of one that has sent its request:
// whichever connection has its request first is served first.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <string>

#include "bridge/http_limits.h"
#include "bridge/reply_channel.h"
#include "bridge/socket_compat.h"
#include "core/ui.h"

namespace qex::bridge {

// What the listener needs of the main window.
class IListenerHost : public IStatusSink {
public:
    // Shows one of the set-up failure boxes ("1;%d", "2:%d", "3:%d").
    virtual void ShowSetupError(const std::string& text) = 0;
    // m_bRunning: false once the user has exited.
    virtual bool IsRunning() = 0;
};

struct ListenerOptions {
    unsigned short port = 10102;
    // A connection whose request is not in after this long is handed on with
    // what it sent by then (nothing, for a peer that never speaks), so it
    // cannot be kept open for ever. Other connections are served meanwhile.
    int requestWaitMs = 5000;
    // After replying, what the peer still sends is read for this long so the
    // close does not reset the connection before the reply is read. Other
    // connections are served meanwhile.
    int drainMs = 1000;
    // How often an idle listener looks at IsRunning.
    int exitPollMs = 250;
    // false: a connection's request is what one receive of at most
    // kRequestBytes returns once the connection is readable. true: bytes are
    // read until they hold the end of the head (bridge/request_head.h),
    // kMaxRequestHead bytes were read, the peer closed or requestWaitMs ran
    // out; all of them are the request.
    bool readWholeHead = false;
    // Connections waiting for their request at once; when another arrives
    // the oldest is handed on with what it sent so far. At most
    // kMaxPendingLimit.
    int maxPending = 16;
};

// Upper bound of ListenerOptions::maxPending: with as many draining
// connections, and the listener, a socket set of 64 (Windows' FD_SETSIZE)
// still holds them all.
inline constexpr int kMaxPendingLimit = 24;

// Handles one request read from a connection; replies through the channel.
// What it throws ends that request only: the connection is closed, a
// status line says so, and the listener serves on.
using RequestHandler = std::function<void(const std::string& request, IReplyChannel& channel)>;

class Listener {
public:
    Listener(IListenerHost& host, RequestHandler handler, ListenerOptions options = {});

    // The listening socket, or kInvalidSocket after showing the failure box.
    net::Socket CreateListenSocket();

    // Accepts and serves connections until the host no longer runs (looked
    // at every exitPollMs; a listener waiting in accept is woken by a
    // connection of its own then). Returns false when the socket could not
    // be set up.
    bool Serve(net::Socket listener);

    // Closes the listener so a blocked accept returns (used at exit and by
    // tests).
    static void Close(net::Socket listener);

private:
    using Clock = std::chrono::steady_clock;
    // An accepted connection whose request is not complete yet.
    struct Pending {
        net::UniqueSocket socket;
        std::string bytes;
        Clock::time_point deadline;
    };
    // A connection that is answered and shut for sending, whose peer may
    // still send: what it sends is read until it closes or the deadline
    // passes.
    struct Draining {
        net::UniqueSocket socket;
        Clock::time_point deadline;
    };
    enum class ReadResult { kMore, kComplete, kFailed };

    // One turn of the loop; false once the host no longer runs.
    bool Turn(net::Socket listener);
    bool AcceptOne(net::Socket listener);
    bool WatchAll(net::Socket listener);
    int SelectReadable(net::Socket listener, fd_set& readable);
    void ReadDraining(const fd_set& readable, Clock::time_point now);
    void ReadPending(const fd_set& readable, Clock::time_point now);
    void Accept(net::UniqueSocket connection, const sockaddr_in& peer);
    // Reads what a readable pending connection sent.
    ReadResult Read(Pending& p);
    void ServeNextReady();
    void ServeConnection(Pending p);
    void StartDraining(net::UniqueSocket s);
    void CloseAll();

    IListenerHost& host_;
    RequestHandler handler_;
    ListenerOptions options_;
    std::deque<Pending> pending_;   // in the order they were accepted
    std::deque<Pending> ready_;     // requests complete, in the order they became so
    std::deque<Draining> draining_;
};

// The bridge thread's work: start Windows Sockets (1.1), set up the listener
// and serve until exit. Returns false when the bridge could not start (the
// status line says why); the caller then idles for the rest of the run.
bool RunBridge(IListenerHost& host, RequestHandler handler, ListenerOptions options = {});

}  // namespace qex::bridge
