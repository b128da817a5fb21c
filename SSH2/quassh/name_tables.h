#pragma once
// Names of SSH message numbers, disconnect reasons and channel-open failures,
// for logs. An unknown value gives its decimal form + " (unrecognized)".

#include <cstdint>
#include <string>

namespace SSH {

std::string MessageName(std::uint8_t number);
std::string DisconnectReasonName(std::uint32_t code);    // RFC 4253, 11.1
std::string ChannelOpenFailureName(std::uint32_t code);  // RFC 4254, 5.1

}  // namespace SSH
