// ConnectingSocket through real proxies started on loopback ports: dante, tinyproxy,
// microsocks and OpenSSH's dynamic forwarding. The target greets with a version line,
// which must follow the proxy's reply.
#include "connect_support.h"
#include "platform/ws2/tests/loopback.h"
#include "testing/judges.h"
#include "testing/keygen_keys.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using connecttest::Address;
using connecttest::Drive;
using connecttest::Outcome;
using connecttest::Password;
using connecttest::ScriptServer;
using SSH::ConnectingSocket;

// One proxied attempt and the Outcome string it must end with. A null password means SetProxy
// receives a null Password pointer. resolveLocally makes the socket resolve the target name itself
// rather than pass the name to the proxy.
struct Attempt {
  const char* what;
  std::int32_t type;
  std::string target;
  int port;  // 0: the greeter's
  std::string user;
  const char* password;
  bool resolveLocally;
  std::string outcome;
};

// Runs the attempts through a proxy on 127.0.0.1:proxyPort; a connected one must find
// the greeter's version line in its source, and the bound address ("kind hex") when
// one is given.
void RunAttempts(int proxyPort, int greeterPort, const std::vector<Attempt>& attempts, const std::string& bound = "") {
  for (const Attempt& a : attempts) {
    SCOPED_TRACE(a.what);
    // The Password is held by this unique_ptr for the whole iteration, so the raw pointer handed
    // to SetProxy stays valid through Drive; with no password it stays empty and the pointer is
    // null.
    std::unique_ptr<Password> password;
    if (a.password) password = std::make_unique<Password>(a.password);
    ConnectingSocket c;
    c.SetTarget(Address(a.target, a.port ? a.port : greeterPort));
    c.SetProxy(a.type, Address("127.0.0.1", proxyPort), a.user, password.get());
    c.SetResolveTargetLocally(a.resolveLocally);
    // ASSERT returns from RunAttempts, so a false Drive skips the remaining attempts of this call;
    // the calling test goes on.
    ASSERT_TRUE(Drive(c));
    EXPECT_EQ(Outcome(c), a.outcome);
    // A failed attempt is judged by its Outcome alone; only a connected socket is read for the
    // greeting.
    if (!c.IsConnected()) continue;
    if (!bound.empty()) {
      const auto& bytes = c.GetBoundAddress();
      // The expected form is the kind in decimal, a space, then the bound bytes in hex; kind 1
      // with four zero bytes gives "1 00000000".
      EXPECT_EQ(std::to_string(c.GetBoundKind()) + " " + qtest::Hex(bytes.Data(), bytes.Size()), bound);
    }
    // The greeting may come after the proxy's reply in a later read. Leftover gives what is
    // already buffered past the reply, and the loop pumps the source at most 100 times until a
    // newline shows up.
    std::string line = connecttest::Leftover(c);
    for (int i = 0; i < 100 && line.find('\n') == std::string::npos; ++i) {
      c.GetSource().GeneralPump(CryptoPP::LWORD_MAX, 100);
      line += connecttest::Leftover(c);
    }
    // The collected text must equal the greeting exactly, so extra bytes after the newline also
    // fail the check.
    EXPECT_EQ(line, connecttest::kGreeting);
  }
}

// Starts the greeting script on construction; its port is the default target of every attempt.
struct Greeter {
  ScriptServer server{"greeting_server.py", {}};
  int Port() const { return server.Port(); }
};

TEST(RealProxies, Dante) {
  ws2test::Started started;
  Greeter greeter;
  qtest::TempDir dir("dante");
  // The proxy port is picked before the proxy starts and is written into its configuration.
  const int port = qtest::FreePort();
  // No authentication at either the client or the SOCKS stage, and connections are accepted from
  // loopback to any address.
  const std::string conf = dir.Write("danted.conf",
                                     "logoutput: stderr\n"
                                     "internal: 127.0.0.1 port = " +
                                         std::to_string(port) +
                                         "\n"
                                         "external: 127.0.0.1\n"
                                         "clientmethod: none\n"
                                         "socksmethod: none\n"
                                         "user.privileged: root\n"
                                         "user.unprivileged: nobody\n"
                                         "client pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }\n"
                                         "socks pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }\n");
  qtest::Process dante({"/usr/sbin/danted", "-f", conf, "-p", dir.File("danted.pid"), "-N", "1"}, "",
                       dir.File("danted.err"));
  // If the port never opens, the failure message carries what WaitForText returns for the proxy's
  // stderr file.
  ASSERT_TRUE(qtest::WaitForPort(port, 10)) << qtest::WaitForText(dir.File("danted.err"), "", 0);
  // A loopback port with no listener, for the refused-connection case.
  const int closed = ws2test::ClosedPort();
  // A name target over SOCKS4 without local resolution is sent as SOCKS4A, which this proxy
  // rejects with code 91. Resolving the name locally turns it into plain SOCKS4. The closed port
  // is reported by the proxy with code 5.
  RunAttempts(
      port, greeter.Port(),
      {
          {"SOCKS4 to an address", ConnectingSocket::PROXY_SOCKS4, "127.0.0.1", 0, "", nullptr, false, "state 7"},
          {"SOCKS4A, which dante does not know", ConnectingSocket::PROXY_SOCKS4, "localhost", 0, "", nullptr, false,
           "SOCKS4 connect request | 91 | SOCKS4 connect request failed: Request rejected or failed"},
          {"SOCKS4 with the name resolved here", ConnectingSocket::PROXY_SOCKS4, "localhost", 0, "", nullptr, true,
           "state 7"},
          {"SOCKS5 to an address", ConnectingSocket::PROXY_SOCKS5, "127.0.0.1", 0, "", nullptr, false, "state 7"},
          {"SOCKS5 to a name", ConnectingSocket::PROXY_SOCKS5, "localhost", 0, "", nullptr, false, "state 7"},
          {"SOCKS5 to a closed port", ConnectingSocket::PROXY_SOCKS5, "127.0.0.1", closed, "", nullptr, false,
           "SOCKS5 connect request | 5 | SOCKS5 connect request failed: Connection refused"},
      });
}

TEST(RealProxies, Microsocks) {
  ws2test::Started started;
  Greeter greeter;
  qtest::TempDir dir("microsocks");
  const int port = qtest::FreePort();
  // Started with a username and password, so the proxy requires username/password authentication.
  qtest::Process proxy({"microsocks", "-i", "127.0.0.1", "-p", std::to_string(port), "-u", "alice", "-P", "secret"},
                       dir.File("out"), dir.File("err"));
  ASSERT_TRUE(qtest::WaitForPort(port, 10));
  // A wrong password fails at the authentication step. With no username the socket offers no
  // method the proxy accepts, so method negotiation fails.
  RunAttempts(
      port, greeter.Port(),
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
  ws2test::Started started;
  Greeter greeter;
  qtest::TempDir dir("tinyproxy");
  // Makes the temporary directory readable and searchable by all users.
  chmod(dir.Path().c_str(), 0755);
  const int port = qtest::FreePort();
  // ConnectPort limits CONNECT to the greeter's port, so any other port gets 403. BasicAuth makes
  // credentials required.
  const std::string conf = dir.Write("tinyproxy.conf", "Port " + std::to_string(port) + "\n" +
                                                           "Listen 127.0.0.1\n"
                                                           "Allow 127.0.0.1\n"
                                                           "ConnectPort " +
                                                           std::to_string(greeter.Port()) + "\n" +
                                                           "BasicAuth alice secret\n"
                                                           "PidFile \"" +
                                                           dir.File("tinyproxy.pid") + "\"\n");
  qtest::Process proxy({"tinyproxy", "-d", "-c", conf}, dir.File("out"), dir.File("err"));
  ASSERT_TRUE(qtest::WaitForPort(port, 10)) << qtest::WaitForText(dir.File("err"), "", 0);
  // The missing password and the wrong password end with different statuses, 407 and 401, and each
  // is expected as it stands.
  RunAttempts(port, greeter.Port(),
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
  ws2test::Started started;
  Greeter greeter;
  qtest::TempDir dir("sshd");
  chmod(dir.Path().c_str(), 0755);
  // sshd needs this directory to exist; the result is ignored, so an existing directory is fine.
  mkdir("/run/sshd", 0755);
  const qtest::KeygenKey host = qtest::MakeKeygenKey(dir, "host", "ed25519", 0, "host");
  const qtest::KeygenKey user = qtest::MakeKeygenKey(dir, "user", "ed25519", 0, "user");
  // Authorizes the generated user key by copying its public key into authorized_keys.
  dir.Write("authorized_keys", qtest::Shell("cat " + qtest::Quote(user.pubPath)));
  const int sshdPort = qtest::FreePort();
  // StrictModes no stops sshd from rejecting the key files over their permissions.
  // AllowTcpForwarding must be on for the client's -D forwarding to work.
  const std::string conf = dir.Write("sshd_config",
                                     "ListenAddress 127.0.0.1\n"
                                     "HostKey " +
                                         host.privatePath +
                                         "\n"
                                         "PidFile " +
                                         dir.File("sshd.pid") +
                                         "\n"
                                         "AuthorizedKeysFile " +
                                         dir.File("authorized_keys") +
                                         "\n"
                                         "UsePAM no\nStrictModes no\nPermitRootLogin prohibit-password\n"
                                         "AllowTcpForwarding yes\nLogLevel DEBUG1\n");
  qtest::Process sshd({"/usr/sbin/sshd", "-D", "-f", conf, "-E", dir.File("sshd.log"), "-p", std::to_string(sshdPort)},
                      "", dir.File("sshd.err"));
  ASSERT_TRUE(qtest::WaitForPort(sshdPort, 10)) << qtest::WaitForText(dir.File("sshd.err"), "", 0);
  const int socksPort = qtest::FreePort();
  // Logs in as the effective user running the test, since that user's key is the one authorized.
  const std::string login = getpwuid(geteuid())->pw_name;
  // -N runs no remote command and -D opens the SOCKS listener. BatchMode and the disabled host-key
  // checks keep ssh from prompting, and -F /dev/null ignores any user configuration.
  qtest::Process ssh({"ssh", "-N", "-D", "127.0.0.1:" + std::to_string(socksPort), "-i", user.privatePath, "-p",
                      std::to_string(sshdPort), "-o", "BatchMode=yes", "-o", "StrictHostKeyChecking=no", "-o",
                      "UserKnownHostsFile=/dev/null", "-F", "/dev/null", login + "@127.0.0.1"},
                     "", dir.File("ssh.err"));
  // A longer wait than for the other proxies, because the listener opens only after ssh has logged
  // in to sshd.
  ASSERT_TRUE(qtest::WaitForPort(socksPort, 20)) << qtest::WaitForText(dir.File("ssh.err"), "", 0);
  // A SOCKS4A name goes to the ssh client, and the connection to it is made through sshd.
  RunAttempts(socksPort, greeter.Port(),
              {{"SOCKS4A", ConnectingSocket::PROXY_SOCKS4, "localhost", 0, "", nullptr, false, "state 7"}});
  // Offered both methods, it takes method 0 and reports 0.0.0.0 as the bound address.
  RunAttempts(
      socksPort, greeter.Port(),
      {{"SOCKS5 with a username", ConnectingSocket::PROXY_SOCKS5, "127.0.0.1", 0, "alice", "secret", false, "state 7"}},
      "1 00000000");  // IP4 0.0.0.0
}

}  // namespace
