// ConnectingSocket against a scripted proxy: the bytes of every request and the
// reading of every reply, SOCKS4/4A, SOCKS5 and HTTP CONNECT.
#include "connect_support.h"
#include "platform/ws2/tests/loopback.h"
#include "winplat/clock.h"
#include "winplat/machine.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace proxy_exchange_tests {

namespace {

using connecttest::Address;
using connecttest::Drive;
using connecttest::Outcome;
using connecttest::Password;
using connecttest::ScriptServer;
using qtest::Hex;
using SSH::ConnectingSocket;
using SSH::SocketAddress;
using Strings = std::vector<std::string>;

const std::string kBanner = "SSH-2.0-x\r\n";
// The banner's bytes, sent in one piece with the reply before them.
const std::string kBannerHex = Hex(kBanner);

std::string H(const std::string& bytes) { return Hex(bytes); }

// One attempt through the scripted proxy.
struct Case {
  const char* what;
  Strings steps;        // the proxy's script
  Strings requests;     // hex of each request the proxy read
  std::string outcome;  // Outcome()
  std::string target = "10.1.2.3";
  int port = 80;
  std::string user = "";
  const char* password = nullptr;  // "!": one that does not decipher
  std::string leftover = "";       // what follows the reply in the source
  std::int32_t boundKind = SocketAddress::NONE;
  std::string bound = "";  // hex, ":" and the port
  bool resolveLocally = false;
};

void RunCase(std::int32_t type, const Case& k) {
  SCOPED_TRACE(k.what);
  ws2test::Started started;
  std::ofstream(winplat::RootFile("drive_c/WINDOWS/system32/drivers/etc/hosts")) << "10.4.4.4 resolved.test\r\n";
  ScriptServer proxy("fake_proxy.py", k.steps);
  std::unique_ptr<Password> password;
  if (k.password) password = std::make_unique<Password>(k.password);
  if (k.password && std::string(k.password) == "!") password->Crypt().Resize(5);
  auto c = std::make_unique<ConnectingSocket>();
  c->SetTarget(Address(k.target, k.port));
  c->SetProxy(type, Address("127.0.0.1", proxy.Port()), k.user, password.get());
  c->SetResolveTargetLocally(k.resolveLocally);
  ASSERT_TRUE(Drive(*c));
  EXPECT_EQ(Outcome(*c), k.outcome);
  if (c->IsConnected()) {
    EXPECT_EQ(connecttest::Leftover(*c), k.leftover);
  }
  EXPECT_EQ(c->GetBoundKind(), k.boundKind);
  if (k.boundKind != SocketAddress::NONE) {
    const auto& a = c->GetBoundAddress();
    EXPECT_EQ(Hex(a.Data(), a.Size()) + ":" + std::to_string(c->GetBoundPort()), k.bound);
  }
  if (password) {
    EXPECT_EQ(password->Plain().Size(), 0u);  // the plaintext is wiped after use
  }
  c.reset();  // closes the connection
  EXPECT_EQ(proxy.Lines("got "), k.requests);
  EXPECT_EQ(proxy.Lines("rest "), Strings{});  // nothing more was sent
}

TEST(ProxyExchange, Socks4) {
  const std::string granted = "send:005a000000000000";
  const std::string request = "040100500a01020300";
  const Case cases[] = {
      {.what = "an IPv4 target",
       .steps = {"recv:9", granted + kBannerHex},
       .requests = {request},
       .outcome = "state 7",
       .leftover = kBanner},
      // SOCKS4A: DSTIP 0.0.0.1, an empty user id although a username is set, the name.
      {.what = "a name",
       .steps = {"recv:22", granted},
       .requests = {"040101bb0000000100" + H("example.test") + "00"},
       .outcome = "state 7",
       .target = "example.test",
       .port = 443,
       .user = "alice"},
      {.what = "a name resolved here",
       .steps = {"recv:9", granted},
       .requests = {"040100160a04040400"},
       .outcome = "state 7",
       .target = "resolved.test",
       .port = 22,
       .resolveLocally = true},
      {.what = "version 1",
       .steps = {"recv:9", "send:015a000000000000"},
       .requests = {request},
       .outcome = "Reading SOCKS4 reply version | 2147500033 | SOCKS4 reply has unrecognized version (1)"},
      {.what = "code 91",
       .steps = {"recv:9", "send:005b000000000000"},
       .requests = {request},
       .outcome = "SOCKS4 connect request | 91 | SOCKS4 connect request failed: Request rejected or failed"},
      {.what = "code 92",
       .steps = {"recv:9", "send:005c000000000000"},
       .requests = {request},
       .outcome = "SOCKS4 connect request | 92 | SOCKS4 connect request failed: Request rejected because SOCKS "
                  "server cannot connect to identd on the client"},
      {.what = "code 93",
       .steps = {"recv:9", "send:005d000000000000"},
       .requests = {request},
       .outcome = "SOCKS4 connect request | 93 | SOCKS4 connect request failed: Request rejected because the client "
                  "program and identd report different user-ids"},
      {.what = "code 94",
       .steps = {"recv:9", "send:005e000000000000"},
       .requests = {request},
       .outcome = "SOCKS4 connect request | 94 | SOCKS4 connect request failed: unrecognized reply code"},
  };
  for (const Case& k : cases) RunCase(ConnectingSocket::PROXY_SOCKS4, k);
}

TEST(ProxyExchange, Socks5) {
  const std::string connect = "050100010a0102030050";
  const std::string auth = "0105" + H("alice") + "06" + H("secret");
  const std::string longUser(300, 'u'), longPass(300, 'p');
  const Case cases[] = {
      {.what = "no username, an IPv4 target",
       .steps = {"recv:3", "send:0500", "recv:10", "send:050000017f0000011f90" + kBannerHex},
       .requests = {"050100", connect},
       .outcome = "state 7",
       .leftover = kBanner,
       .boundKind = SocketAddress::IP4,
       .bound = "7f000001:8080"},
      {.what = "a username, a name, a named bound address",
       .steps = {"recv:4", "send:0502", "recv:14", "send:0100", "recv:25", "send:0500000304" + H("host") + "0050"},
       .requests = {"05020002", auth, "0501000312" + H("example.test.quarv") + "0016"},
       .outcome = "state 7",
       .target = "example.test.quarv",
       .port = 22,
       .user = "alice",
       .password = "secret",
       .boundKind = SocketAddress::DNSNAME,
       .bound = H("host") + ":80"},
      {.what = "a username the proxy does not ask for, an IPv6 bound address",
       .steps = {"recv:4", "send:0500", "recv:10", "send:05000004000102030405060708090a0b0c0d0e0f0016"},
       .requests = {"05020002", connect},
       .outcome = "state 7",
       .user = "alice",
       .password = "secret",
       .boundKind = SocketAddress::IP6,
       .bound = "000102030405060708090a0b0c0d0e0f:22"},
      {.what = "longer than 255 bytes",
       .steps = {"recv:4", "send:0502", "recv:513", "send:0100", "recv:10", "send:050000017f0000011f90"},
       .requests = {"05020002", "01ff" + H(longUser.substr(0, 255)) + "ff" + H(longPass.substr(0, 255)), connect},
       .outcome = "state 7",
       .user = longUser,
       .password = longPass.c_str(),
       .boundKind = SocketAddress::IP4,
       .bound = "7f000001:8080"},
      {.what = "method 2 without a username",
       .steps = {"recv:3", "send:0502"},
       .requests = {"050100"},
       .outcome = "SOCKS5 method negotiation | 2147549183 | SOCKS5 method negotiation failed - server demands "
                  "username-password, but we don't have a username"},
      {.what = "no acceptable method",
       .steps = {"recv:3", "send:05ff"},
       .requests = {"050100"},
       .outcome = "SOCKS5 method negotiation | 2147500037 | SOCKS5 method negotiation failed - no matching "
                  "authentication method"},
      {.what = "an unknown method",
       .steps = {"recv:3", "send:0507"},
       .requests = {"050100"},
       .outcome = "SOCKS5 method negotiation | 2147500033 | SOCKS5 method negotiation failed - unrecognized method "
                  "presented by server"},
      {.what = "method reply version",
       .steps = {"recv:3", "send:0400"},
       .requests = {"050100"},
       .outcome = "Reading SOCKS5 reply version | 2147500033 | SOCKS5 reply has unrecognized version (4)"},
      {.what = "auth reply version",
       .steps = {"recv:4", "send:0502", "recv:14", "send:0200"},
       .requests = {"05020002", auth},
       .outcome = "Reading SOCKS5 auth reply version | 2147500033 | SOCKS5 auth reply has unrecognized version (2)",
       .user = "alice",
       .password = "secret"},
      {.what = "a wrong password",
       .steps = {"recv:4", "send:0502", "recv:14", "send:0102"},
       .requests = {"05020002", auth},
       .outcome = "Authenticating to SOCKS5 proxy server | 2147500037 | SOCKS5 proxy authentication failed with code 2",
       .user = "alice",
       .password = "secret"},
      {.what = "no password",
       .steps = {"recv:4", "send:0502"},
       .requests = {"05020002"},
       .outcome = "Authenticating to SOCKS server | 2147500037 | Authentication is being used and no proxy password "
                  "has been specified",
       .user = "alice"},
      {.what = "a password that does not decipher",
       .steps = {"recv:4", "send:0502"},
       .requests = {"05020002"},
       .outcome = "Decrypting proxy password | 2147500037 | Proxy password decryption failed: [Error] "
                  "CryptBlock::SetPlainFromCrypt(): Encrypted data too short",
       .user = "alice",
       .password = "!"},
      {.what = "connect reply version",
       .steps = {"recv:3", "send:0500", "recv:10", "send:0400000100"},
       .requests = {"050100", connect},
       .outcome =
           "Reading SOCKS5 connect reply version | 2147500033 | SOCKS5 connect reply has unrecognized version (4)"},
      {.what = "connection refused",
       .steps = {"recv:3", "send:0500", "recv:10", "send:05050001000000000000"},
       .requests = {"050100", connect},
       .outcome = "SOCKS5 connect request | 5 | SOCKS5 connect request failed: Connection refused"},
      {.what = "an unknown reply",
       .steps = {"recv:3", "send:0500", "recv:10", "send:05090001000000000000"},
       .requests = {"050100", connect},
       .outcome = "SOCKS5 connect request | 9 | SOCKS5 connect request failed: unrecognized reply code"},
      {.what = "an unknown address type",
       .steps = {"recv:3", "send:0500", "recv:10", "send:0500000500"},
       .requests = {"050100", connect},
       .outcome = "Reading address type in SOCKS5 connect reply | 2147500033 | SOCKS5 connect reply has "
                  "unrecognized address type (5)"},
  };
  for (const Case& k : cases) RunCase(ConnectingSocket::PROXY_SOCKS5, k);
}

TEST(ProxyExchange, HttpConnect) {
  const std::string plain = H("CONNECT 10.1.2.3:80 HTTP/1.0\r\n\r\n");
  const std::string named = "CONNECT example.test:22 HTTP/1.0\r\n";
  const std::string reading = "Reading HTTP response | 2147500037 | Invalid HTTP response: ";
  const Case cases[] = {
      {.what = "a 14-byte status line",
       .steps = {"recvhttp", "sendtext:HTTP/1.0 200\\r\\n\\r\\nSSH-2.0-x\\r\\n"},
       .requests = {plain},
       .outcome = "state 7",
       .leftover = kBanner},
      {.what = "a username alone sends no credentials",
       .steps = {"recvhttp", "sendtext:HTTP/1.1 200 OK\\r\\nServer: x\\r\\n\\r\\n"},
       .requests = {H(named + "\r\n")},
       .outcome = "state 7",
       .target = "example.test",
       .port = 22,
       .user = "alice"},
      {.what = "Basic credentials",
       .steps = {"recvhttp", "sendtext:HTTP/1.1 200 Connection established\\r\\n\\r\\n"},
       .requests = {H(named + "Proxy-Authorization: Basic YWxpY2U6c2VjcmV0\r\n\r\n")},
       .outcome = "state 7",
       .target = "example.test",
       .port = 22,
       .user = "alice",
       .password = "secret"},
      {.what = "a password without a username",
       .steps = {"recvhttp", "sendtext:HTTP/1.0 200 OK\\r\\n\\r\\n"},
       .requests = {H(named + "Proxy-Authorization: Basic OnNlY3JldA==\r\n\r\n")},
       .outcome = "state 7",
       .target = "example.test",
       .port = 22,
       .password = "secret"},
      {.what = "a header line of 8,192 bytes",
       .steps = {"recvhttp", "sendtext:HTTP/1.0 200 OK\\r\\nX: ", "repeat:8187:a", "sendtext:\\r\\n\\r\\n"},
       .requests = {plain},
       .outcome = "state 7"},
      {.what = "100 lines",
       .steps = {"recvhttp", "sendtext:HTTP/1.0 200 OK\\r\\n", "repeat:98:X: y\\r\\n", "sendtext:\\r\\n"},
       .requests = {plain},
       .outcome = "state 7"},
      {.what = "a header line of 9,000 bytes",
       .steps = {"recvhttp", "sendtext:HTTP/1.0 200 OK\\r\\nX: ", "repeat:8995:a", "sendtext:\\r\\n\\r\\n"},
       .requests = {plain},
       .outcome = reading + "line too long"},
      {.what = "101 lines",
       .steps = {"recvhttp", "sendtext:HTTP/1.0 200 OK\\r\\n", "repeat:99:X: y\\r\\n", "sendtext:\\r\\n"},
       .requests = {plain},
       .outcome = reading + "too many header lines"},
      {.what = "407",
       .steps = {"recvhttp", "sendtext:HTTP/1.0 407 Proxy Authentication Required\\r\\n\\r\\n"},
       .requests = {plain},
       .outcome = "HTTP CONNECT request | 407 | HTTP CONNECT request failed: status 407, reason: Proxy "
                  "Authentication Required"},
      {.what = "a 14-byte refusal",
       .steps = {"recvhttp", "sendtext:HTTP/1.0 403\\r\\n"},
       .requests = {plain},
       .outcome = "HTTP CONNECT request | 403 | HTTP CONNECT request failed: status 403"},
      {.what = "a dash after the code",
       .steps = {"recvhttp", "sendtext:HTTP/1.1 200-OK\\r\\n"},
       .requests = {plain},
       .outcome = reading + "status code followed by unexpected character"},
      {.what = "HTTP/2.0",
       .steps = {"recvhttp", "sendtext:HTTP/2.0 200 OK\\r\\n"},
       .requests = {plain},
       .outcome = reading + "unrecognized HTTP protocol version"},
      {.what = "another protocol",
       .steps = {"recvhttp", "sendtext:HTXP/1.0 200 OK\\r\\n"},
       .requests = {plain},
       .outcome = reading + "unrecognized protocol name"},
      {.what = "a code with a letter",
       .steps = {"recvhttp", "sendtext:HTTP/1.0 2x0 OK\\r\\n"},
       .requests = {plain},
       .outcome = reading + "status code not numeric"},
      {.what = "a short status line",
       .steps = {"recvhttp", "sendtext:HTTP/1.0 20\\r\\n"},
       .requests = {plain},
       .outcome = reading + "status line too short"},
  };
  for (const Case& k : cases) RunCase(ConnectingSocket::PROXY_HTTP, k);
}

// A target name that would add a header line to the request reaches no proxy.
TEST(ProxyExchange, UnsafeNamesReachNoProxy) {
  for (std::int32_t type :
       {ConnectingSocket::PROXY_SOCKS4, ConnectingSocket::PROXY_SOCKS5, ConnectingSocket::PROXY_HTTP}) {
    ws2test::Started started;
    ScriptServer proxy("fake_proxy.py", {"recvhttp"});
    ConnectingSocket c;
    c.SetTarget(Address("example.test:22 HTTP/1.0\r\nX-Injected: yes\r\n\r\nCONNECT x", 22));
    c.SetProxy(type, Address("127.0.0.1", proxy.Port()), "", nullptr);
    EXPECT_TRUE(c.StartConnect());
    EXPECT_EQ(Outcome(c), "StartConnect() | 2147942487 | StartConnect() - invalid DNS name");
    EXPECT_EQ(proxy.Output("accepted", 0.3).find("accepted"), std::string::npos);
  }
}

// A proxy that closes without a reply: the attempt ends when the phase's time is up.
TEST(ProxyExchange, AProxyThatClosesEarlyEndsByTheTimeLimit) {
  ws2test::Started started;
  winplat::Clock().SetUnix(1000000000);
  ScriptServer proxy("fake_proxy.py", {"recv:3", "close"});
  ConnectingSocket c;
  c.SetTarget(Address("10.1.2.3", 80));
  c.SetProxy(ConnectingSocket::PROXY_SOCKS5, Address("127.0.0.1", proxy.Port()), "", nullptr);
  EXPECT_FALSE(Drive(c, 1.0));
  proxy.Output();
  EXPECT_FALSE(Drive(c, 0.2));
  EXPECT_EQ(c.GetState(), ConnectingSocket::CS_NEGOTIATING);
  winplat::Clock().Advance(31000);
  EXPECT_TRUE(c.Run());
  EXPECT_EQ(Outcome(c),
            "Timeout check | 2147500037 | Connection attempt timed out while negotiating with proxy server");
}

}  // namespace

}  // namespace proxy_exchange_tests
