/*
 * Runs a helper thread that checks `running` every `pollMs` and, once it says no, connects once to
 * the listener's own address so a blocked accept returns; the destructor stops and joins the
 * thread.
 */
#include "bridge/exit_watch.h"

#include <chrono>
#include <cstring>

namespace qex::bridge {

ExitWatch::ExitWatch(std::function<bool()> running, net::Socket listener, int pollMs) {
    sockaddr_in addr;
    std::memset(&addr, 0, sizeof addr);
    net::SockLen len = sizeof addr;
    // The bound address is read before the thread starts, so the wake-up connect reaches the port
    // the listener really uses.
    getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
    thread_ = std::thread([this, running = std::move(running), addr, pollMs] {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!stop_) {
            changed_.wait_for(lock, std::chrono::milliseconds(pollMs));
            if (stop_ || running()) continue;
            const net::UniqueSocket s(socket(AF_INET, SOCK_STREAM, 0));
            if (s) connect(s.Get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
            return;
        }
    });
}

ExitWatch::~ExitWatch() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

}  // namespace qex::bridge
