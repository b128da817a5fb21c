#pragma once
// One received message as the session manager handles it.

#include <cryptopp/filters.h>
#include <cryptopp/secblock.h>

#include <cstdint>

namespace SSH {

struct IncomingMessage {
  CryptoPP::byte number = 0;         // the message's first byte
  std::uint32_t sequenceNumber = 0;  // the incoming sequence number when it ended
  // Where to read the message from, its number byte first: the manager's
  // packet buffer, or for a held-back copy its own store.
  CryptoPP::BufferedTransformation* reader = nullptr;
  CryptoPP::SecByteBlock buffer;  // a held-back copy's bytes
  CryptoPP::StringStore store;    // reads buffer
  // Held-back channel data within the window we granted: its channel and the
  // bytes it takes of that window until it is processed.
  std::uint32_t channelId = 0;
  std::uint32_t windowCharge = 0;
};

}  // namespace SSH
