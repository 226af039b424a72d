// How much of a request the bridge reads, defined once for the listener and
// the sign flow.
#pragma once

#include <cstddef>

namespace qex::bridge {

// What one receive reads of a request, and all the sign flow looks at: the
// request line, with its data and end markers, must lie within it.
inline constexpr std::size_t kRequestBytes = 500;

// The most of a whole request head the listener reads when the origin gate
// needs the headers; what goes beyond is not read.
inline constexpr std::size_t kMaxRequestHead = 8192;

}  // namespace qex::bridge
