#pragma once
// SocketAddress: a network endpoint of the engine, an IPv4 address or a DNS name,
// always with a port, and its conversions to and from the Winsock forms and text.
// The port is never part of a text form.

#include <cryptopp/config_int.h>

#include <cstdint>
#include <string>

#include "VoRarEzu/containers/datavect.h"
#include "win/winsock.h"

namespace SSH {

class SocketAddress {
 public:
  enum : std::int32_t { NONE = 0, IP4 = 1, IP6 = 2, DNSNAME = 3 };

  // NONE, IP4, IP6, DNSNAME; any other value is a kind not recognized.
  std::int32_t m_kind = NONE;
  // IP4: the 4 address bytes in network order; DNSNAME: the name's bytes, without a
  // terminator. Not read for other kinds, and never checked to hold 4 bytes for IP4.
  datavect<CryptoPP::byte> m_data;
  // 0 to 65535, in host order.
  std::int32_t m_port = 0;

  // IP4 from the address as it stands, the port from network order.
  SocketAddress& SetFromSockAddr(const sockaddr_in& address);
  // IP4 from an address in host order.
  SocketAddress& SetIp4(std::uint32_t address, std::int32_t port);
  // A dotted IPv4 address (as inet_addr reads it) becomes IP4; any other text, even an
  // empty one and "255.255.255.255", a DNSNAME of its bytes up to the first zero.
  SocketAddress& SetFromText(const char* text, std::int32_t port);
  // The same over all the bytes: one with a zero inside is a DNSNAME of every byte.
  SocketAddress& SetFromText(const std::string& text, std::int32_t port);

  // The address in host order; 0xFFFFFFFF unless IP4 with 4 bytes.
  std::uint32_t GetIp4() const;
  // AF_INET, the port and GetIp4 in network order, eight zero bytes.
  sockaddr_in ToSockAddr() const;
  // Dotted decimal; "(invalid IP4 data size N)" for IP4 of another length, "(not an
  // IP4 address)" for the other kinds.
  std::string Ip4Text() const;
  // The name; "(not a DNS name)" for the other kinds.
  std::string DnsNameText() const;
  // "(no address)", Ip4Text, "(IP6 address)", DnsNameText, or "(unrecognized address
  // type)" by kind.
  std::string ToText() const;

 private:
  // The data's length; 0 after a failed allocation.
  std::uint32_t DataSize() const;
  void SetData(std::int32_t kind, const void* bytes, std::uint32_t length, std::int32_t port);
};

}  // namespace SSH
