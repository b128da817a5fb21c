/*
 * Forwards a TCP connection that was already accepted. SetFromListener or SetFromSocket must run
 * first to fill the socket and both addresses. WriteOpenData then wires the socket into the
 * channel and writes the open request's fields. From then on PumpOutgoing moves socket bytes into
 * the channel, while IncomingSink feeds channel bytes to the socket, and HandleException tears the
 * data path down and ends the channel's message series.
 */
#include "SSH2/quassh/tunnels/tunneling_initiator.h"

#include "SSH2/quassh/ssh_wire.h"

namespace SSH {

TunnelingInitiator::TunnelingInitiator(Manager& manager, const std::string& channelType, bool autoClose,
                                       std::uint32_t windowSize, std::uint32_t maxPacketSize,
                                       std::uint32_t outgoingLimit, double priorityWeight)
    : Channel(manager, channelType, autoClose, windowSize, maxPacketSize, outgoingLimit, priorityWeight),
      m_sinkRedirector() {}

TunnelingInitiator::~TunnelingInitiator() {
  // The source and the sink only use the socket, which m_socket closes.
  m_source.DetachSocket();
  m_sink.DetachSocket();
}

void TunnelingInitiator::AttachToSocket() {
  // Source and sink get the handle without ownership, so only m_socket ever closes it.
  m_source.AttachSocket(m_socket.GetSocket(), false);
  m_sink.AttachSocket(m_socket.GetSocket(), false);
}

void TunnelingInitiator::SetFromListener(ListeningSocket& listener, const SocketAddress& target) {
  listener.AcceptConnection(m_socket, m_originator);
  AttachToSocket();
  m_target = target;
}

void TunnelingInitiator::SetFromSocket(SOCKET socket, const SocketAddress& originator, const SocketAddress& target) {
  // Here m_socket takes ownership of the handle.
  m_socket.AttachSocket(socket, true);
  AttachToSocket();
  m_originator = originator;
  m_target = target;
}

void TunnelingInitiator::WriteOpenData(Manager&, CryptoPP::BufferedTransformation& out) {
  // Until this point nothing reads from or writes to the socket; from here the source's output
  // goes into this channel, passing end-of-message signals along.
  m_source.Attach(new CryptoPP::Redirector(*this, CryptoPP::Redirector::PASS_SIGNALS));
  const char on = 1;
  setsockopt(m_socket.GetSocket(), IPPROTO_TCP, TCP_NODELAY, &on, 1);
  m_sinkRedirector.Redirect(m_sink);
  PutStdString(out, m_target.ToText());
  PutUInt32(out, static_cast<std::uint32_t>(m_target.m_port));
  PutStdString(out, m_originator.ToText());
  PutUInt32(out, static_cast<std::uint32_t>(m_originator.m_port));
}

unsigned int TunnelingInitiator::GetMaxWaitObjectCount() const {
  return m_source.GetMaxWaitObjectCount() + m_sink.GetMaxWaitObjectCount();
}

void TunnelingInitiator::GetChannelWaitObjects(CryptoPP::WaitObjectContainer& container, bool noInput,
                                               const CryptoPP::CallStack& callStack) {
  if (m_socketClosed) return;
  // With noInput set, or after the TCP client has ended its data, the source is not polled, so no
  // socket reads are triggered.
  if (!noInput && !m_sourceEnded)
    m_source.GetWaitObjects(container,
                            CryptoPP::CallStack("TunnelingInitiator::GetWaitObjects() - source", &callStack));
  m_sink.GetWaitObjects(container, CryptoPP::CallStack("TunnelingInitiator::GetWaitObjects() - sink", &callStack));
}

void TunnelingInitiator::PumpOutgoing(std::uint32_t maxBytes) {
  if (m_socketClosed || m_sourceEnded) return;
  try {
    m_source.GeneralPump(maxBytes, 0);
  } catch (const CryptoPP::Socket::Err& e) {
    Fail(&e);
    return;
  }
  // The client's end of stream becomes a single MessageEnd on the channel; m_sourceEnded keeps it
  // from repeating.
  if (m_source.SourceExhausted()) {
    m_sourceEnded = true;
    MessageEnd();
  }
}

void TunnelingInitiator::HandleException(const std::exception*) {
  m_source.DetachSocket();
  m_sink.DetachSocket();
  try {
    m_socket.CloseSocket();
  } catch (...) {
  }
  m_socketClosed = true;
  // With the redirection stopped, channel data that still arrives is discarded instead of going to
  // a detached sink.
  m_sinkRedirector.StopRedirection();
  MessageSeriesEnd();
}

bool TunnelingInitiator::IsBusy() {
  if (m_socketClosed) return false;
  return m_sink.GetCurrentBufferSize() > 0 || m_sink.EofPending();
}

}  // namespace SSH
