/*
 * Stores an address as a kind, a port in host order and raw bytes. IP4 addresses keep their 4
 * bytes in network order, and DNS names keep their text bytes. Every setter goes through SetData,
 * and the readers convert back to host order or to text.
 */
#include "SSH2/quassh/net/socket_address.h"

#include <cstring>

namespace SSH {

// While m_data.af_ is set, the data counts as empty, so GetIp4 and the text readers see size 0.
std::uint32_t SocketAddress::DataSize() const { return m_data.af_ ? 0 : m_data.Size(); }

void SocketAddress::SetData(std::int32_t kind, const void* bytes, std::uint32_t length, std::int32_t port) {
  m_kind = kind;
  m_port = port;
  m_data.Resize(0);  // also forgets an earlier allocation failure
  m_data.Assign(static_cast<const CryptoPP::byte*>(bytes), length);
}

SocketAddress& SocketAddress::SetFromSockAddr(const sockaddr_in& address) {
  // sin_addr is copied as it lies, already in network order; only the port is converted to host
  // order.
  SetData(IP4, &address.sin_addr, 4, ntohs(address.sin_port));
  return *this;
}

SocketAddress& SocketAddress::SetIp4(std::uint32_t address, std::int32_t port) {
  const ULONG network = htonl(address);
  SetData(IP4, &network, 4, port);
  return *this;
}

SocketAddress& SocketAddress::SetFromText(const char* text, std::int32_t port) {
  const char* t = text ? text : "";
  const ULONG address = inet_addr(t);
  if (address != INADDR_NONE) return SetIp4(ntohl(address), port);
  SetData(DNSNAME, t, static_cast<std::uint32_t>(std::strlen(t)), port);
  return *this;
}

SocketAddress& SocketAddress::SetFromText(const std::string& text, std::int32_t port) {
  // Every byte counts: a text with a zero byte inside is no address, and its name keeps
  // the zero (a host-name check refuses it later instead of a shorter name being used).
  if (text.find('\0') == std::string::npos) return SetFromText(text.c_str(), port);
  SetData(DNSNAME, text.data(), static_cast<std::uint32_t>(text.size()), port);
  return *this;
}

std::uint32_t SocketAddress::GetIp4() const {
  // 0xFFFFFFFF is the answer for a non-IP4 address or for data that is not 4 bytes long.
  if (m_kind != IP4 || DataSize() != 4) return 0xFFFFFFFFu;
  ULONG network;
  std::memcpy(&network, m_data.Data(), 4);
  return ntohl(network);
}

sockaddr_in SocketAddress::ToSockAddr() const {
  sockaddr_in address;
  std::memset(&address, 0, sizeof address);
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<USHORT>(m_port));
  address.sin_addr.s_addr = htonl(GetIp4());
  return address;
}

std::string SocketAddress::Ip4Text() const {
  if (m_kind != IP4) return "(not an IP4 address)";
  if (DataSize() != 4) return "(invalid IP4 data size " + std::to_string(DataSize()) + ")";
  in_addr address;
  std::memcpy(&address.s_addr, m_data.Data(), 4);
  return inet_ntoa(address);
}

std::string SocketAddress::DnsNameText() const {
  if (m_kind != DNSNAME) return "(not a DNS name)";
  const std::uint32_t n = DataSize();
  return n ? std::string(reinterpret_cast<const char*>(m_data.Data()), n) : std::string();
}

std::string SocketAddress::ToText() const {
  switch (m_kind) {
    case NONE:
      return "(no address)";
    case IP4:
      return Ip4Text();
    case IP6:
      return "(IP6 address)";
    case DNSNAME:
      return DnsNameText();
    default:
      return "(unrecognized address type)";
  }
}

}  // namespace SSH
