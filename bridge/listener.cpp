#include "bridge/listener.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "bridge/bridge_texts.h"
#include "bridge/exit_watch.h"
#include "bridge/request_head.h"
#include "bridge/socket_channel.h"
#include "bridge/sockets_startup.h"
#include "core/step_trace.h"

namespace qex::bridge {
namespace {

constexpr int kBacklog = 5;

std::chrono::milliseconds Until(std::chrono::steady_clock::time_point t,
                                std::chrono::steady_clock::time_point now) {
    if (t <= now) return std::chrono::milliseconds(0);
    // Rounded up, so that a wait does not end just before the deadline.
    return std::chrono::duration_cast<std::chrono::milliseconds>(t - now) + std::chrono::milliseconds(1);
}

std::string FormatError(const char* format, int code) {
    char buf[32];
    std::snprintf(buf, sizeof buf, format, code);
    return buf;
}

// After a reply: reads, without waiting, what the peer sent after
// `request`. True when it has nothing more to send that could arrive after
// a close (and reset the connection before the reply is read): it closed,
// or the head has ended right where its bytes end. Then the connection may
// be closed at once; otherwise it is drained first.
bool PeerIsDone(net::Socket s, std::string seen) {
    char buf[512];
    for (;;) {
        const int waiting = net::BytesReadable(s);
        if (waiting < 0) return false;
        if (waiting == 0) break;
        const int n = static_cast<int>(recv(s, buf, sizeof buf, 0));
        if (n == 0) return true;  // the peer closed
        if (n < 0 || seen.size() > kMaxRequestHead) return false;
        seen.append(buf, static_cast<std::size_t>(n));
    }
    return FindHeadEnd(seen) == seen.size();
}

}  // namespace

Listener::Listener(IListenerHost& host, RequestHandler handler, ListenerOptions options)
    : host_(host), handler_(std::move(handler)), options_(options) {}

net::Socket Listener::CreateListenSocket() {
    net::UniqueSocket s(socket(AF_INET, SOCK_STREAM, 0));
    if (!s) {
        host_.ShowSetupError(FormatError("1;%d", net::LastError()));
        return net::kInvalidSocket;
    }
    sockaddr_in addr;
    std::memset(&addr, 0, sizeof addr);
    addr.sin_family = AF_INET;
    addr.sin_port = htons(options_.port);
    addr.sin_addr.s_addr = inet_addr(text::kListenAddress);
    if (bind(s.Get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        const int code = net::LastError();
        s.Reset();
        host_.ShowSetupError(FormatError("2:%d", code));
        return net::kInvalidSocket;
    }
    if (listen(s.Get(), kBacklog) != 0) {
        const int code = net::LastError();
        s.Reset();
        host_.ShowSetupError(FormatError("3:%d", code));
        return net::kInvalidSocket;
    }
    return s.Detach();
}

bool Listener::Serve(net::Socket listener) {
    if (listener == net::kInvalidSocket) {
        host_.AppendStatus(text::kNetInitFailed2);
        return false;
    }
    ExitWatch watch([this] { return host_.IsRunning(); }, listener, options_.exitPollMs);
    for (bool running = true; running;) {
        try {
            running = Turn(listener);
        } catch (...) {
            // What one request throws (out of memory, say) ends that request
            // alone: its connection was closed on the way out, and the bridge
            // serves on.
            try {
                host_.AppendStatus(text::kRequestFailed);
            } catch (...) {
            }
        }
    }
    Close(listener);
    CloseAll();
    return true;
}

bool Listener::Turn(net::Socket listener) {
    const bool idle = pending_.empty() && ready_.empty() && draining_.empty();
    // With nothing to watch but the listener, wait in accept itself: under
    // Wine, a connection accepted after a select on the listener sends its
    // reply several times slower.
    if (!(idle ? AcceptOne(listener) : WatchAll(listener))) return false;
    ServeNextReady();
    return true;
}

// Accepts one connection (waiting for it when none is there). False once
// the host no longer runs: the connection is then the exit watch's call.
bool Listener::AcceptOne(net::Socket listener) {
    sockaddr_in peer;
    std::memset(&peer, 0, sizeof peer);
    net::SockLen len = sizeof peer;
    net::UniqueSocket c(accept(listener, reinterpret_cast<sockaddr*>(&peer), &len));
    if (!host_.IsRunning()) return false;
    if (c) Accept(std::move(c), peer);
    return true;
}

// Waits for the listener, the pending and the draining connections at once
// and takes in what came. False once the host no longer runs.
bool Listener::WatchAll(net::Socket listener) {
    fd_set readable;
    const int n = SelectReadable(listener, readable);
    if (n < 0) {
#ifndef _WIN32
        if (errno == EINTR) return true;
#endif
        // The listener was closed under us (exit), or a connection in the
        // set is broken: drop them all rather than spin on it.
        if (!host_.IsRunning()) return false;
        CloseAll();
        return true;
    }
    if (n == 0 && ready_.empty() && !host_.IsRunning()) return false;
    const Clock::time_point now = Clock::now();
    ReadDraining(readable, now);
    ReadPending(readable, now);
    // New connections get their status lines before anything else happens
    // for them.
    if (FD_ISSET(listener, &readable)) return AcceptOne(listener);
    return true;
}

// A select on all of them: no longer than the nearest deadline, and not at
// all while a request is ready. Waiting in slices lets the thread see the
// exit and end by itself.
int Listener::SelectReadable(net::Socket listener, fd_set& readable) {
    const Clock::time_point now = Clock::now();
    auto wait = std::chrono::milliseconds(ready_.empty() ? options_.exitPollMs : 0);
    FD_ZERO(&readable);
    net::Socket highest = listener;
    FD_SET(listener, &readable);
    for (const Pending& p : pending_) {
        wait = std::min(wait, Until(p.deadline, now));
        FD_SET(p.socket.Get(), &readable);
        highest = std::max(highest, p.socket.Get());
    }
    for (const Draining& d : draining_) {
        wait = std::min(wait, Until(d.deadline, now));
        FD_SET(d.socket.Get(), &readable);
        highest = std::max(highest, d.socket.Get());
    }
    timeval tv;
    tv.tv_sec = static_cast<long>(wait.count() / 1000);
    tv.tv_usec = static_cast<long>((wait.count() % 1000) * 1000);
    return select(static_cast<int>(highest) + 1, &readable, nullptr, nullptr, &tv);
}

// Draining connections: the peer's close (or anything it sends, which is
// thrown away) and the deadline.
void Listener::ReadDraining(const fd_set& readable, Clock::time_point now) {
    for (auto it = draining_.begin(); it != draining_.end();) {
        bool done = now >= it->deadline;
        if (!done && FD_ISSET(it->socket.Get(), &readable)) {
            char buf[512];
            done = recv(it->socket.Get(), buf, sizeof buf, 0) <= 0;
        }
        it = done ? draining_.erase(it) : it + 1;
    }
}

// Pending connections, in the order they were accepted: what they sent,
// and those whose time is up.
void Listener::ReadPending(const fd_set& readable, Clock::time_point now) {
    for (auto it = pending_.begin(); it != pending_.end();) {
        ReadResult r = ReadResult::kMore;
        if (FD_ISSET(it->socket.Get(), &readable)) r = Read(*it);
        if (r == ReadResult::kMore && now >= it->deadline) r = ReadResult::kComplete;
        if (r == ReadResult::kMore) {
            ++it;
            continue;
        }
        if (r == ReadResult::kComplete) ready_.push_back(std::move(*it));
        it = pending_.erase(it);
    }
}

void Listener::Accept(net::UniqueSocket c, const sockaddr_in& peer) {
    QEX_STEP("accepted");
    host_.AppendStatus(text::kConnectionReceived);
    QEX_STEP("status line: connection");
    char address[16] = {0};
    const char* dotted = inet_ntoa(peer.sin_addr);
    if (dotted) std::strncpy(address, dotted, sizeof address - 1);
    host_.AppendStatus(address);
    QEX_STEP("status line: address");
    if (std::strncmp(address, text::kLocalPeerPrefix, sizeof text::kLocalPeerPrefix - 1) != 0) return;
#ifndef _WIN32
    // A descriptor beyond the set's range cannot be watched (Windows' sets
    // hold sockets by count, which the bounds below keep in range).
    if (c.Get() >= FD_SETSIZE) return;
#endif
    Pending p{std::move(c), std::string(), Clock::now() + std::chrono::milliseconds(options_.requestWaitMs)};
    // A browser sends its request right after connecting, so it is mostly
    // in by now: read it without waiting on the connection.
    if (net::BytesReadable(p.socket.Get()) > 0) {
        switch (Read(p)) {
        case ReadResult::kComplete:
            QEX_STEP("request read at once");
            ready_.push_back(std::move(p));
            return;
        case ReadResult::kFailed:
            return;
        case ReadResult::kMore:
            break;
        }
    }
    const int limit = std::max(1, std::min(options_.maxPending, kMaxPendingLimit));
    if (static_cast<int>(pending_.size()) >= limit) {
        // The oldest waits longest for its request: it is handed on with
        // what it sent so far.
        ready_.push_back(std::move(pending_.front()));
        pending_.pop_front();
    }
    pending_.push_back(std::move(p));
}

Listener::ReadResult Listener::Read(Pending& p) {
    // A browser's whole head (about 1 KB) comes in one receive.
    char buf[2048];
    const std::size_t room =
        options_.readWholeHead ? std::min(sizeof buf, kMaxRequestHead - p.bytes.size()) : kRequestBytes;
    const int n = static_cast<int>(recv(p.socket.Get(), buf, static_cast<int>(room), 0));
    if (n < 0) {
        host_.AppendStatus(text::kTransferError);
        p.socket.Reset();
        return ReadResult::kFailed;
    }
    if (!options_.readWholeHead) {
        p.bytes.assign(buf, static_cast<std::size_t>(n));
        return ReadResult::kComplete;
    }
    if (n == 0) return ReadResult::kComplete;  // the peer closed
    p.bytes.append(buf, static_cast<std::size_t>(n));
    if (FindHeadEnd(p.bytes) != std::string::npos) return ReadResult::kComplete;
    return p.bytes.size() >= kMaxRequestHead ? ReadResult::kComplete : ReadResult::kMore;
}

// One request at a time.
void Listener::ServeNextReady() {
    if (ready_.empty()) return;
    Pending p = std::move(ready_.front());
    ready_.pop_front();
    ServeConnection(std::move(p));
}

void Listener::ServeConnection(Pending p) {
    QEX_STEP("request received");
    ConnectionChannel channel(p.socket.Get(), host_);
    handler_(p.bytes, channel);
    shutdown(p.socket.Get(), net::kShutSend);
    // A peer with nothing more to send is closed now (with `p`); one that
    // may still send is drained first, so the close does not reset the reply.
    if (!PeerIsDone(p.socket.Get(), p.bytes)) StartDraining(std::move(p.socket));
    QEX_STEP("shut for sending");
    QEX_STEP_FLUSH();
}

void Listener::StartDraining(net::UniqueSocket s) {
    if (static_cast<int>(draining_.size()) >= kMaxPendingLimit) draining_.pop_front();
    draining_.push_back(Draining{std::move(s), Clock::now() + std::chrono::milliseconds(options_.drainMs)});
}

void Listener::CloseAll() {
    pending_.clear();
    ready_.clear();
    draining_.clear();
}

void Listener::Close(net::Socket listener) {
#ifdef _WIN32
    net::CloseSocket(listener);
#else
    // close() alone does not wake a thread blocked in accept() on Linux.
    shutdown(listener, SHUT_RDWR);
    net::CloseSocket(listener);
#endif
}

bool RunBridge(IListenerHost& host, RequestHandler handler, ListenerOptions options) {
    if (!StartSockets()) {
        host.AppendStatus(text::kNetInitFailed1);
        return false;
    }
    Listener listener(host, std::move(handler), options);
    return listener.Serve(listener.CreateListenSocket());
}

}  // namespace qex::bridge
