// The head of a request as the bridge reads it: where it ends, and which
// page the request says it comes from. The listener (when to stop reading,
// when a connection may close at once) and the origin gate read heads by
// the same rule, here. Works on the bytes the listener read, so it is
// tested and fuzzed natively.
#pragma once

#include <cstddef>
#include <string>

#include "core/origin_gate.h"

namespace qex::bridge {

// The head ends with its first empty line. A line ends with CR LF or with
// LF alone (programs write bare LFs; HTTP lets a reader take them). Returns
// the offset right after that empty line, or npos while it has not come.
std::size_t FindHeadEnd(const std::string& bytes);

// Where a request says it comes from.
struct RequestSource {
    enum Kind {
        kOrigin,      // `origin` holds the page's origin
        kNone,        // neither an Origin nor a Referer header
        kUnusable,    // the header is there but names no origin ("null", not a URL)
        kAmbiguous,   // the same header twice with different values
        kIncomplete,  // the head does not end (an empty line) in what was read
    };
    Kind kind = kNone;
    Origin origin;
    std::string header;  // the value that was looked at, for the status line
};

// Reads the request head in `received`: the request line, then header
// lines up to the head's end. Header names are matched without regard to
// case; a line without a colon is passed over; a line that starts with a
// blank continues the header before it.
RequestSource FindRequestSource(const std::string& received);

// The origin gate's decision on one request (the whole head the listener
// read). With the gate off every request is allowed.
struct OriginVerdict {
    bool allowed = false;
    std::string statusLine;  // why a request was refused (code page 936)
};
OriginVerdict CheckOrigin(const OriginGate& gate, const std::string& received);

}  // namespace qex::bridge
