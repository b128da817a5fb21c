// The protocol catalogue and sockets made from its records.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "loopback.h"
#include "win/kernel.h"
#include "win/winsock.h"
#include "winplat/machine.h"

namespace protocols_test {

namespace {

using ws2test::Started;

// Uppercase hex in braces, 8-4-4-4-12 digits, the same form as the expected lines and the profile
// records.
std::string GuidText(const GUID& g) {
  // The formatted text is 38 characters, so 40 leaves room for the terminator.
  char text[40];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return text;
}

// The catalogue's records for the protocols (null: all), as "guid family type protocol
// name" lines, by the two calls a caller makes: size, then records.
std::vector<std::string> List(int* protocols) {
  DWORD length = 0;
  // The null-buffer call must fail with WSAENOBUFS and put the byte count needed in length.
  EXPECT_EQ(WSAEnumProtocolsA(protocols, nullptr, &length), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOBUFS);
  // The size needed has to be a whole number of records.
  EXPECT_EQ(length % sizeof(WSAPROTOCOL_INFOA), 0u);
  // One record more than needed, so the second call has spare room; e.g. a length of two records
  // gives a vector of three, and a length of 0 gives one record of room and a count of 0.
  std::vector<WSAPROTOCOL_INFOA> records(length / sizeof(WSAPROTOCOL_INFOA) + 1);
  DWORD room = static_cast<DWORD>(records.size() * sizeof(WSAPROTOCOL_INFOA));
  const int count = WSAEnumProtocolsA(protocols, records.data(), &room);
  // The count returned must cover exactly the bytes the first call asked for.
  EXPECT_EQ(static_cast<DWORD>(count) * sizeof(WSAPROTOCOL_INFOA), length);
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) {
    const WSAPROTOCOL_INFOA& r = records[static_cast<size_t>(i)];
    out.push_back(GuidText(r.ProviderId) + " " + std::to_string(r.iAddressFamily) + " " +
                  std::to_string(r.iSocketType) + " " + std::to_string(r.iProtocol) + " " + r.szProtocol);
  }
  return out;
}

TEST(Ws2Protocols, CatalogueFromTheProfile) {
  Started started;
  int tcp[] = {IPPROTO_TCP, 0};
  using Lines = std::vector<std::string>;
  // Without a profile value the catalogue holds a single TCP record.
  EXPECT_EQ(List(tcp), Lines{"{5A1C7E20-93D4-4B0F-9E26-7A8C1D3F5B60} 2 1 6 Quarvel TCP/IP"});

  // Records are split at ';' and a space after it is tolerated; the malformed entry is dropped,
  // and the protocol filter keeps both protocol-6 records whatever their family while leaving out
  // the protocol-17 one.
  winplat::SetProfileValue("winsock", "catalogue",
                           "{11111111-2222-3333-4444-555555555555} 2 2 17 Datagrams; "
                           "{E70F1AA0-AB8B-11CF-8CA3-00805F48A192} 2 1 6 Stream one;"
                           "not a record;"
                           "{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE} 23 1 6 Stream six");
  EXPECT_EQ(List(tcp), (Lines{"{E70F1AA0-AB8B-11CF-8CA3-00805F48A192} 2 1 6 Stream one",
                              "{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE} 23 1 6 Stream six"}));
  // Without a filter all three well-formed records come back.
  EXPECT_EQ(List(nullptr).size(), 3u);

  // An empty value gives an empty catalogue, not the default one.
  winplat::SetProfileValue("winsock", "catalogue", "");
  EXPECT_EQ(List(nullptr), Lines{});

  DWORD length = 0;
  // A null length pointer is refused with WSAEFAULT.
  EXPECT_EQ(WSAEnumProtocolsA(tcp, nullptr, nullptr), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
  // After the one cleanup matching Started's startup, the call fails as not initialised.
  WSACleanup();
  EXPECT_EQ(WSAEnumProtocolsA(tcp, nullptr, &length), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
  WSADATA data;
  // Starts sockets again so the rest of the test's lifetime sees them started.
  WSAStartup(MAKEWORD(2, 2), &data);
}

TEST(Ws2Protocols, SocketsFromARecord) {
  Started started;
  int tcp[] = {IPPROTO_TCP, 0};
  WSAPROTOCOL_INFOA record;
  DWORD length = sizeof record;
  // Room for exactly one record; the call returns the record count, 1.
  ASSERT_EQ(WSAEnumProtocolsA(tcp, &record, &length), 1);

  USHORT port;
  SOCKET listener = ws2test::Listener(&port);
  // All three FROM_PROTOCOL_INFO values take family, type and protocol from the record.
  SOCKET s = WSASocketA(FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, &record, 0, WSA_FLAG_OVERLAPPED);
  ASSERT_NE(s, INVALID_SOCKET);
  sockaddr_in to = ws2test::Loopback(port);
  EXPECT_EQ(connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
  SOCKET server = accept(listener, nullptr, nullptr);
  EXPECT_NE(server, INVALID_SOCKET);
  // A one-byte round trip through the accepted socket shows that the socket made from the record
  // works.
  EXPECT_EQ(send(s, "x", 1, 0), 1);
  char c = 0;
  EXPECT_EQ(recv(server, &c, 1, 0), 1);
  EXPECT_EQ(c, 'x');
  closesocket(server);
  closesocket(s);
  closesocket(listener);

  struct Case {
    int family, type, protocol;
    bool withRecord;
    GROUP group;
    DWORD flags;
    int error;
  } cases[] = {
      {AF_INET, SOCK_STREAM, IPPROTO_TCP, false, 0, 0, 0},
      {FROM_PROTOCOL_INFO, SOCK_STREAM, IPPROTO_TCP, false, 0, 0, WSAEINVAL},
      {FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, true, 1, 0, WSAEINVAL},
      {FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, true, 0, 0x80, WSAEINVAL},
      {23, SOCK_STREAM, IPPROTO_TCP, true, 0, 0, WSAEAFNOSUPPORT},
  };
  // A plain AF_INET socket needs no record; FROM_PROTOCOL_INFO without one, a nonzero group or
  // flags 0x80 give WSAEINVAL; an explicit family 23 beside a record is still checked and refused.
  for (const Case& k : cases) {
    SOCKET made = WSASocketA(k.family, k.type, k.protocol, k.withRecord ? &record : nullptr, k.group, k.flags);
    if (k.error == 0) {
      EXPECT_NE(made, INVALID_SOCKET);
      closesocket(made);
    } else {
      EXPECT_EQ(made, INVALID_SOCKET);
      // Family, group and flags identify the failing case.
      EXPECT_EQ(WSAGetLastError(), k.error) << k.family << " " << k.group << " " << k.flags;
    }
  }
}

}  // namespace

}  // namespace protocols_test
