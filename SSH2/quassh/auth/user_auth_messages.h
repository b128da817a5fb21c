#pragma once
// Message numbers of user authentication (RFC 4252, 6; RFC 4256, 5; RFC
// 4462, 3.9). The request (50) and message 61 are in message_numbers.h.
//
// Message 60 means what the method in progress says: a password change
// request, a public key that may sign, keyboard-interactive prompts or the
// chosen GSSAPI mechanism; message 61 a keyboard-interactive response or a
// GSSAPI token.

#include "SSH2/quassh/transport/message_numbers.h"

namespace SSH {

inline constexpr CryptoPP::byte kMsgUserAuthFailure = 51;
inline constexpr CryptoPP::byte kMsgUserAuthSuccess = 52;
inline constexpr CryptoPP::byte kMsgUserAuthBanner = 53;
inline constexpr CryptoPP::byte kMsgUserAuthMethodReply = 60;
inline constexpr CryptoPP::byte kMsgUserAuthGssApiExchangeComplete = 63;
inline constexpr CryptoPP::byte kMsgUserAuthGssApiError = 64;
inline constexpr CryptoPP::byte kMsgUserAuthGssApiErrTok = 65;
inline constexpr CryptoPP::byte kMsgUserAuthGssApiMic = 66;

}  // namespace SSH
