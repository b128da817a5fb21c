#pragma once
// Protocol sides and the two directions of a connection.

#include <cstdint>

namespace SSH {

inline constexpr std::uint32_t kSideUndetermined = 0;
inline constexpr std::uint32_t kSideClient = 1;
inline constexpr std::uint32_t kSideServer = 2;

// Directions; as a bit set they select the lists of a KEXINIT.
inline constexpr std::uint32_t kClientToServer = 1;
inline constexpr std::uint32_t kServerToClient = 2;

}  // namespace SSH
