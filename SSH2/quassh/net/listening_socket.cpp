/*
 * Wraps a non-blocking listening socket. Listen creates, binds and starts it, the owner waits on
 * it through GetWaitObjects, and then AcceptConnection takes one connection.
 */
#include "SSH2/quassh/net/listening_socket.h"

#include "VoRarEzu/exceptions.h"
#include "win/kernel.h"

namespace SSH {

void ListeningSocket::Listen(const SocketAddress& local, int backlog) {
  // 0xFFFFFFFF is what GetIp4 returns for malformed IP4 data, so it is refused along with other
  // kinds of address.
  if (local.m_kind != SocketAddress::IP4 || local.GetIp4() == 0xFFFFFFFFu)
    throw CryptoPP::InvalidArgument("ListeningSocket: the local address must be an IP4 address");
  m_socket.Create();
  ULONG on = 1;
  // Non-blocking mode makes Accept return at once when nothing is pending.
  m_socket.IOCtl(FIONBIO, &on);
  const sockaddr_in address = local.ToSockAddr();
  m_socket.Bind(reinterpret_cast<const sockaddr*>(&address), sizeof address);
  m_socket.Listen(backlog);
}

SocketAddress ListeningSocket::LocalAddress() {
  sockaddr_in address;
  int length = sizeof address;
  m_socket.GetSockName(reinterpret_cast<sockaddr*>(&address), &length);
  SocketAddress local;
  local.SetFromSockAddr(address);
  return local;
}

void ListeningSocket::GetWaitObjects(CryptoPP::WaitObjectContainer& container, const CryptoPP::CallStack& callStack) {
  container.AddReadSocket(m_socket.GetSocket(),
                          CryptoPP::CallStack("ListeningSocket::GetWaitObjects() - accept", &callStack));
}

SocketAddress& ListeningSocket::AcceptConnection(CryptoPP::Socket& target, SocketAddress& peer) {
  sockaddr_in address;
  int length = sizeof address;
  // A false Accept means no connection was pending, which is reported as WSAEWOULDBLOCK.
  if (!m_socket.Accept(target, reinterpret_cast<sockaddr*>(&address), &length))
    throw SystemError(CodePageText("accept()", kTextAll, GetACP()), WSAEWOULDBLOCK);
  return peer.SetFromSockAddr(address);
}

}  // namespace SSH
