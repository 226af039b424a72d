#include "bridge/http_reply.h"

#include <cstdio>

#include "bridge/bridge_texts.h"

namespace qex::bridge {
namespace {

// Sends all `length` bytes, however many sends it takes. False after a send
// error. A length of 0 or less sends nothing.
bool SendAll(IByteChannel& out, const char* bytes, int length) {
    for (int sent = 0; sent < length;) {
        const int n = out.Send(bytes + sent, length - sent);
        if (n < 0) return false;
        sent += n;
    }
    return true;
}

}  // namespace

void WriteHttpReply(IByteChannel& out, const std::string& body, IStatusSink& status) {
    static const char kStatusLine[] = "HTTP/1.0 200 OK\r\n";
    // Each header line fits in 30 bytes, the longest being the length line.
    char type[30], length[30];
    const int typeLen = std::snprintf(type, sizeof type, "Content-type: %s\r\n", "text/html");
    const int lengthLen = std::snprintf(length, sizeof length, "Content-Length: %d\r\n", static_cast<int>(body.size()));
    if (!SendAll(out, kStatusLine, static_cast<int>(sizeof kStatusLine - 1))) {
        status.AppendStatus(text::kReplyFailed1);
    } else if (!SendAll(out, type, typeLen)) {
        status.AppendStatus(text::kReplyFailed2);
    } else if (!SendAll(out, length, lengthLen)) {
        status.AppendStatus(text::kReplyFailed3);
    }
    // The end of the head is one plain send whose result is not looked at.
    out.Send("\r\n", 2);
    SendAll(out, body.data(), static_cast<int>(body.size()));
}

}  // namespace qex::bridge
