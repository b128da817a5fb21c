/*
 * Turns SSH protocol numbers into readable names for logs. Fixed arrays name contiguous code
 * ranges, and FromTable maps a code to an index by subtracting the range's first code. Anything
 * outside a table gives its decimal value plus " (unrecognized)". MessageName first picks the
 * table by range, and it names the key-exchange and user-auth method-specific ranges by number
 * only.
 */
#include "SSH2/quassh/name_tables.h"
#include "SSH2/quassh/line_text.h"

namespace SSH {

namespace {

std::string Unrecognized(std::uint64_t value) { return ToDecimal(value) + " (unrecognized)"; }

// Looks up code in a table of names for the codes first..first+count-1.
template <std::size_t N>
std::string FromTable(const char* const (&names)[N], std::uint32_t first, std::uint32_t code) {
  // code >= first is tested before the unsigned subtraction, so it cannot wrap. For example,
  // disconnect code 15 becomes index 14, ILLEGAL_USER_NAME, while 16 is past the array and is
  // reported as unrecognized.
  if (code >= first && code - first < N) return names[code - first];
  return Unrecognized(code);
}

// Each array's order must match consecutive codes starting at the first value its caller passes to
// FromTable.
const char* const kTransportNames[] = {"SSH_MSG_DISCONNECT", "SSH_MSG_IGNORE",          "SSH_MSG_UNIMPLEMENTED",
                                       "SSH_MSG_DEBUG",      "SSH_MSG_SERVICE_REQUEST", "SSH_MSG_SERVICE_ACCEPT"};
const char* const kKexInitNames[] = {"SSH_MSG_KEXINIT", "SSH_MSG_NEWKEYS"};
const char* const kUserAuthNames[] = {"SSH_MSG_USERAUTH_REQUEST", "SSH_MSG_USERAUTH_FAILURE",
                                      "SSH_MSG_USERAUTH_SUCCESS", "SSH_MSG_USERAUTH_BANNER"};
const char* const kGlobalNames[] = {"SSH_MSG_GLOBAL_REQUEST", "SSH_MSG_REQUEST_SUCCESS", "SSH_MSG_REQUEST_FAILURE"};
const char* const kChannelNames[] = {"SSH_MSG_CHANNEL_OPEN",         "SSH_MSG_CHANNEL_OPEN_CONFIRMATION",
                                     "SSH_MSG_CHANNEL_OPEN_FAILURE", "SSH_MSG_CHANNEL_WINDOW_ADJUST",
                                     "SSH_MSG_CHANNEL_DATA",         "SSH_MSG_CHANNEL_EXTENDED_DATA",
                                     "SSH_MSG_CHANNEL_EOF",          "SSH_MSG_CHANNEL_CLOSE",
                                     "SSH_MSG_CHANNEL_REQUEST",      "SSH_MSG_CHANNEL_SUCCESS",
                                     "SSH_MSG_CHANNEL_FAILURE"};

const char* const kDisconnectNames[] = {"SSH_DISCONNECT_HOST_NOT_ALLOWED_TO_CONNECT",
                                        "SSH_DISCONNECT_PROTOCOL_ERROR",
                                        "SSH_DISCONNECT_KEY_EXCHANGE_FAILED",
                                        "SSH_DISCONNECT_RESERVED",
                                        "SSH_DISCONNECT_MAC_ERROR",
                                        "SSH_DISCONNECT_COMPRESSION_ERROR",
                                        "SSH_DISCONNECT_SERVICE_NOT_AVAILABLE",
                                        "SSH_DISCONNECT_PROTOCOL_VERSION_NOT_SUPPORTED",
                                        "SSH_DISCONNECT_HOST_KEY_NOT_VERIFIABLE",
                                        "SSH_DISCONNECT_CONNECTION_LOST",
                                        "SSH_DISCONNECT_BY_APPLICATION",
                                        "SSH_DISCONNECT_TOO_MANY_CONNECTIONS",
                                        "SSH_DISCONNECT_AUTH_CANCELLED_BY_USER",
                                        "SSH_DISCONNECT_NO_MORE_AUTH_METHODS_AVAILABLE",
                                        "SSH_DISCONNECT_ILLEGAL_USER_NAME"};

const char* const kOpenFailureNames[] = {"SSH_OPEN_ADMINISTRATIVELY_PROHIBITED", "SSH_OPEN_CONNECT_FAILED",
                                         "SSH_OPEN_UNKNOWN_CHANNEL_TYPE", "SSH_OPEN_RESOURCE_SHORTAGE"};

}  // namespace

std::string MessageName(std::uint8_t number) {
  // Gaps between the ranges, such as 7–19, 22–29, 54–59, 83–89 and anything above 100, fall
  // through to unrecognized.
  if (number >= 1 && number <= 6) return FromTable(kTransportNames, 1, number);
  if (number == 20 || number == 21) return FromTable(kKexInitNames, 20, number);
  // Codes 30–49 depend on the key-exchange method, so they get a generic name: 31 gives
  // "SSH_MSG_KEX_31".
  if (number >= 30 && number <= 49) return "SSH_MSG_KEX_" + ToDecimal(number);
  if (number >= 50 && number <= 53) return FromTable(kUserAuthNames, 50, number);
  if (number >= 60 && number <= 79) return "SSH_MSG_USERAUTH_" + ToDecimal(number);
  if (number >= 80 && number <= 82) return FromTable(kGlobalNames, 80, number);
  // The channel range has eleven names: 90 is CHANNEL_OPEN and 100 is index 10, CHANNEL_FAILURE.
  if (number >= 90 && number <= 100) return FromTable(kChannelNames, 90, number);
  return Unrecognized(number);
}

// Both tables start at code 1, so code 0 is reported as unrecognized.
std::string DisconnectReasonName(std::uint32_t code) { return FromTable(kDisconnectNames, 1, code); }

std::string ChannelOpenFailureName(std::uint32_t code) { return FromTable(kOpenFailureNames, 1, code); }

}  // namespace SSH
