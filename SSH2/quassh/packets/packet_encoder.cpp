/*
 * Frames each outgoing message as an SSH binary packet. Put2 feeds bytes into the transport's
 * outgoing compressor, and into a log copy, until a message end. It then sends either the version
 * line unframed or a packet. SendPacket takes the compressed payload from the compressor's
 * attachment and gets the packet size from the transport. It feeds the MAC and cipher stages, both
 * redirected into m_wire, and then puts m_wire to the attachment in one call.
 */
#include "SSH2/quassh/packets/packet_encoder.h"

#include "SSH2/quassh/packets/packet_log.h"
#include "SSH2/quassh/ssh_wire.h"
#include "SSH2/quassh/transport/log_sink.h"
#include "SSH2/quassh/transport/protocol_states.h"
#include "SSH2/quassh/transport/transport_state.h"
#include "VoRarEzu/text/number_text.h"

#include <cryptopp/filters.h>
#include <cryptopp/secblock.h>

#include <string>

namespace SSH {

namespace {

// The queue is emptied by this.
std::string QueueBytes(CryptoPP::BufferedTransformation& queue) {
  std::string bytes;
  CryptoPP::StringSink sink(bytes);
  queue.TransferAllTo(sink);
  return bytes;
}

}  // namespace

PacketEncoder::PacketEncoder(TransportState& transport, CryptoPP::BufferedTransformation* attachment)
    : Filter(attachment), m_transport(&transport) {}

std::size_t PacketEncoder::Put2(const CryptoPP::byte* begin, std::size_t length, int messageEnd, bool blocking) {
  if (!blocking) throw BlockingInputOnly("PacketEncoder");
  // Chunks build up in the compressor until a message end arrives.
  m_transport->OutgoingCompressor().Put(begin, length);
  LogSink* log = m_transport->GetLogSink();
  const bool logging = log && log->IsSendLogOn();
  if (logging) m_logCopy.Put(begin, length);
  if (!messageEnd) return 0;

  if (m_transport->OutState() == OutStates::READY_TO_SEND_VERSION) {
    SendVersionLine(logging);
  } else {
    SendPacket(logging);
  }
  // The log copy holds one message at a time.
  m_logCopy.Clear();
  return 0;
}

void PacketEncoder::SendVersionLine(bool logging) {
  if (logging) m_transport->GetLogSink()->LogSend("Sending version: " + UpperHex(QueueBytes(m_logCopy)));
  // The compression stage is still "none": the line passes unchanged.
  m_transport->OutgoingCompressor().AttachedTransformation()->TransferAllTo(*AttachedTransformation());
  AttachedTransformation()->Flush(true);
}

void PacketEncoder::SendPacket(bool logging) {
  TransportState& transport = *m_transport;
  const std::uint32_t sequenceNumber = transport.OutSeq();
  if (logging) {
    LogSink& log = *transport.GetLogSink();
    if (log.IsSendDataLogOn()) {
      log.LogSendData(PacketLogText("Sending ", m_logCopy, sequenceNumber, true));
    } else {
      log.LogSend(PacketLogText("Sending ", m_logCopy, sequenceNumber, false));
    }
  }

  Compressor& compressor = transport.OutgoingCompressor();
  // After the flush, every compressed byte of the message is in the attachment.
  compressor.Flush(true);
  CryptoPP::BufferedTransformation& payload = *compressor.AttachedTransformation();
  const std::uint32_t payloadLength = NarrowInt(payload.MaxRetrievable());

  const std::uint32_t total = NarrowInt(transport.PacketSizeFor(payloadLength));
  // For example, a total of 32 with a 20-byte payload gives a packetLength of 28 and padding of 7.
  const std::uint32_t packetLength = total - 4;
  const auto paddingLength = static_cast<CryptoPP::byte>(packetLength - payloadLength - 1);
  CryptoPP::SecByteBlock padding(paddingLength);
  transport.Rng().GenerateBlock(padding, padding.size());

  // What a failed put left is not sent again.
  m_wire.clear();
  // RFC 4253, 6.4: the MAC covers the unencrypted packet; it follows the ciphertext.
  Mac& mac = transport.OutgoingMac();
  const bool withMac = mac.DigestSize() != 0;
  if (withMac) {
    // The MAC emits its tag only at MessageEnd, after the cipher has written, so the tag follows
    // the ciphertext in m_wire.
    mac.Detach(new CryptoPP::Redirector(m_wireSink, CryptoPP::Redirector::DATA_ONLY));
    PutUInt32(mac, sequenceNumber);
    PutUInt32(mac, packetLength);
    PutByte(mac, paddingLength);
    // CopyTo leaves the payload in place for the cipher.
    payload.CopyTo(mac, payloadLength);
  }

  Cipher& cipher = transport.OutgoingCipher();
  cipher.Detach(new CryptoPP::Redirector(m_wireSink, CryptoPP::Redirector::DATA_ONLY));
  PutUInt32(cipher, packetLength);
  PutByte(cipher, paddingLength);
  // This transfer consumes the payload from the compressor's attachment.
  payload.TransferTo(cipher, payloadLength);
  cipher.Put(padding, padding.size());

  if (withMac) {
    mac.Put(padding, padding.size());
    // Ending the MAC message writes the tag into m_wire.
    mac.MessageEnd();
  }
  // The sequence number advances before the put.
  transport.IncrementOutSeq();
  AttachedTransformation()->Put(reinterpret_cast<const CryptoPP::byte*>(m_wire.data()), m_wire.size());
  m_wire.clear();
}

}  // namespace SSH
