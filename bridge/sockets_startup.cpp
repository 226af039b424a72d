#include "bridge/sockets_startup.h"

#include "bridge/socket_compat.h"

namespace qex::bridge {

bool StartSockets() {
#ifdef _WIN32
    // Never cleaned up: the bridge serves until the process ends.
    WSADATA data;
    return WSAStartup(MAKEWORD(1, 1), &data) == 0;
#else
    return true;
#endif
}

}  // namespace qex::bridge
