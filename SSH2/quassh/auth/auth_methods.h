#pragma once
// The user-authentication methods (RFC 4252, 4256, 4462) as bits of a method
// set, their names on the wire, and the keyboard-interactive prompt record.

#include <cstdint>
#include <string>

namespace SSH {

// One bit each; a set of methods is their bitwise or.
inline constexpr std::uint32_t kAuthNone = 1;
inline constexpr std::uint32_t kAuthPassword = 2;
inline constexpr std::uint32_t kAuthPublicKey = 4;
inline constexpr std::uint32_t kAuthKeyboardInteractive = 8;
inline constexpr std::uint32_t kAuthGssApiWithMic = 16;
inline constexpr std::uint32_t kAuthGssApiKeyEx = 32;

// The service that every request of ours asks for, and the one a server serves.
inline constexpr char kConnectionService[] = "ssh-connection";

// The wire name of one method bit; "" for any other value.
std::string AuthMethodName(std::uint32_t kind);
// The bit of the method named exactly so (case counts); 0 for any other text.
std::uint32_t ParseAuthMethod(const std::string& name);
// The names of the bits set, comma-separated, always in the order none,
// publickey, gssapi-keyex, gssapi-with-mic, keyboard-interactive, password;
// "" when none is set.
std::string AuthMethodListText(std::uint32_t bits);

// One keyboard-interactive prompt (RFC 4256, 3.2): its text as bytes, and
// whether the answer may be shown as it is typed.
struct KbdiPrompt {
  std::string text;
  bool echo = false;
};

}  // namespace SSH
