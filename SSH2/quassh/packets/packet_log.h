#pragma once
// The log lines of sent and received packets.

#include <cryptopp/cryptlib.h>

#include <cstdint>
#include <string>

namespace SSH {

// verb + the message's name + " (" + size + " bytes, seq nr " + sequence
// number + ")", for the payload the source can deliver (not consumed). With
// data, "\nData: " and the payload in upper-case hex follow, or
// "\n(Data not shown)" when HidesData says so.
std::string PacketLogText(const std::string& verb, const CryptoPP::BufferedTransformation& payload,
                          std::uint32_t sequenceNumber, bool withData);

// Whether the payload may carry a secret or nothing worth showing: an IGNORE,
// a keyboard-interactive response or GSSAPI token (61), and a user
// authentication request (50) for "password" or one whose user name, service
// and method cannot be read.
bool HidesData(const std::string& payload);

// The bytes in upper-case hex, two digits each, no separators.
std::string UpperHex(const std::string& bytes);

}  // namespace SSH
