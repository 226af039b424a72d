// The connection a request came on, as the sign flow answers it: below both
// the transport (which implements it) and the sign logic (which uses it).
#pragma once

#include <string>

namespace qex::bridge {

class IReplyChannel {
public:
    virtual ~IReplyChannel() = default;
    // Sends one whole reply with `body` (the JSONP text, code page 936).
    virtual void SendReply(const std::string& body) = 0;
};

}  // namespace qex::bridge
