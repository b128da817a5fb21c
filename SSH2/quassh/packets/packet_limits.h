#pragma once
// Size limits of received packets.

#include <cstddef>
#include <cstdint>

namespace SSH {

// The longest version line with its CR LF (RFC 4253, 4.2).
inline constexpr std::size_t kMaxVersionLineLength = 255;
// The largest packet_length accepted (RFC 4253, 6.1 asks for 35000 at least).
inline constexpr std::uint32_t kMaxPacketLength = 0x20000;
// The largest message after decompression.
inline constexpr std::uint64_t kMaxDecompressedLength = 0x40000;

inline constexpr char kDecompressedTooLarge[] = "decompressed packet length too large";

}  // namespace SSH
