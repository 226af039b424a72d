// Windows Sockets start-up for the bridge.
#pragma once

namespace qex::bridge {

// Starts Windows Sockets, version 1.1, for the process; false when that
// fails. Elsewhere sockets need no start-up and this returns true.
bool StartSockets();

}  // namespace qex::bridge
