// The host descriptor behind a socket, for waits that poll it. Layer-only.
#pragma once

#include "win/types.h"

namespace winplat {

// The descriptor of an open socket (a SOCKET value); -1 when the value is no open
// socket.
int SocketDescriptor(UINT_PTR socket);

}  // namespace winplat
