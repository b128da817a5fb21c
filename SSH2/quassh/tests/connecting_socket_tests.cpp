// ConnectingSocket without a proxy: lookups, connects, misuse, wait objects, the
// phase time limit and the socket factory's choice.
#include "SSH2/quassh/net/socket_factory.h"
#include "connect_support.h"
#include "platform/ws2/tests/loopback.h"
#include "testing/thrown.h"
#include "win/kernel.h"
#include "winplat/clock.h"
#include "winplat/faults.h"
#include "winplat/machine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace connecting_socket_tests {

namespace {

using connecttest::Address;
using connecttest::Drive;
using connecttest::Outcome;
using SSH::ConnectingSocket;
using SSH::SocketAddress;
using ws2test::Started;

// Each call replaces the whole hosts file under the winplat root, so one case's entries never mix
// with an earlier case's. Binary mode keeps the "\r\n" line ends exactly as given.
void WriteHosts(const std::string& text) {
  std::ofstream(winplat::RootFile("drive_c/WINDOWS/system32/drivers/etc/hosts"), std::ios::binary) << text;
}

// A listener on a given loopback address.
SOCKET ListenOn(const char* address, USHORT* port) {
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  // Port 0 lets the system pick a free port. Only the address is replaced, so the port is known
  // only after bind and is read back into *port once listen has run.
  sockaddr_in a = ws2test::Loopback(0);
  a.sin_addr.s_addr = inet_addr(address);
  // A failed bind or listen is recorded as a test failure, but the socket is still returned to the
  // caller.
  EXPECT_EQ(bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  EXPECT_EQ(listen(s, SOMAXCONN), 0);
  *port = ws2test::PortOf(s);
  return s;
}

// A DNSNAME of exactly these bytes.
SocketAddress RawName(const std::string& bytes, int port) {
  // The fields are filled directly so that every byte of the name, including an embedded zero,
  // reaches StartConnect unchanged.
  SocketAddress a;
  a.m_kind = SocketAddress::DNSNAME;
  a.m_data.Assign(reinterpret_cast<const CryptoPP::byte*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
  a.m_port = port;
  return a;
}

// Each wait object's labels from the innermost out, up to the test's own.
std::vector<std::string> Labels(ConnectingSocket& c, bool inputNotWanted = false) {
  // The call stack is rooted at "test", so each entry's chain ends with that frame. Cutting at the
  // last "\ntest" leaves only the frames added by the object.
  CryptoPP::WaitObjectContainer container;
  c.GetWaitObjects(container, inputNotWanted, CryptoPP::CallStack("test", nullptr));
  std::vector<std::string> out;
  for (const auto& e : container.Entries()) {
    // When a chain has no "\ntest", rfind gives npos and substr keeps the whole chain.
    std::string chain = e.chain.substr(0, e.chain.rfind("\ntest"));
    // The loop repeats until no newline is left, turning the chain "A\nB" into "A < B", innermost
    // label first.
    for (size_t at; (at = chain.find('\n')) != std::string::npos;) chain.replace(at, 1, " < ");
    out.push_back(chain);
  }
  return out;
}

// A numeric target goes straight to the connect, so the object is never seen in CS_RESOLVING.
TEST(ConnectingSocket, DirectToAnAddressMakesNoLookup) {
  Started started;
  USHORT port;
  SOCKET listener = ws2test::Listener(&port);
  ConnectingSocket c;
  c.SetTarget(Address("127.0.0.1", port));
  c.StartConnect();
  // The check relies on the states being ordered, so that any state from CS_CONNECTING onward
  // passes.
  EXPECT_GE(c.GetState(), ConnectingSocket::CS_CONNECTING);  // never resolving
  ASSERT_TRUE(Drive(c));
  EXPECT_EQ(Outcome(c), "state 7");
  EXPECT_TRUE(c.IsConnected());
  // Once connected, the only wait object is the socket source's receive, nested inside the
  // connection source. With inputNotWanted set and nothing queued to send, nothing is registered
  // at all.
  EXPECT_EQ(Labels(c), (std::vector<std::string>{"SocketSource::GetWaitObjects() - receive < "
                                                 "ConnectingSocket::GetWaitObjects() - connection source"}));
  EXPECT_TRUE(Labels(c, true).empty());  // nothing to send, no input wanted

  // The connection is accepted only after the client is connected. The five bytes sent then travel
  // through Drive and a pump of at most 5 bytes with a 5000 ms limit, and come out as the object's
  // leftover input.
  SOCKET server = accept(listener, nullptr, nullptr);
  ASSERT_NE(server, INVALID_SOCKET);
  EXPECT_EQ(send(server, "hello", 5, 0), 5);
  ASSERT_TRUE(Drive(c));
  c.GetSource().GeneralPump(5, 5000);
  EXPECT_EQ(connecttest::Leftover(c), "hello");
  closesocket(server);
  closesocket(listener);
}

TEST(ConnectingSocket, NamesFromTheHostsFile) {
  Started started;
  USHORT port;
  SOCKET listener = ListenOn("127.0.0.2", &port);
  struct Case {
    const char* hosts;
    const char* expected;
  } cases[] = {
      // Two addresses: the first is used.
      {"127.0.0.2 twohomes\r\n127.0.0.1 twohomes\r\n", "state 7"},
      {"127.0.0.1 twohomes\r\n127.0.0.2 twohomes\r\n", "refused"},
      {"127.0.0.1 elsewhere\r\n",
       "Resolving connect-to address | 11001 | Error resolving connect-to address: gethostbyname() failed: Windows "
       "error 11001: No such host is known."},
  };
  // Each case writes its own hosts file and uses a new object, so one case's lookup cannot affect
  // the next.
  for (const Case& k : cases) {
    WriteHosts(k.hosts);
    ConnectingSocket c;
    c.SetTarget(Address("twohomes", port));
    // With a name as target, StartConnect returns false while the lookup runs. The only wait
    // objects are then the lookup and the phase time-out.
    EXPECT_FALSE(c.StartConnect());
    EXPECT_EQ(c.GetState(), ConnectingSocket::CS_RESOLVING);
    EXPECT_EQ(Labels(c), (std::vector<std::string>{"ConnectingSocket::GetWaitObjects() - resolving",
                                                   "ConnectingSocket::GetWaitObjects() - time-out"}));
    ASSERT_TRUE(Drive(c));
    std::string outcome = Outcome(c);
    // A refusal's text depends on where it surfaces (see ARefusedConnect), so the error code alone
    // decides the "refused" outcome.
    if (c.GetErrorCode() == WSAECONNREFUSED) outcome = "refused";
    EXPECT_EQ(outcome, k.expected) << k.hosts;
  }
  closesocket(listener);
}

TEST(ConnectingSocket, ARefusedConnect) {
  Started started;
  ConnectingSocket c;
  // Drive is expected to return true here even though the attempt ends in a refusal rather than a
  // connection.
  c.SetTarget(Address("127.0.0.1", ws2test::ClosedPort()));
  ASSERT_TRUE(Drive(c));
  // The refusal comes with the connect event, or on this host from connect itself.
  const std::string text = "No connection could be made because the target machine actively refused it.";
  const std::string outcome = Outcome(c);
  EXPECT_TRUE(outcome == "Connect() | 10061 | Connect() failed: Windows error 10061: " + text ||
              outcome == "connect | 10061 | connect failed: Windows error 10061: " + text)
      << outcome;
}

// The descriptors open in this process.
std::size_t OpenDescriptors() {
  // This counts the entries under /proc/self/fd that still exist when checked, so it depends on
  // the process running where that directory is present.
  std::size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) count += entry.exists() ? 1 : 0;
  return count;
}

// Once connected, by address or by name, the object holds its socket alone: the
// lookup's event and the connect's are closed (a lookup's thread may take a moment
// to let go of its own).
TEST(ConnectingSocket, AConnectionHoldsOneDescriptor) {
  Started started;
  USHORT port;
  SOCKET listener = ws2test::Listener(&port);
  WriteHosts("127.0.0.1 named\r\n");
  for (const char* host : {"127.0.0.1", "named"}) {
    SCOPED_TRACE(host);
    // The baseline is taken for each host separately, so the single extra descriptor expected
    // afterwards is this object's socket.
    const std::size_t before = OpenDescriptors();
    ConnectingSocket c;
    c.SetTarget(Address(host, port));
    ASSERT_TRUE(Drive(c));
    ASSERT_TRUE(c.IsConnected()) << Outcome(c);
    // The count is polled every 10 ms for up to 20 seconds to give a lookup thread time to close
    // its own handle. After that, exactly one descriptor more than the baseline is required.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (OpenDescriptors() > before + 1 && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(OpenDescriptors(), before + 1);
  }
  closesocket(listener);
}

TEST(ConnectingSocket, Misuse) {
  Started started;
  // This is the outcome of any second StartConnect on the same object. It replaces whatever
  // outcome the first call left.
  const std::string once =
      "StartConnect() | 2147500037 | StartConnect() cannot be called more than once on the same object";
  SocketAddress none, ip6;
  ip6.m_kind = SocketAddress::IP6;
  struct Case {
    const char* what;
    SocketAddress target;
    SocketAddress proxy;
    std::string expected;
  } cases[] = {
      {"no target", none, none,
       "StartConnect() | 2147942487 | StartConnect() - target address type must be IP4 or DNSNAME"},
      {"IP6 target", ip6, none,
       "StartConnect() | 2147942487 | StartConnect() - target address type must be IP4 or DNSNAME"},
      {"IP6 proxy", Address("10.0.0.1", 22), ip6,
       "StartConnect() | 2147942487 | StartConnect() - proxy address type must be IP4, DNSNAME, or NONE"},
      {"CR LF in the target", Address("host\r\nX-Injected: 1", 22), none,
       "StartConnect() | 2147942487 | StartConnect() - invalid DNS name"},
      {"a zero in the target", RawName(std::string("good\0bad", 8), 22), none,
       "StartConnect() | 2147942487 | StartConnect() - invalid DNS name"},
      {"a long name", Address(std::string(254, 'a'), 22), Address("10.0.0.1", 1080),
       "StartConnect() | 2147942487 | StartConnect() - invalid DNS name"},
      {"a bad proxy name", Address("10.0.0.1", 22), Address("proxy name", 1080),
       "StartConnect() | 2147942487 | StartConnect() - invalid DNS name"},
  };
  for (const Case& k : cases) {
    ConnectingSocket c;
    c.SetTarget(k.target);
    // Every case makes the same SOCKS5 call. Where a default SocketAddress is passed as the proxy,
    // the "CR LF" case shows it still gets past to the target's name check.
    c.SetProxy(ConnectingSocket::PROXY_SOCKS5, k.proxy, "", nullptr);
    // Each invalid case finishes within StartConnect itself, which returns true with the failure
    // already recorded.
    EXPECT_TRUE(c.StartConnect()) << k.what;
    EXPECT_EQ(Outcome(c), k.expected) << k.what;
    // The second call on the same object fails again, with the once-only message.
    EXPECT_TRUE(c.StartConnect());
    EXPECT_EQ(Outcome(c), once);
  }

  // A second start also ends an attempt that had succeeded.
  USHORT port;
  SOCKET listener = ws2test::Listener(&port);
  ConnectingSocket c;
  c.SetTarget(Address("127.0.0.1", port));
  ASSERT_TRUE(Drive(c));
  ASSERT_TRUE(c.IsConnected());
  // A second start after a successful connect is refused the same way, and Run then reports the
  // attempt as finished.
  EXPECT_TRUE(c.StartConnect());
  EXPECT_EQ(Outcome(c), once);
  EXPECT_TRUE(c.Run());
  closesocket(listener);

  // This makes CreateEventA fail with error 8. StartConnect then ends at once and names
  // CreateEvent() in its outcome.
  winplat::Faults().Add("CreateEventA", 8, 1);
  ConnectingSocket noEvent;
  noEvent.SetTarget(Address("127.0.0.1", port));
  EXPECT_TRUE(noEvent.StartConnect());
  EXPECT_EQ(Outcome(noEvent),
            "CreateEvent() | 8 | CreateEvent() failed: Windows error 8: Not enough storage is available to process "
            "this command.");
}

TEST(ConnectingSocket, APhaseMayLastThirtySeconds) {
  Started started;
  // Pinning the clock means that only the Advance calls below move the phase timer forward.
  winplat::Clock().SetUnix(1000000000);
  USHORT port;
  SOCKET listener = ws2test::Listener(&port);
  ConnectingSocket c;
  c.SetTarget(Address("127.0.0.1", port));
  // The HTTP proxy is the plain listener, which accepts the connection but never answers. The
  // attempt therefore stays in CS_NEGOTIATING, waiting on the proxy receive and the time-out.
  c.SetProxy(ConnectingSocket::PROXY_HTTP, Address("127.0.0.1", port), "", nullptr);
  ASSERT_FALSE(Drive(c, 0.5));  // the listener never answers the request
  ASSERT_EQ(c.GetState(), ConnectingSocket::CS_NEGOTIATING);
  EXPECT_EQ(Labels(c), (std::vector<std::string>{"SocketSource::GetWaitObjects() - receive < "
                                                 "ConnectingSocket::GetWaitObjects() - proxy receive",
                                                 "ConnectingSocket::GetWaitObjects() - time-out"}));
  // After 30000 the phase has not yet timed out, so Run returns false and the state is unchanged.
  winplat::Clock().Advance(30000);
  EXPECT_FALSE(c.Run());
  EXPECT_EQ(c.GetState(), ConnectingSocket::CS_NEGOTIATING);
  // One further step of 1000 passes the limit, and the next Run ends the attempt with the
  // negotiation time-out outcome.
  winplat::Clock().Advance(1000);
  EXPECT_TRUE(c.Run());
  EXPECT_EQ(Outcome(c),
            "Timeout check | 2147500037 | Connection attempt timed out while negotiating with proxy server");
  closesocket(listener);
}

GUID Guid(const char* text) {
  // The text must be in the 8-4-4-4-12 hex form. The fourth group's two bytes and the last group's
  // six bytes fill Data4 in order.
  GUID g;
  unsigned int d1, d2, d3, b[8];
  std::sscanf(text, "%8x-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x", &d1, &d2, &d3, &b[0], &b[1], &b[2], &b[3], &b[4], &b[5],
              &b[6], &b[7]);
  g.Data1 = d1;
  g.Data2 = static_cast<WORD>(d2);
  g.Data3 = static_cast<WORD>(d3);
  for (int i = 0; i < 8; ++i) g.Data4[i] = static_cast<BYTE>(b[i]);
  return g;
}

TEST(TcpSocketFactory, TheRecordItTakes) {
  Started started;
  const char* const preferred = "E70F1AA0-AB8B-11CF-8CA3-00805F48A192";
  const char* const second = "FF017DE0-CAE9-11CF-8A99-00AA0062C609";
  const char* const third = "ADACE6A1-3BB1-11D0-A7CA-00A0248E631B";
  const char* const layered = "8862F9CC-4108-4B71-8D05-F58CA44D66B0";
  const char* const layered2 = "A6274706-7D07-4D2C-9A52-4B93ABA3B0B8";
  const char* const other = "11111111-2222-3333-4444-555555555555";
  // A catalogue record is "{id}" followed by its remaining fields. Records are joined with ";" to
  // form the profile's catalogue value.
  auto record = [](const char* id, const char* rest = "2 1 6 x") { return std::string("{") + id + "} " + rest; };
  struct Case {
    std::string catalogue;  // "-": the profile's own
    const char* taken;      // null: socket() is used
  } cases[] = {
      {"-", nullptr},
      {"", nullptr},
      {record(preferred), preferred},
      {record(other) + ";" + record(second), second},
      {record(other) + ";" + record(layered) + ";" + record(preferred), layered},
      {record(layered) + ";" + record(preferred), nullptr},
      {record(layered2, "23 1 6 x") + ";" + record(layered2), nullptr},
      {record(preferred, "2 2 17 x") + ";" + record(other) + ";" + record(layered2), layered2},
      {record(preferred, "23 1 6 x") + ";" + record(third), third},
      {record(other) + ";" + record(other), nullptr},
  };
  for (const Case& k : cases) {
    // Because "-" skips the write, the first case sees whatever catalogue the profile already
    // holds. Each later case overwrites it, and "" sets an empty catalogue.
    if (k.catalogue != "-") winplat::SetProfileValue("winsock", "catalogue", k.catalogue);
    SSH::TcpSocketFactory factory;
    CryptoPP::Socket s;
    // Whichever record is chosen, or none at all, the socket must be valid and owned by the Socket
    // object.
    factory.CreateSocket(s);
    EXPECT_NE(s.GetSocket(), INVALID_SOCKET);
    EXPECT_TRUE(s.GetOwnership());
    // A null record means the factory fell back to plain socket(). Otherwise the chosen record's
    // ProviderId must match the case's id byte for byte.
    const WSAPROTOCOL_INFOA* taken = factory.TakenRecord();
    if (k.taken == nullptr) {
      EXPECT_EQ(taken, nullptr) << k.catalogue;
    } else {
      ASSERT_NE(taken, nullptr) << k.catalogue;
      const GUID want = Guid(k.taken);
      EXPECT_EQ(std::memcmp(&taken->ProviderId, &want, sizeof want), 0) << k.catalogue;
    }
  }
}

}  // namespace

namespace {

// A catalogue that cannot be read, and a record that no longer makes sockets, name the
// call that failed.
TEST(TcpSocketFactory, FailuresNameTheCall) {
  // Sockets are not started on this fresh machine, so the factory's first step, reading the
  // protocol catalogue, fails and is named in the exception.
  winplat::testing::FreshMachine machine;  // sockets not started
  CryptoPP::Socket s;
  SSH::TcpSocketFactory unread;
  EXPECT_EQ(qtest::Thrown<CryptoPP::Socket::Err>([&] { unread.CreateSocket(s); }),
            "Socket: WSAEnumProtocols - first call failed with Windows Sockets error 10093");

  WSADATA data;
  ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
  // The single record in this catalogue is the one the factory takes, as TheRecordItTakes also
  // expects.
  winplat::SetProfileValue("winsock", "catalogue", "{E70F1AA0-AB8B-11CF-8CA3-00805F48A192} 2 1 6 x");
  SSH::TcpSocketFactory decided;
  decided.CreateSocket(s);
  ASSERT_NE(decided.TakenRecord(), nullptr);
  // The socket is closed before WSACleanup so that it does not outlive the started state.
  s.CloseSocket();
  ASSERT_EQ(WSACleanup(), 0);
  // The factory keeps its earlier choice: the second call goes straight to WSASocket, whose
  // failure is what gets named, and the catalogue is not read again.
  EXPECT_EQ(qtest::Thrown<CryptoPP::Socket::Err>([&] { decided.CreateSocket(s); }),
            "Socket: WSASocket failed with Windows Sockets error 10093");
}

}  // namespace

}  // namespace connecting_socket_tests
