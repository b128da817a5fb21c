/*
 * Maps each method bit to its wire name and back through one table, whose order also fixes the
 * order of every list built from a set of bits.
 */
#include "SSH2/quassh/auth/auth_methods.h"

namespace SSH {

namespace {

struct Method {
  std::uint32_t kind;
  const char* name;
};

// In the order of the FAILURE lists.
const Method kMethods[] = {
    {kAuthNone, "none"},
    {kAuthPublicKey, "publickey"},
    {kAuthGssApiKeyEx, "gssapi-keyex"},
    {kAuthGssApiWithMic, "gssapi-with-mic"},
    {kAuthKeyboardInteractive, "keyboard-interactive"},
    {kAuthPassword, "password"},
};

}  // namespace

std::string AuthMethodName(std::uint32_t kind) {
  for (const Method& m : kMethods)
    if (m.kind == kind) return m.name;
  return "";
}

std::uint32_t ParseAuthMethod(const std::string& name) {
  for (const Method& m : kMethods)
    if (name == m.name) return m.kind;
  return 0;
}

std::string AuthMethodListText(std::uint32_t bits) {
  std::string list;
  for (const Method& m : kMethods) {
    // A bit set is tested by and, so several bits list several names: bits 6 (password and
    // publickey) give "publickey,password".
    if ((bits & m.kind) == 0) continue;
    if (!list.empty()) list += ',';
    list += m.name;
  }
  return list;
}

}  // namespace SSH
