#pragma once
// TunnelingInitiator: the side of a TCP/IP forwarding channel where the TCP connection
// exists already (accepted by a forwarding listener). Its open request names the
// target and the originator; from then on it carries bytes both ways between the
// socket and the channel. The channel type ("direct-tcpip" or "forwarded-tcpip") and
// the sizes come from the program. Destroying it closes the socket.

#include "SSH2/quassh/channels/channel.h"
#include "SSH2/quassh/net/listening_socket.h"
#include "SSH2/quassh/net/socket_address.h"

#include <cryptopp/filters.h>

#include "netwait/socket.h"
#include "netwait/socket_sink.h"
#include "netwait/socket_source.h"

#include <cstdint>
#include <string>

namespace SSH {

class TunnelingInitiator : public Channel {
 public:
  TunnelingInitiator(Manager& manager, const std::string& channelType, bool autoClose, std::uint32_t windowSize,
                     std::uint32_t maxPacketSize, std::uint32_t outgoingLimit, double priorityWeight);
  ~TunnelingInitiator() override;

  // Takes one pending connection of the listener (its client becomes the originator);
  // raises what AcceptConnection raises.
  void SetFromListener(ListeningSocket& listener, const SocketAddress& target);
  // Takes over an accepted socket (a socket held before is closed first).
  void SetFromSocket(SOCKET socket, const SocketAddress& originator, const SocketAddress& target);

  const SocketAddress& Target() const { return m_target; }
  const SocketAddress& Originator() const { return m_originator; }

  // Starts the data path, then writes target host and port, originator host and port.
  void WriteOpenData(Manager& manager, CryptoPP::BufferedTransformation& out) override;
  unsigned int GetMaxWaitObjectCount() const override;
  void GetChannelWaitObjects(CryptoPP::WaitObjectContainer& container, bool noInput,
                             const CryptoPP::CallStack& callStack) override;
  void PumpOutgoing(std::uint32_t maxBytes) override;
  void HandleException(const std::exception* error) override;
  CryptoPP::BufferedTransformation& IncomingSink() override { return m_sinkRedirector; }
  // While the socket's sink still holds bytes for the TCP client.
  bool IsBusy() override;

 private:
  void AttachToSocket();

  SocketAddress m_target;
  SocketAddress m_originator;
  CryptoPP::Socket m_socket;
  CryptoPP::SocketSource m_source;
  CryptoPP::SocketSink m_sink;
  CryptoPP::Redirector m_sinkRedirector;
  bool m_sourceEnded = false;
  bool m_socketClosed = false;
};

}  // namespace SSH
