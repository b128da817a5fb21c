#pragma once
// TunnelingResponder: the side of a TCP/IP forwarding channel that the peer opened
// ("direct-tcpip", or "forwarded-tcpip" on a client). It reads the target and the
// originator from the open request, lets the program settle the target (a permission
// check, a lookup), connects to it, directly or through a proxy, and confirms the
// channel once connected; a failed connect refuses the open with reason 2. Then it
// carries bytes both ways between the socket and the channel. The channel type and
// its sizes come from the program.

#include "SSH2/quassh/channels/channel.h"
#include "SSH2/quassh/net/connecting_socket.h"
#include "SSH2/quassh/net/socket_address.h"

#include <cryptopp/filters.h>

#include <cstdint>
#include <string>

namespace SSH {

class TunnelingResponder : public Channel {
 public:
  TunnelingResponder(Manager& manager, const std::string& channelType, bool autoClose, std::uint32_t windowSize,
                     std::uint32_t maxPacketSize, std::uint32_t outgoingLimit, double priorityWeight);
  ~TunnelingResponder() override;

  // The proxy the connection goes through (as ConnectingSocket::SetProxy); none unless
  // set. resolveLocally: a DNS-name target is resolved here, not by the proxy.
  void SetProxy(std::int32_t type, const SocketAddress& address, const std::string& userName, CryptBlock* password,
                bool resolveLocally = false);

  const SocketAddress& Target() const { return m_target; }
  const SocketAddress& Originator() const { return m_originator; }
  ConnectingSocket& GetConnectingSocket() { return m_socket; }

  bool ProcessOpenRequest(Manager& manager, CryptoPP::BufferedTransformation& packet,
                          CryptoPP::BufferedTransformation& replyData) override;
  bool PollOpen(Manager& manager, CryptoPP::BufferedTransformation& replyData) override;
  unsigned int GetMaxWaitObjectCount() const override;
  void GetChannelWaitObjects(CryptoPP::WaitObjectContainer& container, bool noInput,
                             const CryptoPP::CallStack& callStack) override;
  void PumpOutgoing(std::uint32_t maxBytes) override;
  void HandleException(const std::exception* error) override;
  CryptoPP::BufferedTransformation& IncomingSink() override { return m_sinkRedirector; }
  // While the socket's sink still holds bytes for the target.
  bool IsBusy() override;

  // ---- the program's policy, in this order ----

  // First call of the target decision (Target() and Originator() are set): true once
  // the target is settled. A refusal is a ChannelOpenFailure (reason 1 for a target
  // that is not permitted).
  virtual bool BeginTargetSelection(Manager& manager) = 0;
  // Later calls, until true.
  virtual bool ContinueTargetSelection(Manager& manager) = 0;
  virtual unsigned int GetTargetMaxWaitObjectCount() const { return 0; }
  virtual void GetTargetWaitObjects(CryptoPP::WaitObjectContainer&, const CryptoPP::CallStack&) {}
  // The connection to the target stands. Does nothing.
  virtual void OnTargetConnected(Manager&) {}
  // The connection failed; the socket holds the error. Does nothing.
  virtual void OnTargetConnectFailed(Manager&, ConnectingSocket&) {}

 protected:
  SocketAddress m_target;
  SocketAddress m_originator;
  bool m_targetStarted = false;
  bool m_targetReady = false;
  bool m_useProxy = false;
  std::int32_t m_proxyType = ConnectingSocket::PROXY_SOCKS5;
  SocketAddress m_proxyAddress;
  std::string m_proxyUserName;
  CryptBlock* m_proxyPassword = nullptr;
  bool m_proxyResolveLocally = false;
  ConnectingSocket m_socket;
  CryptoPP::Redirector m_sinkRedirector;

 private:
  bool m_sourceEnded = false;
  bool m_socketClosed = false;
};

}  // namespace SSH
