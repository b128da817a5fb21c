/*
 * Builds the text of the packet log lines. PacketLogText names a message by its first byte and
 * gives its size, and with data it adds the payload in upper-case hex. HidesData decides when to
 * leave the data out: it reads the message number, and for a user-authentication request the first
 * three strings.
 */
#include "SSH2/quassh/packets/packet_log.h"

#include "SSH2/quassh/bytes_to_hex.h"
#include "SSH2/quassh/line_text.h"
#include "SSH2/quassh/name_tables.h"
#include "SSH2/quassh/ssh_wire.h"
#include "SSH2/quassh/transport/message_numbers.h"

#include <cryptopp/filters.h>

namespace SSH {

namespace {

const char kPasswordMethod[] = "password";

// CopyTo leaves the source as it was.
std::string Copy(const CryptoPP::BufferedTransformation& source) {
  std::string bytes;
  CryptoPP::StringSink sink(bytes);
  source.CopyTo(sink);
  return bytes;
}

}  // namespace

std::string UpperHex(const std::string& bytes) {
  std::string hex;
  BytesToHex(bytes, hex, kUpperHexAlphabet);
  return hex;
}

bool HidesData(const std::string& payload) {
  if (payload.empty()) return false;
  const auto number = static_cast<CryptoPP::byte>(payload[0]);
  if (number == kMsgIgnore || number == kMsgUserAuthInfoResponse) return true;
  if (number != kMsgUserAuthRequest) return false;
  // RFC 4252, 5: user name, service name, method name.
  try {
    CryptoPP::StringStore fields(payload);
    // This skips the message number byte.
    fields.Skip(1);
    std::string user, service, method;
    GetByteString(fields, user);
    GetByteString(fields, service);
    GetByteString(fields, method);
    return method == kPasswordMethod;
  } catch (const CauseToDisconnect&) {
    return true;
  }
}

std::string PacketLogText(const std::string& verb, const CryptoPP::BufferedTransformation& payload,
                          std::uint32_t sequenceNumber, bool withData) {
  CryptoPP::byte number = 0;
  // On an empty payload, number stays 0.
  payload.Peek(number);
  std::string text = verb + MessageName(number) + " (" + ToDecimal(payload.MaxRetrievable()) + " bytes, seq nr " +
                     ToDecimal(sequenceNumber) + ")";
  if (!withData) return text;
  const std::string bytes = Copy(payload);
  return text + (HidesData(bytes) ? "\n(Data not shown)" : "\nData: " + UpperHex(bytes));
}

}  // namespace SSH
