/*
 * Turns raw received bytes into messages for the attached transformation. Put2 queues the input in
 * m_input and loops over three steps, chosen by the transport's incoming state and by
 * m_firstBlockRead. TakeVersionLine runs while the version is awaited. TakeFirstBlock decrypts one
 * cipher block into m_plaintext, then reads and checks packet_length. TakeRestOfPacket decrypts
 * the rest, checks the padding and the MAC, and passes the payload through the decompressor. Each
 * step returns false when it needs more input, so a partial packet waits in m_input until the next
 * call. The transport supplies the cipher, MAC, decompressor, sequence number and log.
 */
#include "SSH2/quassh/packets/packet_decoder.h"

#include "SSH2/quassh/line_text.h"
#include "SSH2/quassh/packets/packet_limits.h"
#include "SSH2/quassh/packets/packet_log.h"
#include "SSH2/quassh/ssh_wire.h"
#include "SSH2/quassh/transport/log_sink.h"
#include "SSH2/quassh/transport/message_numbers.h"
#include "SSH2/quassh/transport/protocol_states.h"
#include "SSH2/quassh/transport/transport_state.h"
#include "VoRarEzu/text/number_text.h"

#include <algorithm>
#include <string>

namespace SSH {

namespace {

using CryptoPP::byte;

// This is the disconnect reason given for a failed MAC check.
const std::uint32_t kMacError = 5;  // SSH_DISCONNECT_MAC_ERROR
const byte kLineFeed = '\n';
const byte kMinPaddingLength = 4;

[[noreturn]] void Fail(std::uint32_t reason, const std::string& description) {
  throw CauseToDisconnect(reason, description, "en");
}

// Collects a received payload for the log, refusing more than the room given.
class BoundedSink : public CryptoPP::Bufferless<CryptoPP::Sink> {
 public:
  BoundedSink(CryptoPP::BufferedTransformation& target, std::uint64_t room) : m_target(target), m_room(room) {}

  // The room shrinks with each chunk, so it bounds the total of all chunks. For example, with
  // 0x40000 room, once 0x3FFFF bytes have passed, a 2-byte chunk fails before anything of it is
  // forwarded.
  std::size_t Put2(const byte* begin, std::size_t length, int, bool) override {
    if (length > m_room) Fail(kDisconnectProtocolError, kDecompressedTooLarge);
    m_room -= length;
    m_target.Put(begin, length);
    return 0;
  }

 private:
  CryptoPP::BufferedTransformation& m_target;
  std::uint64_t m_room;
};

// DATA_ONLY forwards bytes but no message-end signals, so a stage's own signals never end a
// message at the target. The target is not owned by the redirector.
CryptoPP::Redirector* SignalFree(CryptoPP::BufferedTransformation& target) {
  return new CryptoPP::Redirector(target, CryptoPP::Redirector::DATA_ONLY);
}

}  // namespace

PacketDecoder::PacketDecoder(TransportState& transport, CryptoPP::BufferedTransformation* attachment)
    : m_transport(&transport) {
  Detach(attachment);
}

std::size_t PacketDecoder::Put2(const byte* begin, std::size_t length, int messageEnd, bool blocking) {
  if (!blocking) throw BlockingInputOnly("PacketDecoder");
  if (length != 0) {
    LogSink* log = m_transport->GetLogSink();
    if (log && log->IsRawReceiveLogOn())
      log->LogRawReceive("PacketDecoder RECEIVED: " +
                         UpperHex(std::string(reinterpret_cast<const char*>(begin), length)));
    // The caller's bytes are read in place; what is left is copied when this ends.
    CryptoPP::LazyPutter input(m_input, begin, length);
    for (;;) {
      bool taken;
      // The state is read again on every pass. Bytes that follow a version line in the same put
      // are framed as packets only if the state has changed by then.
      if (m_transport->InState() == InStates::WAITING_FOR_VERSION) {
        taken = TakeVersionLine();
      } else if (!m_firstBlockRead) {
        taken = TakeFirstBlock();
      } else {
        taken = TakeRestOfPacket();
      }
      if (!taken) break;
    }
  }
  // A message-series end is passed on with one less level of propagation, as AutoSignaling counts
  // it.
  if (messageEnd && GetAutoSignalPropagation() != 0)
    AttachedTransformation()->MessageSeriesEnd(GetAutoSignalPropagation() - 1, blocking);
  return 0;
}

// RFC 4253, 4.2: lines before the version line, each ended by LF, up to 255
// bytes. A line is refused as soon as it cannot end within that.
bool PacketDecoder::TakeVersionLine() {
  const std::size_t held = static_cast<std::size_t>(m_input.MaxRetrievable());
  byte window[kMaxVersionLineLength];
  // At most kMaxVersionLineLength bytes are looked at, and nothing is consumed yet.
  const std::size_t seen = m_input.Peek(window, std::min(held, sizeof window));
  const byte* lineFeed = std::find(window, window + seen, kLineFeed);
  const bool complete = lineFeed != window + seen;
  // With no LF in view, held+1 is the least the line can still take. For example, 255 bytes held
  // without an LF give 256 and fail. An LF at index 254 gives 255, which passes.
  const std::size_t lineLength = complete ? static_cast<std::size_t>(lineFeed - window) + 1 : held + 1;
  if (lineLength > kMaxVersionLineLength) Fail(kDisconnectProtocolError, "version info line too long");
  if (!complete) return false;

  CryptoPP::BufferedTransformation& out = *AttachedTransformation();
  // The marker byte goes first, so the receiver can tell a version line from a payload.
  PutByte(out, kMsgVersionLine);
  m_input.TransferTo(out, lineLength);
  SignalMessageEnd();
  return true;
}

bool PacketDecoder::TakeFirstBlock() {
  Cipher& cipher = m_transport->IncomingCipher();
  const std::size_t block = cipher.PacketBlockSize();
  // Nothing can be read until a whole block has arrived.
  if (m_input.MaxRetrievable() < block) return false;
  // The cipher is pointed at m_plaintext for each packet, before any of this packet's bytes are
  // fed to it.
  cipher.Detach(SignalFree(m_plaintext));
  m_input.TransferTo(cipher, block);

  std::uint32_t packetLength = 0;
  // This reads the first four decrypted bytes; the rest of the block stays queued as plaintext.
  GetUInt32(m_plaintext, packetLength);
  if (packetLength > kMaxPacketLength)
    Fail(kDisconnectProtocolError,
         "packet length too large (" + ToDecimal(packetLength) + "), may be decryption problem");
  // There is no overflow here, since packetLength is at most 0x20000. For example, with a block of
  // 8, a packetLength of 28 gives 32 and passes, while 30 fails.
  if ((packetLength + 4) % block != 0)
    Fail(kDisconnectProtocolError, "packet size not a multiple of cipher block size");
  m_firstBlockRead = true;
  // m_count is what is still to decrypt: packetLength minus the block-4 bytes already in
  // m_plaintext. For example, with a block of 16 and packetLength 60, 12 bytes are held and 48
  // remain.
  m_count = packetLength - NarrowInt(m_plaintext.MaxRetrievable());
  return true;
}

bool PacketDecoder::TakeRestOfPacket() {
  // TransferTo may move fewer bytes than asked for, so m_count is decreased across calls until it
  // reaches zero.
  m_count -= NarrowInt(m_input.TransferTo(m_transport->IncomingCipher(), m_count));
  if (m_count != 0) return false;
  const Mac& mac = m_transport->IncomingMac();
  // The MAC is checked only once every tag byte has arrived. The decrypted bytes wait in
  // m_plaintext meanwhile.
  if (m_input.MaxRetrievable() < mac.DigestSize()) return false;

  // Four bytes were read out of m_plaintext, so what remains is exactly packet_length: the
  // padding-length byte, the payload and the padding.
  const std::uint32_t packetLength = NarrowInt(m_plaintext.MaxRetrievable());
  byte paddingLength = 0;
  GetByte(m_plaintext, paddingLength);
  // Padding first: its check needs no MAC.
  if (paddingLength < kMinPaddingLength) Fail(kDisconnectProtocolError, "padding too short");
  // For example, a packetLength of 5 with padding 4 leaves an empty payload, while padding 5 would
  // fail.
  if (packetLength < paddingLength + 1u) Fail(kDisconnectProtocolError, "negative payload length");
  // A digest size of 0 means that no MAC is in use yet, and the check is skipped.
  if (mac.DigestSize() != 0) CheckMac(packetLength, paddingLength);

  PassPayload(packetLength - 1 - paddingLength);
  SignalMessageEnd();
  // State resets for the next packet. The sequence number advances for every packet, with or
  // without a MAC.
  m_firstBlockRead = false;
  m_transport->IncrementInSeq();
  return true;
}

// RFC 4253, 6.4: MAC(key, sequence_number || unencrypted_packet).
void PacketDecoder::CheckMac(std::uint32_t packetLength, byte paddingLength) {
  Mac& mac = m_transport->IncomingMac();
  // Only Verified() is read, so the filter's output is thrown away.
  mac.Detach(new CryptoPP::BitBucket);
  // The received tag goes in ahead of the data it covers.
  m_input.TransferTo(mac, mac.DigestSize());
  PutUInt32(mac, m_transport->InSeq());
  // The length and the padding byte are put again because they were already taken out of the
  // queue.
  PutUInt32(mac, packetLength);
  PutByte(mac, paddingLength);
  // CopyTo leaves m_plaintext whole for PassPayload.
  m_plaintext.CopyTo(mac);
  mac.MessageEnd();
  if (!mac.Verified()) Fail(kMacError, "MAC check failed");
}

void PacketDecoder::PassPayload(std::uint32_t payloadLength) {
  LogSink* log = m_transport->GetLogSink();
  const bool logging = log && log->IsReceiveLogOn();
  Compressor& decompressor = m_transport->IncomingDecompressor();
  if (logging) {
    // Collected whole for the log line, so bounded here as the manager bounds it.
    decompressor.Detach(new BoundedSink(m_payload, kMaxDecompressedLength));
  } else {
    decompressor.Detach(SignalFree(*AttachedTransformation()));
  }
  // The transfer stops at the payload, so the padding stays behind in m_plaintext.
  m_plaintext.TransferTo(decompressor, payloadLength);
  // The flush makes all decompressed output for this packet leave before the message end is
  // signalled.
  decompressor.Flush(true);
  m_plaintext.Clear();  // the padding
  if (!logging) return;

  const std::uint32_t sequenceNumber = m_transport->InSeq();
  if (m_payload.IsEmpty()) {
    log->LogReceive("Received empty packet");
  } else if (log->IsReceiveDataLogOn()) {
    log->LogReceiveData(PacketLogText("Received ", m_payload, sequenceNumber, true));
  } else {
    log->LogReceive(PacketLogText("Received ", m_payload, sequenceNumber, false));
  }
  // The payload goes on only after its log line has been written.
  m_payload.TransferAllTo(*AttachedTransformation());
}

void PacketDecoder::SignalMessageEnd() {
  // The propagation level is reduced by one, as in AutoSignaling.
  if (GetAutoSignalPropagation() != 0) AttachedTransformation()->MessageEnd(GetAutoSignalPropagation() - 1);
}

}  // namespace SSH
