#pragma once
// TcpSocketFactory: decides once, from the Winsock protocol catalogue, how TCP sockets
// over IPv4 are made (WSASocketA with a catalogue record, or socket()), then makes them.

#include <mutex>

#include "netwait/socket.h"
#include "win/winsock.h"

namespace SSH {

class TcpSocketFactory {
 public:
  // The one factory of the process.
  static TcpSocketFactory& Instance();

  // A new TCP socket, owned by `socket` (which closes one it owned before). Raises
  // CryptoPP::Socket::Err: "WSAEnumProtocols - first call" / "- second call" when the
  // catalogue cannot be read, "WSASocket" or "socket" when no socket is made.
  void CreateSocket(CryptoPP::Socket& socket);

  // After the first CreateSocket: the record taken, or null when sockets come from
  // socket().
  const WSAPROTOCOL_INFOA* TakenRecord() const;

 private:
  void Decide();

  mutable std::mutex m_lock;
  bool m_decided = false;
  bool m_haveRecord = false;
  WSAPROTOCOL_INFOA m_record{};
};

}  // namespace SSH
