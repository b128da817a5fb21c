/*
 * Opens the target side of a forwarding channel as a state machine driven by repeated PollOpen
 * calls. ProcessOpenRequest reads the addresses, the subclass settles the target, and then the
 * ConnectingSocket connects, through the proxy if SetProxy was called beforehand. Once connected,
 * PumpOutgoing moves socket bytes into the channel and IncomingSink carries channel bytes to the
 * socket. The flags m_targetStarted, m_targetReady, m_sourceEnded and m_socketClosed record how
 * far it has come, and wait objects come from whichever phase is active.
 */
#include "SSH2/quassh/tunnels/tunneling_responder.h"

#include "SSH2/quassh/channels/channel_open_failure.h"
#include "SSH2/quassh/ssh_wire.h"

#include <algorithm>

namespace SSH {

namespace {

// TCP_NODELAY as one byte.
void NoDelay(CryptoPP::Socket& socket) {
  const char on = 1;
  setsockopt(socket.GetSocket(), IPPROTO_TCP, TCP_NODELAY, &on, 1);
}

}  // namespace

TunnelingResponder::TunnelingResponder(Manager& manager, const std::string& channelType, bool autoClose,
                                       std::uint32_t windowSize, std::uint32_t maxPacketSize,
                                       std::uint32_t outgoingLimit, double priorityWeight)
    : Channel(manager, channelType, autoClose, windowSize, maxPacketSize, outgoingLimit, priorityWeight),
      m_sinkRedirector() {}

TunnelingResponder::~TunnelingResponder() = default;

void TunnelingResponder::SetProxy(std::int32_t type, const SocketAddress& address, const std::string& userName,
                                  CryptBlock* password, bool resolveLocally) {
  // An address of kind NONE turns the proxy off, though the other values are still stored.
  m_useProxy = address.m_kind != SocketAddress::NONE;
  m_proxyType = type;
  m_proxyAddress = address;
  m_proxyUserName = userName;
  m_proxyPassword = password;
  m_proxyResolveLocally = resolveLocally;
}

bool TunnelingResponder::ProcessOpenRequest(Manager& manager, CryptoPP::BufferedTransformation& packet,
                                            CryptoPP::BufferedTransformation& replyData) {
  std::string host, originator;
  std::uint32_t port = 0, originatorPort = 0;
  // The fields come in this order: target host, target port, originator host, originator port,
  // matching what the initiator writes.
  GetByteString(packet, host);
  GetUInt32(packet, port);
  GetByteString(packet, originator);
  GetUInt32(packet, originatorPort);
  m_target.SetFromText(host, static_cast<std::int32_t>(port));
  m_originator.SetFromText(originator, static_cast<std::int32_t>(originatorPort));
  // The first poll runs at once, so an immediate decision and connect confirm the channel within
  // this call.
  return PollOpen(manager, replyData);
}

bool TunnelingResponder::PollOpen(Manager& manager, CryptoPP::BufferedTransformation&) {
  // Each call moves through the phases in order and returns false while one is still pending;
  // Begin runs once, and Continue runs on every later call until it reports true.
  if (!m_targetReady) {
    if (!m_targetStarted) {
      m_targetStarted = true;
      m_targetReady = BeginTargetSelection(manager);
    } else {
      m_targetReady = ContinueTargetSelection(manager);
    }
    if (!m_targetReady) return false;
  }
  bool ended;
  // The proxy and local-resolve settings are applied only before StartConnect; later calls just
  // drive Run.
  if (!m_socket.IsStarted()) {
    m_socket.SetTarget(m_target);
    if (m_useProxy) {
      m_socket.SetProxy(m_proxyType, m_proxyAddress, m_proxyUserName, m_proxyPassword);
      m_socket.SetResolveTargetLocally(m_proxyResolveLocally);
    }
    ended = m_socket.StartConnect();
  } else {
    ended = m_socket.Run();
  }
  if (!ended) return false;
  // The subclass hook sees the socket with its error before the open is refused with the
  // connect-failed reason and the socket's error text.
  if (!m_socket.IsConnected()) {
    OnTargetConnectFailed(manager, m_socket);
    throw ChannelOpenFailure(kOpenConnectFailed, m_socket.GetErrorDesc(), "en");
  }
  // Bytes that followed a proxy's reply come first.
  CryptoPP::SocketSource& source = m_socket.GetSource();
  // These bytes are taken before the new redirector is attached, so they reach the channel ahead
  // of anything read later.
  source.AttachedTransformation()->TransferAllTo(*this);
  source.Attach(new CryptoPP::Redirector(*this, CryptoPP::Redirector::PASS_SIGNALS));
  m_sinkRedirector.Redirect(m_socket.GetSink());
  NoDelay(m_socket.GetSocket());
  OnTargetConnected(manager);
  return true;
}

unsigned int TunnelingResponder::GetMaxWaitObjectCount() const {
  // The maximum is used, not the sum, because GetChannelWaitObjects supplies either the target
  // phase's objects or the socket's, never both.
  return std::max(m_socket.GetMaxWaitObjectCount(), GetTargetMaxWaitObjectCount());
}

void TunnelingResponder::GetChannelWaitObjects(CryptoPP::WaitObjectContainer& container, bool noInput,
                                               const CryptoPP::CallStack& callStack) {
  if (m_targetStarted && !m_targetReady) {
    GetTargetWaitObjects(container,
                         CryptoPP::CallStack("TunnelingResponder::GetWaitObjects() - target processing", &callStack));
  } else if (!m_socketClosed) {
    m_socket.GetWaitObjects(container, noInput,
                            CryptoPP::CallStack("TunnelingResponder::GetWaitObjects() - ConnectingSocket", &callStack));
  }
}

void TunnelingResponder::PumpOutgoing(std::uint32_t maxBytes) {
  // There is nothing to pump before the connection stands.
  if (m_socketClosed || m_sourceEnded || !m_socket.IsConnected()) return;
  CryptoPP::SocketSource& source = m_socket.GetSource();
  try {
    source.GeneralPump(maxBytes, 0);
  } catch (const CryptoPP::Socket::Err& e) {
    Fail(&e);
    return;
  }
  if (source.SourceExhausted()) {
    m_sourceEnded = true;
    MessageEnd();
  }
}

void TunnelingResponder::HandleException(const std::exception*) {
  m_socket.GetSource().DetachSocket();
  m_socket.GetSink().DetachSocket();
  try {
    m_socket.GetSocket().CloseSocket();
  } catch (...) {
  }
  m_socketClosed = true;
  m_sinkRedirector.StopRedirection();
  MessageSeriesEnd();
}

bool TunnelingResponder::IsBusy() {
  if (m_socketClosed || !m_socket.IsConnected()) return false;
  const CryptoPP::SocketSink& sink = m_socket.GetSink();
  return sink.GetCurrentBufferSize() > 0 || sink.EofPending();
}

}  // namespace SSH
