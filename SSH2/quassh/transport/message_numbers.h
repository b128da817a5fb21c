#pragma once
// Message numbers of the transport layer (RFC 4253, 12), the ranges of the
// key exchange and user authentication, and the connection layer (RFC 4254, 9).

#include <cryptopp/config_int.h>

namespace SSH {

inline constexpr CryptoPP::byte kMsgDisconnect = 1;
inline constexpr CryptoPP::byte kMsgIgnore = 2;
inline constexpr CryptoPP::byte kMsgUnimplemented = 3;
inline constexpr CryptoPP::byte kMsgDebug = 4;
inline constexpr CryptoPP::byte kMsgServiceRequest = 5;
inline constexpr CryptoPP::byte kMsgServiceAccept = 6;
// kMsgKexInit (20) is in kex_init_packet.h.
inline constexpr CryptoPP::byte kMsgNewKeys = 21;
// The ranges of the key exchange methods and of user authentication.
inline constexpr CryptoPP::byte kMsgKexFirst = 30;
inline constexpr CryptoPP::byte kMsgKexLast = 49;
inline constexpr CryptoPP::byte kMsgUserAuthRequest = 50;
inline constexpr CryptoPP::byte kMsgUserAuthLast = 79;
// Keyboard-interactive responses and GSSAPI tokens (RFC 4256, RFC 4462).
inline constexpr CryptoPP::byte kMsgUserAuthInfoResponse = 61;
// The connection layer (RFC 4254): global requests and their replies, and
// the channel messages.
inline constexpr CryptoPP::byte kMsgGlobalRequest = 80;
inline constexpr CryptoPP::byte kMsgRequestSuccess = 81;
inline constexpr CryptoPP::byte kMsgRequestFailure = 82;
inline constexpr CryptoPP::byte kMsgChannelOpen = 90;
inline constexpr CryptoPP::byte kMsgChannelOpenConfirmation = 91;
inline constexpr CryptoPP::byte kMsgChannelOpenFailure = 92;
inline constexpr CryptoPP::byte kMsgChannelWindowAdjust = 93;
inline constexpr CryptoPP::byte kMsgChannelData = 94;
inline constexpr CryptoPP::byte kMsgChannelExtendedData = 95;
inline constexpr CryptoPP::byte kMsgChannelEof = 96;
inline constexpr CryptoPP::byte kMsgChannelClose = 97;
inline constexpr CryptoPP::byte kMsgChannelRequest = 98;
inline constexpr CryptoPP::byte kMsgChannelSuccess = 99;
inline constexpr CryptoPP::byte kMsgChannelFailure = 100;
// What the packet decoder puts before each received version line.
inline constexpr CryptoPP::byte kMsgVersionLine = 255;

}  // namespace SSH
