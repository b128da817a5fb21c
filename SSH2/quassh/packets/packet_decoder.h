#pragma once
// The receiving half of the binary packet protocol (RFC 4253, 6): the
// reverse of PacketEncoder. Raw bytes go in as they come; each received
// version line leaves as one message of the byte 255 and the line up to and
// including its LF, until the incoming state leaves WAITING_FOR_VERSION; then
// each packet leaves as one message of its decompressed payload.
//
// Every framing or MAC failure is CauseToDisconnect (reason 2, or 5 for the
// MAC); the decoder's queues then keep what they held.

#include <cryptopp/filters.h>
#include <cryptopp/queue.h>
#include <cryptopp/simple.h>

#include <cstddef>
#include <cstdint>

namespace SSH {

class TransportState;

class PacketDecoder : public CryptoPP::AutoSignaling<CryptoPP::Filter> {
 public:
  // transport must outlive the decoder; attachment receives the messages.
  explicit PacketDecoder(TransportState& transport, CryptoPP::BufferedTransformation* attachment = nullptr);

  // Blocking input only, else BlockingInputOnly ("PacketDecoder"). Bytes
  // not yet making a whole line or packet stay for the next call. Returns 0.
  std::size_t Put2(const CryptoPP::byte* begin, std::size_t length, int messageEnd, bool blocking) override;
  bool IsolatedFlush(bool, bool) override { return false; }

 private:
  // Each returns false when it needs more input.
  bool TakeVersionLine();
  bool TakeFirstBlock();
  bool TakeRestOfPacket();
  void CheckMac(std::uint32_t packetLength, CryptoPP::byte paddingLength);
  void PassPayload(std::uint32_t payloadLength);
  void SignalMessageEnd();

  TransportState* m_transport;
  bool m_firstBlockRead = false;
  std::uint32_t m_count = 0;        // packet_length, then the bytes still to decrypt
  CryptoPP::ByteQueue m_input;      // received bytes not yet consumed
  CryptoPP::ByteQueue m_plaintext;  // decrypted bytes of the current packet
  CryptoPP::ByteQueue m_payload;    // the decompressed payload, while receives are logged
};

}  // namespace SSH
