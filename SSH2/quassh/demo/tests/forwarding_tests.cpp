// Port forwarding judged by OpenSSH over one transport row (group14-sha1, ssh-dss,
// aes128-cbc, hmac-sha1, zlib): ssh's -W, -L, -R and -D against the demo server, the
// demo client's local and remote forwards against sshd, and the demo server's
// outbound connections through each proxy. The target greets with a version line and
// echoes what it receives.
#include "SSH2/quassh/demo/peers/proxy_peers.h"
#include "SSH2/quassh/tests/connect_support.h"
#include "platform/ws2/tests/loopback.h"
#include "testing/judges.h"
#include "testing/sample_data.h"
#include "testing/source_tree.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace demotest {
namespace forwarding_tests {
namespace {

// Sockets started on the program's machine, whose keys and hosts file the peers share.
struct Sockets {
  Sockets() { CryptoPP::Socket::StartSockets(); }
  ~Sockets() { CryptoPP::Socket::ShutdownSockets(); }
};

using connecttest::kGreeting;
using connecttest::ScriptServer;

const std::vector<std::string> kSshRow{"-o", "KexAlgorithms=diffie-hellman-group14-sha1",
                                       "-o", "HostKeyAlgorithms=ssh-dss",
                                       "-o", "Ciphers=aes128-cbc",
                                       "-o", "MACs=hmac-sha1",
                                       "-C"};
const std::vector<std::string> kClientRow{
    "--kex",    "diffie-hellman-group14-sha1", "--ciphers", "aes128-cbc", "--macs", "hmac-sha1", "--compression",
    "zlib,none"};

// Connects to 127.0.0.1:port, sends the data and ends its sending; what came back
// until the other side closed ("<no connection>" when refused, "<timed out>" after 60
// seconds).
std::string Exchange(int port, const std::string& data) {
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in to = ws2test::Loopback(static_cast<USHORT>(port));
  if (connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    closesocket(s);
    return "<no connection>";
  }
  ULONG on = 1;
  ioctlsocket(s, FIONBIO, &on);
  std::string received;
  std::size_t sent = 0;
  bool shut = false;
  char buffer[65536];
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < end) {
    bool moved = false;
    if (sent < data.size()) {
      const int n = send(s, data.data() + sent, static_cast<int>(std::min<std::size_t>(data.size() - sent, 65536)), 0);
      if (n > 0) sent += static_cast<std::size_t>(n), moved = true;
    } else if (!shut) {
      shutdown(s, SD_SEND);
      shut = true;
    }
    const int n = recv(s, buffer, sizeof buffer, 0);
    if (n == 0 || (n < 0 && WSAGetLastError() != WSAEWOULDBLOCK)) {
      closesocket(s);
      return received;
    }
    if (n > 0) received.append(buffer, static_cast<std::size_t>(n)), moved = true;
    if (!moved) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  closesocket(s);
  return "<timed out>";
}

// The number after `prefix` in the file that `writer` writes, once it appears there; 0 if
// it does not.
int NumberAfter(Process& writer, const std::string& path, const std::string& prefix) {
  const std::string text = WaitForText(path, prefix, kWaitLimit, 0, &writer);
  const std::size_t at = text.find(prefix);
  return at == std::string::npos ? 0 : std::atoi(text.c_str() + at + prefix.size());
}

struct Fixture {
  Sockets sockets;
  qtest::TempDir dir{"forward"};
  ScriptServer greeter{"greeting_server.py", {}};
  int G = greeter.Port();
  std::string g = std::to_string(G);
};

TEST(Forwarding, SshStdioThroughTheDemoServer) {
  Fixture f;
  const int closed = ws2test::ClosedPort();
  DemoServer server(f.dir, "server",
                    {"--authorized-keys", AuthorizedKeysFile(f.dir), "--permit", "127.0.0.1:" + f.g, "--permit",
                     "LocalHost:" + f.g, "--permit", "127.0.0.1:" + std::to_string(closed)});
  struct Case {
    std::string target;
    std::string out;    // standard output
    std::string error;  // in ssh's standard error
  } cases[] = {
      {"127.0.0.1:" + f.g, kGreeting, ""},
      {"localhost:" + f.g, kGreeting, ""},
      // Reasons 2 and 1, each with its description.
      {"127.0.0.1:" + std::to_string(closed), "", "open failed: connect failed: "},
      {"127.0.0.1:" + std::to_string(closed), "", "failed: Windows error 10061: "},
      {"127.0.0.2:" + f.g, "", "open failed: administratively prohibited: target not permitted\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    const int status = RunToEnd(SshArgs(f.dir, server.Port(), "rsa", Join(kSshRow, {"-W", c.target}), {}), "/dev/null",
                                f.dir.File("out"), f.dir.File("ssh.err"), 60);
    EXPECT_EQ(FileText(f.dir.File("out")), c.out);
    if (c.error.empty()) {
      EXPECT_EQ(status, 0) << FileText(f.dir.File("ssh.err"));
    } else {
      EXPECT_NE(FileText(f.dir.File("ssh.err")).find(c.error), std::string::npos) << FileText(f.dir.File("ssh.err"));
    }
  }
}

TEST(Forwarding, SshLocalRemoteAndDynamicThroughTheDemoServer) {
  Fixture f;
  DemoServer server(f.dir, "server", {"--authorized-keys", AuthorizedKeysFile(f.dir), "--permit", "127.0.0.1:" + f.g});
  const int local = FreePort(), socks = FreePort();
  Process ssh(SshArgs(f.dir, server.Port(), "rsa",
                      Join(kSshRow, {"-N", "-L", "127.0.0.1:" + std::to_string(local) + ":127.0.0.1:" + f.g, "-R",
                                     "127.0.0.1:0:127.0.0.1:" + f.g, "-D", "127.0.0.1:" + std::to_string(socks)}),
                      {}),
              "/dev/null", "", f.dir.File("ssh.err"));
  // -R: the server takes a free port and says which.
  const int remote = NumberAfter(ssh, f.dir.File("ssh.err"), "Allocated port ");
  ASSERT_NE(remote, 0) << FileText(f.dir.File("ssh.err"));
  EXPECT_NE(FileText(f.dir.File("ssh.err")).find("for remote forward to 127.0.0.1:" + f.g), std::string::npos);
  ASSERT_TRUE(qtest::WaitForPort(local, kWaitLimit, &ssh)) << FileText(f.dir.File("ssh.err"));

  // -L: a megabyte each way, byte for byte; 10 bytes and the end of sending come back,
  // then the end.
  const std::string data = qtest::RandomBytes(1 << 20, 7);
  EXPECT_TRUE(Exchange(local, data) == kGreeting + data);
  EXPECT_EQ(Exchange(local, "0123456789"), kGreeting + std::string("0123456789"));
  // -R: the allocated port reaches the target.
  EXPECT_EQ(Exchange(remote, "through -R"), kGreeting + std::string("through -R"));
  // -D: a SOCKS5 client of ssh reaches the target through the server's responder.
  SSH::ConnectingSocket c;
  c.SetTarget(connecttest::Address("127.0.0.1", f.G));
  c.SetProxy(SSH::ConnectingSocket::PROXY_SOCKS5, connecttest::Address("127.0.0.1", socks), "", nullptr);
  ASSERT_TRUE(connecttest::Drive(c));
  EXPECT_EQ(connecttest::Outcome(c), "state 7");
  std::string line = connecttest::Leftover(c);
  for (int i = 0; i < 100 && line.find('\n') == std::string::npos; ++i) {
    c.GetSource().GeneralPump(CryptoPP::LWORD_MAX, 100);
    line += connecttest::Leftover(c);
  }
  EXPECT_EQ(line, kGreeting);
}

TEST(Forwarding, DemoClientForwardsThroughSshd) {
  if (!RunningAsRoot()) GTEST_SKIP() << "sshd logs in only root here, by key";
  Fixture f;
  const Sshd sshd(f.dir);
  const std::string data = qtest::RandomBytes(256 * 1024, 9);
  Process client(DemoClientArgs(sshd.Port(), "root", "dsa", "rsa",
                                Join(kClientRow, {"--local-forward", "0:127.0.0.1:" + f.g, "--remote-forward",
                                                  "127.0.0.1:0:127.0.0.1:" + f.g, "--no-command"}),
                                {}),
                 "/dev/null", "", f.dir.File("client.err"));
  const std::string err = f.dir.File("client.err");
  const int local = NumberAfter(client, err, "local forward 127.0.0.1:");
  const int remote = NumberAfter(client, err, "remote forward 127.0.0.1:");
  ASSERT_NE(local, 0) << FileText(err);
  ASSERT_NE(remote, 0) << FileText(err);
  EXPECT_NE(FileText(err).find("remote forward 127.0.0.1:" + std::to_string(remote) + " to 127.0.0.1:" + f.g),
            std::string::npos);

  // "direct-tcpip": sshd's log names the target and the originator the client sent.
  EXPECT_TRUE(Exchange(local, data) == kGreeting + data);
  const std::string log = sshd.WaitForLog(", target 127.0.0.1 port " + f.g, kWaitLimit);
  EXPECT_NE(log.find("server_request_direct_tcpip: originator 127.0.0.1 port "), std::string::npos) << log;
  EXPECT_NE(log.find(", target 127.0.0.1 port " + f.g), std::string::npos) << log;
  // "forwarded-tcpip": sshd's port comes back to the target here.
  EXPECT_TRUE(Exchange(remote, data) == kGreeting + data);
}

// The demo server's outbound connections through each proxy: ssh -W prints the
// target's version line; a proxy that refuses makes the open fail.
TEST(Forwarding, TheDemoServersResponderThroughProxies) {
  Fixture f;
  const std::string password = f.dir.Write("proxy-password", "secret\n");
  const std::string wrong = f.dir.Write("wrong-password", "wrong\n");
  Dante dante(f.dir);
  Microsocks microsocks(f.dir, "alice", "secret");
  Tinyproxy tinyproxy(f.dir, f.G, "alice", "secret");
  std::unique_ptr<Sshd> sshd;
  std::unique_ptr<SshSocks> sshSocks;
  if (RunningAsRoot()) {
    sshd = std::make_unique<Sshd>(f.dir);
    sshSocks = std::make_unique<SshSocks>(f.dir, *sshd);
  }
  const std::string d = std::to_string(dante.Port()), m = std::to_string(microsocks.Port()),
                    t = std::to_string(tinyproxy.Port());
  struct Row {
    std::string what;
    std::vector<std::string> proxy;
    std::string target;
    bool reaches;
  };
  std::vector<Row> rows = {
      {"dante, SOCKS4", {"--proxy", "socks4:127.0.0.1:" + d}, "127.0.0.1", true},
      {"dante, SOCKS4 to a name it cannot take", {"--proxy", "socks4:127.0.0.1:" + d}, "localhost", false},
      {"dante, SOCKS4 with the name resolved here",
       {"--proxy", "socks4:127.0.0.1:" + d, "--proxy-resolve-locally"},
       "localhost",
       true},
      {"dante, SOCKS5", {"--proxy", "socks5:127.0.0.1:" + d}, "127.0.0.1", true},
      {"dante, SOCKS5 to a name", {"--proxy", "socks5:127.0.0.1:" + d}, "localhost", true},
      {"microsocks",
       {"--proxy", "socks5:127.0.0.1:" + m, "--proxy-user", "alice", "--proxy-password-file", password},
       "127.0.0.1",
       true},
      {"microsocks, a wrong password",
       {"--proxy", "socks5:127.0.0.1:" + m, "--proxy-user", "alice", "--proxy-password-file", wrong},
       "127.0.0.1",
       false},
      {"tinyproxy",
       {"--proxy", "http:127.0.0.1:" + t, "--proxy-user", "alice", "--proxy-password-file", password},
       "127.0.0.1",
       true},
      {"tinyproxy, a wrong password",
       {"--proxy", "http:127.0.0.1:" + t, "--proxy-user", "alice", "--proxy-password-file", wrong},
       "127.0.0.1",
       false},
  };
  if (sshSocks) {
    const std::string s = std::to_string(sshSocks->Port());
    rows.push_back({"ssh -D, SOCKS4A", {"--proxy", "socks4:127.0.0.1:" + s}, "localhost", true});
    rows.push_back(
        {"ssh -D, SOCKS5", {"--proxy", "socks5:127.0.0.1:" + s, "--proxy-user", "alice"}, "127.0.0.1", true});
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    SCOPED_TRACE(row.what);
    std::vector<std::string> options{"--authorized-keys", AuthorizedKeysFile(f.dir), "--permit",
                                     row.target + ":" + f.g};
    // A server of its own for each row, with files of its own.
    DemoServer server(f.dir, "server" + std::to_string(i), Join(options, row.proxy));
    // microsocks closes both ways at the client's end: ssh's input ends only once
    // the target's first line is here, or the open has failed.
    const std::string name = "ssh" + std::to_string(i);
    CatSession ssh(f.dir, SshArgs(f.dir, server.Port(), "rsa", Join(kSshRow, {"-W", row.target + ":" + f.g}), {}),
                   name);
    if (row.reaches) {
      EXPECT_TRUE(ssh.Heard(kGreeting, kWaitLimit)) << ssh.Errors();
      EXPECT_EQ(ssh.End(), 0) << ssh.Errors();
      EXPECT_EQ(FileText(f.dir.File(name + ".out")), kGreeting);
    } else {
      const std::string failed = "open failed: connect failed";
      EXPECT_NE(ssh.WaitForErrors(failed, kWaitLimit).find(failed), std::string::npos) << ssh.Errors();
      ssh.End();
    }
  }
}

}  // namespace
}  // namespace forwarding_tests
}  // namespace demotest

namespace demotest {
namespace forwarding_tests {
namespace {

// paramiko's client asks the demo server for remote forwards: 127.0.0.1 only, the
// open names the address and port that were connected, a cancel ends the listening.
TEST(Forwarding, RemoteForwardsJudgedByParamiko) {
  const qtest::TempDir dir("paramiko-forward");
  DemoServer server(dir, "server", {"--authorized-keys", AuthorizedKeysFile(dir)});
  const int status = RunToEnd({"/usr/bin/python3", qtest::OracleScript("paramiko_forward.py"),
                               std::to_string(server.Port()), "test", SharedKeys().userRsa.privatePath},
                              "/dev/null", dir.File("out"), dir.File("err"), 60);
  EXPECT_EQ(status, 0) << FileText(dir.File("err"));
  EXPECT_EQ(FileText(dir.File("out")),
            "0.0.0.0 refused\n10.1.2.3 refused\n127.0.0.1 granted\nopened for 127.0.0.1:the port from 127.0.0.1\n"
            "channel got ping\nclient got pong\nrefused after the cancel\n");
}

}  // namespace
}  // namespace forwarding_tests
}  // namespace demotest
