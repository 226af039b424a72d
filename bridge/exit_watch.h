// Wakes a listener that waits in accept once the user has exited.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "bridge/socket_compat.h"

namespace qex::bridge {

// While the listener waits in accept, its thread cannot look at whether the
// client still runs: this watch does, every `pollMs`, and once `running`
// says no it connects to the listener so that the accept returns. It ends
// with the object.
class ExitWatch {
public:
    ExitWatch(std::function<bool()> running, net::Socket listener, int pollMs);
    ~ExitWatch();
    ExitWatch(const ExitWatch&) = delete;
    ExitWatch& operator=(const ExitWatch&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace qex::bridge
