#pragma once
// ListeningSocket: a non-blocking TCP socket listening on a local address, which a
// loop waits on and then takes a pending connection from.

#include "SSH2/quassh/net/socket_address.h"
#include "netwait/socket.h"
#include "netwait/wait_objects.h"

namespace SSH {

class ListeningSocket {
 public:
  // Listens on an IP4 address (port 0: any free port). A failing call raises
  // CryptoPP::Socket::Err; another kind of address, CryptoPP::InvalidArgument.
  void Listen(const SocketAddress& local, int backlog = SOMAXCONN);
  // The address listened on, with the port the system chose.
  SocketAddress LocalAddress();
  CryptoPP::Socket& GetSocket() { return m_socket; }

  // Readable while a connection is pending.
  void GetWaitObjects(CryptoPP::WaitObjectContainer& container, const CryptoPP::CallStack& callStack);

  // Takes one pending connection: `target` owns it from now on (a socket it owned
  // before is closed first) and `peer` is its remote end; returns `peer`. With none
  // pending raises SystemError "accept()" 10035; another failure of accept raises
  // CryptoPP::Socket::Err ("accept").
  SocketAddress& AcceptConnection(CryptoPP::Socket& target, SocketAddress& peer);

 private:
  CryptoPP::Socket m_socket;
};

}  // namespace SSH
