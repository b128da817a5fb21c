// The host's sockets behind ws2: plain descriptors, IPv4 addresses and ports in
// network order. Kept apart from win/winsock.h, whose names are the host C library's
// too. Each call that fails returns false (or -1) and sets the thread's last error
// to the Winsock code of the host's error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace winplat::ws2 {

struct Endpoint {
  uint32_t address = 0;  // network order
  uint16_t port = 0;     // network order
};

// A TCP socket over IPv4, closed in child processes; -1 on failure.
int HostOpenStream();
bool HostBind(int fd, const Endpoint& local);
bool HostListen(int fd, int backlog);
// The accepted descriptor (non-blocking when asked) and the peer; -1 on failure.
int HostAccept(int fd, bool nonBlocking, Endpoint* peer);
bool HostConnect(int fd, const Endpoint& remote);
bool HostLocalName(int fd, Endpoint* local);
// Bytes sent or received, or -1. A send never raises a signal; its broken pipe is
// WSAESHUTDOWN when we shut down sending ourselves, else WSAECONNRESET.
long HostSend(int fd, const void* data, size_t length, bool sendShutDown);
long HostReceive(int fd, void* buffer, size_t length, bool peek);
// how: 0 receiving, 1 sending, 2 both.
bool HostShutDown(int fd, int how);
bool HostSetNonBlocking(int fd, bool on);
bool HostSetNoDelay(int fd, bool on);
bool HostSetReuseAddress(int fd, bool on);
// The socket's pending error as a Winsock code (0: none), taken off the socket.
bool HostTakePendingError(int fd, int* code);
void HostClose(int fd);

// The host's resolver, IPv4 only: the canonical name and the addresses (network order)
// of a name, or the name of an address; false with the Winsock code (WSAHOST_NOT_FOUND,
// WSATRY_AGAIN, WSANO_RECOVERY) in *code.
bool HostLookupName(const std::string& name, std::string* official, std::vector<uint32_t>* addresses, int* code);
bool HostLookupAddress(uint32_t address, std::string* name, int* code);

// The Winsock code of a host errno value.
int WsaCodeOfErrno(int error, bool sendShutDown = false);

}  // namespace winplat::ws2
