#pragma once
// A client's packet encoder joined to a server's packet decoder, both past
// the version lines, with stages keyed from one K, H and session id.

#include "SSH2/quassh/packets/packet_decoder.h"
#include "SSH2/quassh/packets/packet_encoder.h"
#include "SSH2/quassh/transport/key_derivation.h"
#include "SSH2/quassh/transport/protocol_states.h"
#include "SSH2/quassh/transport/transport_state.h"
#include "engine_support.h"
#include "recording_log.h"

#include <cryptopp/mqueue.h>
#include <cryptopp/osrng.h>
#include <cryptopp/sha.h>

#include <algorithm>
#include <string>
#include <vector>

namespace enginetest {

// The values of one key exchange.
struct ExchangeKeys {
  CryptoPP::AutoSeededRandomPool rng;
  CryptoPP::SHA1 sha1;
  CryptoPP::Integer k{rng, 1020};
  CryptoPP::SecByteBlock h{20};
  CryptoPP::SecByteBlock sessionId{20};

  ExchangeKeys() {
    rng.GenerateBlock(h, h.size());
    rng.GenerateBlock(sessionId, sessionId.size());
  }
  // The first length bytes of the key with the letter.
  std::string Key(char letter, std::size_t length) {
    const CryptoPP::SecByteBlock key = SSH::DeriveKey(sha1, k, h, sessionId, letter, length);
    return std::string(reinterpret_cast<const char*>(key.data()), length);
  }
};

struct Algorithms {
  const char* cipher;
  const char* mac;
  const char* compression;
};

class PacketLink {
 public:
  PacketLink() {
    sender.SetProtocolSide(SSH::kSideClient);
    receiver.SetProtocolSide(SSH::kSideServer);
    sender.SetOutState(SSH::OutStates::VERSION_SENT);
    receiver.SetInState(SSH::InStates::READY_FOR_KEX);
  }

  // Both ends of the client-to-server direction.
  void Configure(const Algorithms& a) {
    const SSH::VersionInfo peer;
    const std::uint32_t d = SSH::kClientToServer;
    sender.OutgoingCipher().Configure(a.cipher, keys.sha1, keys.k, keys.h, keys.sessionId, d, false);
    sender.OutgoingMac().Configure(a.mac, keys.sha1, keys.k, keys.h, keys.sessionId, d, true, peer);
    sender.OutgoingCompressor().Configure(a.compression, true);
    receiver.IncomingCipher().Configure(a.cipher, keys.sha1, keys.k, keys.h, keys.sessionId, d, true);
    receiver.IncomingMac().Configure(a.mac, keys.sha1, keys.k, keys.h, keys.sessionId, d, false, peer);
    receiver.IncomingDecompressor().Configure(a.compression, false);
  }

  // The bytes the encoder makes of one message.
  std::string Send(const std::string& payload) {
    Put(encoder, payload, true);
    return Drain(wire);
  }
  // Hands the bytes to the decoder, chunk bytes at a time.
  void Receive(const std::string& bytes, std::size_t chunk = std::string::npos) {
    for (std::size_t at = 0; at < bytes.size(); at += chunk) Put(decoder, bytes.substr(at, chunk));
  }
  // The messages the decoder passed on, taken out.
  std::vector<std::string> Messages() {
    std::vector<std::string> messages;
    while (received.NumberOfMessages() > 0) {
      std::string message(static_cast<std::size_t>(received.MaxRetrievable()), '\0');
      received.Get(reinterpret_cast<CryptoPP::byte*>(message.data()), message.size());
      received.GetNextMessage();
      messages.push_back(message);
    }
    return messages;
  }

  ExchangeKeys keys;
  RecordingLog sendLog;
  RecordingLog receiveLog;
  SSH::TransportState sender{keys.rng, &sendLog, 0, 0, -1};
  SSH::TransportState receiver{keys.rng, &receiveLog, 0, 0, -1};
  CryptoPP::ByteQueue wire;
  CryptoPP::MessageQueue received;
  SSH::PacketEncoder encoder{sender, new CryptoPP::Redirector(wire)};
  SSH::PacketDecoder decoder{receiver, new CryptoPP::Redirector(received)};
};

}  // namespace enginetest
