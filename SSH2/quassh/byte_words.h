#pragma once
// 32-bit words in a chosen byte order, appended to and read from byte texts.

#include <cryptopp/config_int.h>
#include <cryptopp/misc.h>

#include <cstdint>
#include <string>

// Appends the value's four bytes in the given order; returns the text.
std::string& AppendUInt32(std::string& text, std::uint32_t value, CryptoPP::ByteOrder order);

// The value of the text's first four bytes in the given order; a shorter
// text reads as if zero bytes followed it. Never fails.
std::uint32_t ReadUInt32(const std::string& text, CryptoPP::ByteOrder order);

namespace SSH {

// Big-endian forms of the two calls above.
std::string& AppendUInt32(std::string& text, std::uint32_t value);
std::uint32_t ReadUInt32(const std::string& text);

}  // namespace SSH
