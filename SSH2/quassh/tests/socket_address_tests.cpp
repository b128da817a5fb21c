// SocketAddress conversions and accepting connections from a listening socket.
#include "SSH2/quassh/net/listening_socket.h"
#include "SSH2/quassh/net/socket_address.h"
#include "VoRarEzu/exceptions.h"
#include "platform/ws2/tests/loopback.h"
#include "testing/hex.h"
#include "testing/thrown.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace socket_address_tests {

namespace {

using SSH::SocketAddress;

// Exercises SocketAddress through its text, sockaddr_in and IPv4-integer conversions, then drives
// ListeningSocket from Listen through GetWaitObjects to AcceptConnection over the loopback
// interface. A SocketAddress is checked through its kind tag, its byte buffer and its port.
// DataHex renders that buffer as lower-case hex, or an empty string when the buffer is empty, so
// expectations can compare raw bytes. The accept tests keep a ws2test::Started object for their
// whole body. They bind port 0, and LocalAddress reports the port that was actually bound.
std::string DataHex(const SocketAddress& a) {
  return a.m_data.Size() ? qtest::Hex(a.m_data.Data(), a.m_data.Size()) : "";
}

TEST(SocketAddress, FromText) {
  // One input text, with the kind, the hex of the stored bytes and the ToText rendering it must
  // give; "127.1" shows that the short dotted form is accepted and stored as four bytes.
  struct Case {
    const char* text;
    std::int32_t kind;
    const char* dataHex;
    const char* shown;
  } cases[] = {
      {"10.1.2.3", SocketAddress::IP4, "0a010203", "10.1.2.3"},
      {"127.1", SocketAddress::IP4, "7f000001", "127.0.0.1"},
      // inet_addr cannot tell this address from its failure: a DNS name of 15 bytes.
      {"255.255.255.255", SocketAddress::DNSNAME, "3235352e3235352e3235352e323535", "255.255.255.255"},
      {"host.example", SocketAddress::DNSNAME, "686f73742e6578616d706c65", "host.example"},
      {"not a name!", SocketAddress::DNSNAME, "6e6f742061206e616d6521", "not a name!"},
      {"", SocketAddress::DNSNAME, "", ""},
  };
  for (const Case& c : cases) {
    // Form 0 calls the const char* overload and form 1 the std::string one; both must return the
    // object itself, which lets the accept tests below pass SetFromText's result straight into
    // Listen.
    for (int form = 0; form < 2; ++form) {
      SocketAddress a;
      SocketAddress& same = form ? a.SetFromText(std::string(c.text), 2222) : a.SetFromText(c.text, 2222);
      EXPECT_EQ(&same, &a);
      EXPECT_EQ(a.m_kind, c.kind) << c.text;
      EXPECT_EQ(DataHex(a), c.dataHex) << c.text;
      EXPECT_EQ(a.m_port, 2222);
      EXPECT_EQ(a.ToText(), c.shown) << c.text;
    }
  }
}

TEST(SocketAddress, ByteStringsKeepEveryByte) {
  SocketAddress a;
  // The std::string overload keeps all 14 bytes, including the embedded zero, so the text is no
  // dotted quad and is stored whole as a DNS name.
  a.SetFromText(std::string("10.0.0.1\0.evil", 14), 22);
  EXPECT_EQ(a.m_kind, SocketAddress::DNSNAME);
  EXPECT_EQ(DataHex(a),
            "31302e302e302e3100"
            "2e6576696c");
  a.SetFromText("10.0.0.1\0.evil", 22);  // a C text ends at its zero
  EXPECT_EQ(a.m_kind, SocketAddress::IP4);
}

TEST(SocketAddress, SockAddrBothWays) {
  sockaddr_in in;
  // Zeroing the whole struct first makes its padding match what ToSockAddr produces, so the two
  // can be compared byte for byte.
  std::memset(&in, 0, sizeof in);
  in.sin_family = AF_INET;
  in.sin_port = htons(8080);
  in.sin_addr.s_addr = inet_addr("10.1.2.3");
  SocketAddress a;
  a.SetFromSockAddr(in);
  EXPECT_EQ(a.m_kind, SocketAddress::IP4);
  EXPECT_EQ(DataHex(a), "0a010203");
  EXPECT_EQ(a.m_port, 8080);
  EXPECT_EQ(a.GetIp4(), 0x0A010203u);
  const sockaddr_in back = a.ToSockAddr();
  EXPECT_EQ(qtest::Hex(&back, sizeof back), qtest::Hex(&in, sizeof in));
  // Expected bytes are family 2 in the host's little-endian order (0200), port 8080 as 1f90 in
  // network order, the address 0a010203, then eight zero padding bytes.
  EXPECT_EQ(qtest::Hex(&back, sizeof back), "02001f900a0102030000000000000000");

  SocketAddress b;
  // SetIp4 takes the address as a host-order integer, 0x7F000001, and stores it most significant
  // byte first.
  b.SetIp4(0x7F000001u, 22);
  EXPECT_EQ(DataHex(b), "7f000001");
  EXPECT_EQ(b.ToText(), "127.0.0.1");

  // A copy has bytes of its own.
  SocketAddress c = b;
  c.m_data[0] = 10;
  EXPECT_EQ(b.ToText(), "127.0.0.1");
  EXPECT_EQ(c.ToText(), "10.0.0.1");
}

TEST(SocketAddress, TextsOfEveryKind) {
  struct Case {
    std::int32_t kind;
    const char* dataHex;
    const char* text;
    const char* ip4;
    const char* dns;
    std::uint32_t ip4Value;
  } cases[] = {
      {SocketAddress::NONE, "", "(no address)", "(not an IP4 address)", "(not a DNS name)", 0xFFFFFFFFu},
      {SocketAddress::IP4, "c0a80001", "192.168.0.1", "192.168.0.1", "(not a DNS name)", 0xC0A80001u},
      {SocketAddress::IP4, "0a0102", "(invalid IP4 data size 3)", "(invalid IP4 data size 3)", "(not a DNS name)",
       0xFFFFFFFFu},
      {SocketAddress::IP4, "", "(invalid IP4 data size 0)", "(invalid IP4 data size 0)", "(not a DNS name)",
       0xFFFFFFFFu},
      {SocketAddress::IP6, "00000000000000000000000000000001", "(IP6 address)", "(not an IP4 address)",
       "(not a DNS name)", 0xFFFFFFFFu},
      {SocketAddress::DNSNAME, "0a010203", "\n\x01\x02\x03", "(not an IP4 address)", "\n\x01\x02\x03", 0xFFFFFFFFu},
      {7, "0a010203", "(unrecognized address type)", "(not an IP4 address)", "(not a DNS name)", 0xFFFFFFFFu},
      {-1, "", "(unrecognized address type)", "(not an IP4 address)", "(not a DNS name)", 0xFFFFFFFFu},
  };
  for (const Case& c : cases) {
    SocketAddress a;
    // Fields are set directly so the rows can hold states such as a three-byte or empty IP4
    // buffer, an IP6 buffer or the unknown kinds 7 and -1; a DNS name's bytes come back as text
    // unchanged, control bytes included.
    a.m_kind = c.kind;
    const std::string bytes = qtest::Unhex(c.dataHex);
    // An empty hex text unhexes to zero bytes, which gives an empty buffer.
    a.m_data.Assign(reinterpret_cast<const CryptoPP::byte*>(bytes.data()), static_cast<std::uint32_t>(bytes.size()));
    a.m_port = 443;
    EXPECT_EQ(a.ToText(), c.text) << c.kind << " " << c.dataHex;
    EXPECT_EQ(a.Ip4Text(), c.ip4) << c.kind;
    EXPECT_EQ(a.DnsNameText(), c.dns) << c.kind;
    EXPECT_EQ(a.GetIp4(), c.ip4Value) << c.kind << " " << c.dataHex;
    // Any kind gives a sockaddr_in; one that is no IPv4 address gives 255.255.255.255.
    const sockaddr_in in = a.ToSockAddr();
    EXPECT_EQ(in.sin_family, AF_INET);
    EXPECT_EQ(ntohs(in.sin_port), 443);
    EXPECT_EQ(ntohl(in.sin_addr.s_addr), c.ip4Value);
  }
}

TEST(AcceptConnection, TakesAPendingConnection) {
  ws2test::Started started;
  SSH::ListeningSocket listener;
  SocketAddress local;
  // Port 0 lets the system choose a free port, which LocalAddress then reports as non-zero.
  listener.Listen(local.SetFromText("127.0.0.1", 0));
  const SocketAddress bound = listener.LocalAddress();
  EXPECT_EQ(bound.ToText(), "127.0.0.1");
  ASSERT_NE(bound.m_port, 0);

  CryptoPP::WaitObjectContainer container;
  // The container is filled once, before the client connects; the same wait first times out, then
  // turns ready once a connection is pending, and LastReady names the accept wait object.
  listener.GetWaitObjects(container, CryptoPP::CallStack("test", nullptr));
  EXPECT_FALSE(container.Wait(20));  // nothing pending yet

  CryptoPP::Socket client;
  client.Create();
  client.Connect("127.0.0.1", static_cast<unsigned int>(bound.m_port));
  EXPECT_TRUE(container.Wait(5000));
  EXPECT_EQ(container.LastReady()->label, "ListeningSocket::GetWaitObjects() - accept");

  CryptoPP::Socket target;
  target.Create();  // owned before: closed by the accept
  SocketAddress peer;
  // AcceptConnection hands the accepted socket to target, which then owns it, and returns the peer
  // it filled in.
  SocketAddress& result = listener.AcceptConnection(target, peer);
  EXPECT_EQ(&result, &peer);
  EXPECT_TRUE(target.GetOwnership());
  EXPECT_EQ(peer.ToText(), "127.0.0.1");
  sockaddr_in clientEnd;
  int length = sizeof clientEnd;
  // The client's locally bound port must equal the port AcceptConnection reported for the peer.
  client.GetSockName(reinterpret_cast<sockaddr*>(&clientEnd), &length);
  EXPECT_EQ(peer.m_port, ntohs(clientEnd.sin_port));
  const CryptoPP::byte b = 'k';
  EXPECT_EQ(client.Send(&b, 1), 1u);
  CryptoPP::byte in = 0;
  EXPECT_EQ(target.Receive(&in, 1), 1u);
  EXPECT_EQ(in, 'k');
}

TEST(AcceptConnection, NothingPendingAndOtherFailures) {
  ws2test::Started started;
  SSH::ListeningSocket listener;
  SocketAddress local;
  listener.Listen(local.SetFromText("127.0.0.1", 0));
  CryptoPP::Socket target;
  SocketAddress peer;
  try {
    // With no client connecting, the accept fails at once with error 10035, the non-blocking error
    // whose message is checked; afterwards target holds no socket and peer is still NONE.
    listener.AcceptConnection(target, peer);
    ADD_FAILURE() << "accepted nothing";
  } catch (const SystemError& e) {
    EXPECT_EQ(e.ErrorCode(), 10035u);
    EXPECT_STREQ(e.what(),
                 "accept() failed: Windows error 10035: A non-blocking socket operation could not be completed "
                 "immediately.");
  }
  EXPECT_EQ(target.GetSocket(), INVALID_SOCKET);
  EXPECT_EQ(peer.m_kind, SocketAddress::NONE);

  // Closing the listener's own socket makes the next accept fail inside CryptoPP::Socket, which
  // throws its own Err type naming the operation rather than SystemError.
  listener.GetSocket().CloseSocket();
  try {
    listener.AcceptConnection(target, peer);
    ADD_FAILURE() << "accepted on a closed socket";
  } catch (const CryptoPP::Socket::Err& e) {
    EXPECT_EQ(e.GetOperation(), "accept");
    EXPECT_EQ(e.GetErrorCode(), WSAENOTSOCK);
  }

  SSH::ListeningSocket named;
  SocketAddress name;
  // Listen refuses an address of kind DNS name, even "localhost", with InvalidArgument.
  EXPECT_EQ(qtest::Thrown<CryptoPP::InvalidArgument>([&] { named.Listen(name.SetFromText("localhost", 0)); }),
            "ListeningSocket: the local address must be an IP4 address");
}

}  // namespace

}  // namespace socket_address_tests
