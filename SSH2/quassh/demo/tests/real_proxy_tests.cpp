// ConnectingSocket through real proxies started on loopback ports: dante, tinyproxy,
// microsocks and OpenSSH's dynamic forwarding. The target is the demo server, whose
// version line must follow the proxy's reply.
#include "SSH2/quassh/demo/peers/proxy_peers.h"
#include "SSH2/quassh/tests/connect_support.h"
#include "platform/ws2/tests/loopback.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace real_proxy_tests {

namespace {

// Sockets started on the program's machine, whose keys and hosts file the peers share.
struct Sockets {
  Sockets() { CryptoPP::Socket::StartSockets(); }
  ~Sockets() { CryptoPP::Socket::ShutdownSockets(); }
};

using connecttest::Address;
using connecttest::Drive;
using connecttest::Outcome;
using connecttest::Password;
using SSH::ConnectingSocket;

struct Attempt {
  const char* what;
  std::int32_t type;
  std::string target;
  int port;  // 0: the target's
  std::string user;
  const char* password;
  bool resolveLocally;
  std::string outcome;
};

// The first line the attempt's target sent, read after the proxy's reply.
std::string FirstLine(ConnectingSocket& c) {
  std::string line = connecttest::Leftover(c);
  for (int i = 0; i < 100 && line.find('\n') == std::string::npos; ++i) {
    c.GetSource().GeneralPump(CryptoPP::LWORD_MAX, 100);
    line += connecttest::Leftover(c);
  }
  return line;
}

// The demo server on 127.0.0.1, and the version line it sends a direct connection.
struct Target {
  qtest::TempDir dir{"target"};
  demotest::DemoServer server{dir, "target", {"--authorized-keys", demotest::AuthorizedKeysFile(dir)}};
  std::string versionLine;

  Target() {
    ConnectingSocket c;
    c.SetTarget(Address("127.0.0.1", Port()));
    EXPECT_TRUE(Drive(c));
    versionLine = FirstLine(c);
    EXPECT_EQ(versionLine.rfind("SSH-2.0-", 0), 0u) << versionLine;
  }
  int Port() const { return server.Port(); }
};

// Runs the attempts through a proxy on 127.0.0.1:proxyPort; a connected one must find
// the target's version line in its source, and the bound address ("kind hex") when
// one is given.
void RunAttempts(int proxyPort, const Target& target, const std::vector<Attempt>& attempts,
                 const std::string& bound = "") {
  for (const Attempt& a : attempts) {
    SCOPED_TRACE(a.what);
    std::unique_ptr<Password> password;
    if (a.password) password = std::make_unique<Password>(a.password);
    ConnectingSocket c;
    c.SetTarget(Address(a.target, a.port ? a.port : target.Port()));
    c.SetProxy(a.type, Address("127.0.0.1", proxyPort), a.user, password.get());
    c.SetResolveTargetLocally(a.resolveLocally);
    ASSERT_TRUE(Drive(c));
    EXPECT_EQ(Outcome(c), a.outcome);
    if (!c.IsConnected()) continue;
    if (!bound.empty()) {
      const auto& bytes = c.GetBoundAddress();
      EXPECT_EQ(std::to_string(c.GetBoundKind()) + " " + qtest::Hex(bytes.Data(), bytes.Size()), bound);
    }
    EXPECT_EQ(FirstLine(c), target.versionLine);
  }
}

TEST(RealProxies, Dante) {
  Sockets sockets;
  Target target;
  qtest::TempDir dir("dante");
  demotest::Dante dante(dir);
  RunAttempts(
      dante.Port(), target,
      {
          {"SOCKS4 to an address", ConnectingSocket::PROXY_SOCKS4, "127.0.0.1", 0, "", nullptr, false, "state 7"},
          {"SOCKS4A, which dante does not know", ConnectingSocket::PROXY_SOCKS4, "localhost", 0, "", nullptr, false,
           "SOCKS4 connect request | 91 | SOCKS4 connect request failed: Request rejected or failed"},
          {"SOCKS4 with the name resolved here", ConnectingSocket::PROXY_SOCKS4, "localhost", 0, "", nullptr, true,
           "state 7"},
          {"SOCKS5 to an address", ConnectingSocket::PROXY_SOCKS5, "127.0.0.1", 0, "", nullptr, false, "state 7"},
          {"SOCKS5 to a name", ConnectingSocket::PROXY_SOCKS5, "localhost", 0, "", nullptr, false, "state 7"},
          {"SOCKS5 to a closed port", ConnectingSocket::PROXY_SOCKS5, "127.0.0.1", ws2test::ClosedPort(), "", nullptr,
           false, "SOCKS5 connect request | 5 | SOCKS5 connect request failed: Connection refused"},
      });
}

TEST(RealProxies, Microsocks) {
  Sockets sockets;
  Target target;
  qtest::TempDir dir("microsocks");
  demotest::Microsocks proxy(dir, "alice", "secret");
  RunAttempts(
      proxy.Port(), target,
      {
          {"the right password", ConnectingSocket::PROXY_SOCKS5, "127.0.0.1", 0, "alice", "secret", false, "state 7"},
          {"a wrong password", ConnectingSocket::PROXY_SOCKS5, "127.0.0.1", 0, "alice", "wrong", false,
           "Authenticating to SOCKS5 proxy server | 2147500037 | SOCKS5 proxy authentication failed with "
           "code 2"},
          {"no username", ConnectingSocket::PROXY_SOCKS5, "127.0.0.1", 0, "", nullptr, false,
           "SOCKS5 method negotiation | 2147500037 | SOCKS5 method negotiation failed - no matching "
           "authentication method"},
      });
}

TEST(RealProxies, Tinyproxy) {
  Sockets sockets;
  Target target;
  qtest::TempDir dir("tinyproxy");
  demotest::Tinyproxy proxy(dir, target.Port(), "alice", "secret");
  RunAttempts(proxy.Port(), target,
              {
                  {"Basic with the right password", ConnectingSocket::PROXY_HTTP, "127.0.0.1", 0, "alice", "secret",
                   false, "state 7"},
                  {"a port outside ConnectPort", ConnectingSocket::PROXY_HTTP, "127.0.0.1", ws2test::ClosedPort(),
                   "alice", "secret", false,
                   "HTTP CONNECT request | 403 | HTTP CONNECT request failed: status 403, reason: Access violation"},
                  {"no password", ConnectingSocket::PROXY_HTTP, "127.0.0.1", 0, "alice", nullptr, false,
                   "HTTP CONNECT request | 407 | HTTP CONNECT request failed: status 407, reason: Proxy "
                   "Authentication Required"},
                  {"a wrong password", ConnectingSocket::PROXY_HTTP, "127.0.0.1", 0, "alice", "wrong", false,
                   "HTTP CONNECT request | 401 | HTTP CONNECT request failed: status 401, reason: Unauthorized"},
              });
}

// OpenSSH's client as a SOCKS proxy (-D), forwarding through sshd.
TEST(RealProxies, OpenSshDynamicForwarding) {
  if (!demotest::RunningAsRoot()) GTEST_SKIP() << "sshd logs in only root here, by key";
  Sockets sockets;
  Target target;
  qtest::TempDir dir("sshd");
  const demotest::Sshd sshd(dir);
  demotest::SshSocks proxy(dir, sshd);
  RunAttempts(proxy.Port(), target,
              {{"SOCKS4A", ConnectingSocket::PROXY_SOCKS4, "localhost", 0, "", nullptr, false, "state 7"}});
  // Offered both methods, it takes method 0 and reports 0.0.0.0 as the bound address.
  RunAttempts(
      proxy.Port(), target,
      {{"SOCKS5 with a username", ConnectingSocket::PROXY_SOCKS5, "127.0.0.1", 0, "alice", "secret", false, "state 7"}},
      "1 00000000");  // IP4 0.0.0.0
}

}  // namespace

}  // namespace real_proxy_tests
