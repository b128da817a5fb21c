/*
 * Writes and reads 32-bit words as four bytes in a chosen order; the forms in the SSH namespace
 * fix that order to big-endian.
 */
#include "SSH2/quassh/byte_words.h"

#include <algorithm>

namespace {

const CryptoPP::ByteOrder kMachineOrder = CryptoPP::LITTLE_ENDIAN_ORDER;

std::uint32_t Reversed(std::uint32_t v) {
  // Swaps the byte order: 0x11223344 becomes 0x44332211.
  return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

}  // namespace

std::string& AppendUInt32(std::string& text, std::uint32_t value, CryptoPP::ByteOrder order) {
  // The stored bytes are taken as the machine's own (little-endian) order.
  std::uint32_t word = (order == kMachineOrder) ? value : Reversed(value);
  // Bytes are emitted least significant first, so a big-endian request reverses the value first:
  // 0x01020304 is appended as 01 02 03 04.
  for (unsigned i = 0; i < sizeof(word); ++i) text.push_back(static_cast<char>((word >> (8 * i)) & 0xFF));
  return text;
}

std::uint32_t ReadUInt32(const std::string& text, CryptoPP::ByteOrder order) {
  std::uint32_t word = 0;
  // Missing bytes stay zero: the big-endian text 01 02 reads as 0x01020000.
  std::size_t n = std::min(text.size(), sizeof(word));
  for (std::size_t i = 0; i < n; ++i)
    word |= static_cast<std::uint32_t>(static_cast<unsigned char>(text[i])) << (8 * i);
  return (order == kMachineOrder) ? word : Reversed(word);
}

namespace SSH {

std::string& AppendUInt32(std::string& text, std::uint32_t value) {
  return ::AppendUInt32(text, value, CryptoPP::BIG_ENDIAN_ORDER);
}

std::uint32_t ReadUInt32(const std::string& text) { return ::ReadUInt32(text, CryptoPP::BIG_ENDIAN_ORDER); }

}  // namespace SSH
