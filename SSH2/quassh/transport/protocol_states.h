#pragma once
// The two protocol states of a connection (incoming and outgoing half), as
// the transport keeps them and the session manager moves them.

#include <cstdint>

namespace SSH {

// The receiving half.
namespace InStates {
inline constexpr std::uint32_t WAITING_FOR_VERSION = 0;
inline constexpr std::uint32_t READY_FOR_KEX = 1;
inline constexpr std::uint32_t DOING_IN_KEX = 2;
inline constexpr std::uint32_t WAITING_FOR_NEWKEYS = 3;
inline constexpr std::uint32_t WAITING_FOR_SERVICE_REQUEST = 4;
inline constexpr std::uint32_t WAITING_FOR_SERVICE_ACCEPT = 5;
inline constexpr std::uint32_t IN_SERVICE = 6;
inline constexpr std::uint32_t DISCONNECTED = 7;
}  // namespace InStates

// The sending half.
namespace OutStates {
inline constexpr std::uint32_t READY_TO_SEND_VERSION = 0;
inline constexpr std::uint32_t VERSION_SENT = 1;
inline constexpr std::uint32_t DOING_OUT_KEX = 2;
inline constexpr std::uint32_t NEWKEYS_SENT = 3;
inline constexpr std::uint32_t IN_SERVICE = 4;
inline constexpr std::uint32_t DISCONNECTED = 5;
}  // namespace OutStates

}  // namespace SSH
