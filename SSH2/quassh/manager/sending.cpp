// What the manager sends on its own account: the version line and the
// SSH_MSG_IGNOREs that hide lengths and compression history.
#include "SSH2/quassh/manager/manager.h"
#include "SSH2/quassh/ssh_wire.h"
#include "SSH2/quassh/transport/message_numbers.h"
#include "SSH2/quassh/transport/protocol_states.h"
#include "SSH2/quassh/transport/transport_state.h"

#include <string>

namespace SSH {

namespace {

// Deflate's window is 32 KiB: two messages this long push out what went before.
const std::size_t kCompressionFlushLength = 32500;
// The IGNORE's number byte and its string length.
const std::size_t kIgnoreOverhead = 5;

void WriteIgnore(CryptoPP::BufferedTransformation& out, std::size_t zeros) {
  PutByte(out, kMsgIgnore);
  PutStdString(out, std::string(zeros, '\0'));
  out.MessageEnd();
}

}  // namespace

void Manager::SendVersion(const VersionInfo& ours) {
  m_transport->RequireOutState(
      OutStates::READY_TO_SEND_VERSION,
      "unexpected out transport state while sending version - should be READY_TO_SEND_VERSION");
  const std::string line = ours.WholeLine() + "\r\n";
  CryptoPP::BufferedTransformation& out = *AttachedTransformation();
  PutRaw(out, line.data(), line.size());
  out.MessageEnd();
  m_transport->SetOwnVersion(ours);
  SetOutState(OutStates::VERSION_SENT);
}

void Manager::SendLengthHidingIgnore(std::size_t payloadLength, std::size_t paddedLength) {
  if (payloadLength >= paddedLength) return;
  const std::size_t difference = m_transport->PacketSizeFor(paddedLength) - m_transport->PacketSizeFor(payloadLength);
  if (difference == 0) return;
  const std::size_t room = m_transport->MaxPayloadFor(difference);
  WriteIgnore(*AttachedTransformation(), room > kIgnoreOverhead ? room - kIgnoreOverhead : 0);
}

void Manager::FlushCompressionHistory() {
  const std::string compression = m_transport->NegotiatedCompression(m_transport->OutgoingDirection());
  if (compression.empty() || compression == "none") return;
  for (int i = 0; i < 2; ++i) WriteIgnore(*AttachedTransformation(), kCompressionFlushLength);
}

}  // namespace SSH
