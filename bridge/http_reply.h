// Writing one minimal HTTP/1.0 reply: status line, content type, length, an
// empty line and the body, nothing else.
#pragma once

#include <string>

#include "core/ui.h"

namespace qex::bridge {

// Where the reply's bytes go; one call is one send.
class IByteChannel {
public:
    virtual ~IByteChannel() = default;
    // Sends at most `length` bytes; returns how many were taken, or a
    // negative value on an error.
    virtual int Send(const char* bytes, int length) = 0;
};

// Writes the reply for `body` to `out`. A header line that cannot be sent
// is reported to `status` ("回传数据失败1" to "3") and the header lines after
// it are skipped; the empty line and the body are sent in any case.
void WriteHttpReply(IByteChannel& out, const std::string& body, IStatusSink& status);

}  // namespace qex::bridge
