#pragma once
// The sending half of the binary packet protocol (RFC 4253, 6). Each message
// put into the encoder, ended by a message end, leaves it as one packet:
//
//   uint32  packet_length      padding_length + payload + padding
//   byte    padding_length     4 or more
//   byte[]  payload            the message, compressed by the outgoing stage
//   byte[]  padding            random; 4 + packet_length is a multiple of the
//                              packet block size (at least 8)
//   byte[]  MAC                over uint32 sequence number and the four fields
//                              above, unencrypted; after the ciphertext
//
// The first message of a connection, while the outgoing state is
// READY_TO_SEND_VERSION, is the version line and leaves unframed. Each packet
// leaves whole, in one put, so that a sink that sends as bytes come never
// cuts one in two.

#include <cryptopp/filters.h>
#include <cryptopp/queue.h>

#include <cstddef>
#include <string>

namespace SSH {

class TransportState;

class PacketEncoder : public CryptoPP::Filter {
 public:
  // transport must outlive the encoder; attachment receives the bytes.
  explicit PacketEncoder(TransportState& transport, CryptoPP::BufferedTransformation* attachment = nullptr);

  // Blocking input only, else CryptoPP::BufferedTransformation::BlockingInputOnly
  // ("PacketEncoder"). Returns 0. Message ends are not passed on.
  std::size_t Put2(const CryptoPP::byte* begin, std::size_t length, int messageEnd, bool blocking) override;
  bool IsolatedFlush(bool, bool) override { return false; }

 private:
  void SendVersionLine(bool logging);
  void SendPacket(bool logging);

  TransportState* m_transport;
  CryptoPP::ByteQueue m_logCopy;  // the message so far, while sends are logged
  // The packet on the wire as the stages write it.
  std::string m_wire;
  CryptoPP::StringSink m_wireSink{m_wire};
};

}  // namespace SSH
