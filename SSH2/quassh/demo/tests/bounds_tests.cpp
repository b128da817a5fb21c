// The demo server's bounds judged by OpenSSH's ssh and paramiko: what one
// connection may open, and how many connections may wait to log in. Ordinary
// use never meets them; connections that never log in hold up nobody else.
#include "SSH2/quassh/demo/peers/demo_peers.h"
#include "SSH2/quassh/demo/peers/raw_connection.h"
#include "SSH2/quassh/tests/connect_support.h"
#include "testing/source_tree.h"

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <string>
#include <vector>

namespace demotest {
namespace bounds_tests {
namespace {

const double kLimit = 180;  // seconds for anything to happen at all
const char kStartupRefusal[] = "connection refused: too many connections not yet logged in\r\n";

const std::vector<std::string>& kSshRow = SshRsaRow();

class Bounds : public ::testing::Test {
 protected:
  // A write to an ssh that has ended fails instead of ending the test program.
  void SetUp() override { std::signal(SIGPIPE, SIG_IGN); }
  const qtest::TempDir dir{"bounds"};
};

// n connections at once through a forwarded port to the greeter, each
// greeted and echoed while all are open; how many were served.
int ServedAtOnce(int port, int n) {
  std::vector<std::unique_ptr<RawConnection>> connections;
  for (int i = 0; i < n; ++i) connections.push_back(std::make_unique<RawConnection>(port));
  int served = 0;
  for (int i = 0; i < n; ++i) {
    RawConnection& c = *connections[static_cast<std::size_t>(i)];
    const std::string line = "connection " + std::to_string(i) + "\n";
    if (c.ReceiveLine() != connecttest::kGreeting) continue;
    c.Send(line);
    if (c.Receive(line.size()) == line) ++served;
  }
  return served;
}

// Ten sessions through one ssh connection (a master and its clients) hold
// every session place; forwarded connections have places of their own, so 15
// and then 100 at once through its -L are all served, and the eleventh
// session is still refused.
TEST_F(Bounds, ForwardedConnectionsAreNoSessions) {
  connecttest::ScriptServer greeter("greeting_server.py", {});
  const std::string target = "127.0.0.1:" + std::to_string(greeter.Port());
  DemoServer server(dir, "server", {"--authorized-keys", AuthorizedKeysFile(dir), "--permit", target});
  const int local = FreePort();
  // ssh's control socket by its name in the folder where the ssh processes work: its full
  // path may be too long for a socket's.
  const qtest::WorkingFolder working(dir.Path());
  const std::string control = "control";
  Process master(
      SshArgs(dir, server.Port(), "rsa",
              Join(kSshRow, {"-N", "-M", "-S", control, "-L", "127.0.0.1:" + std::to_string(local) + ":" + target}),
              {}),
      "/dev/null", "", dir.File("master.err"));
  ASSERT_TRUE(qtest::WaitForPort(local, kLimit, &master)) << FileText(dir.File("master.err"));
  const auto sessionArgs = [&](const std::vector<std::string>& command) {
    return SshArgs(dir, server.Port(), "rsa", {"-S", control, "-o", "ControlMaster=no"}, command);
  };

  std::vector<std::unique_ptr<CatSession>> sessions;
  for (int i = 0; i < 10; ++i) {
    sessions.push_back(std::make_unique<CatSession>(dir, sessionArgs({"cat"}), "session" + std::to_string(i)));
    sessions.back()->Say("session " + std::to_string(i) + "\n");
    ASSERT_TRUE(sessions.back()->Heard("session " + std::to_string(i) + "\n", kLimit))
        << sessions.back()->Errors() << FileText(dir.File("master.err"));
  }

  for (int n : {15, 100}) EXPECT_EQ(ServedAtOnce(local, n), n) << FileText(dir.File("master.err"));

  EXPECT_NE(RunToEnd(sessionArgs({"echo", "eleventh"}), "/dev/null", dir.File("eleventh.out"), dir.File("eleventh.err"),
                     kLimit),
            0);
  EXPECT_EQ(FileText(dir.File("eleventh.out")), "");
  // The master, still running, may log after its client has ended.
  const std::string shortage = "open failed: resource shortage: too many open channels";
  EXPECT_NE(WaitForText(dir.File("master.err"), shortage, kLimit, 0, &master).find(shortage), std::string::npos)
      << FileText(dir.File("master.err"));

  for (auto& session : sessions) EXPECT_EQ(session->End(), 0) << session->Errors();
}

// A client that sends its version line and half a KEXINIT (a packet of 1,004
// bytes), then nothing.
std::unique_ptr<RawConnection> HalfOpen(int port) {
  auto connection = std::make_unique<RawConnection>(port);
  connection->Send("SSH-2.0-half_open\r\n" + std::string("\0\0\x03\xec\x06\x14", 6) + std::string(100, 'k'));
  return connection;
}

// 150 half-open connections: from the tenth on, more and more of them are
// turned away, each hearing why and an orderly close; the rest wait for
// their login time. Meanwhile a user logged in before goes on, and ssh and
// paramiko log in, trying again while they are turned away.
TEST_F(Bounds, HalfOpenConnectionsHoldUpNobody) {
  DemoServer server(dir, "server", {"--authorized-keys", AuthorizedKeysFile(dir), "--auth-timeout", "600"});
  CatSession before(dir, SshArgs(dir, server.Port(), "rsa", kSshRow, {"cat"}), "before");
  before.Say("one\n");
  ASSERT_TRUE(before.Heard("one\n", kLimit)) << before.Errors();

  std::vector<std::unique_ptr<RawConnection>> halfOpen;
  for (int i = 0; i < 150; ++i) halfOpen.push_back(HalfOpen(server.Port()));
  int waiting = 0;
  for (auto& connection : halfOpen) {
    const std::string line = connection->ReceiveLine();
    if (line == kStartupRefusal) {
      EXPECT_TRUE(connection->ClosedWithin(kLimit));
      EXPECT_FALSE(connection->WasReset());
    } else {
      EXPECT_EQ(line.substr(0, 8), "SSH-2.0-") << line;
      ++waiting;
    }
  }
  EXPECT_GE(waiting, 10);
  EXPECT_LT(waiting, 100);

  int tries = 0;
  for (int status = -1; status != 0 && tries < 100; ++tries)
    status = RunToEnd(SshArgs(dir, server.Port(), "rsa", kSshRow, {"echo", "hello"}), "/dev/null", dir.File("ssh.out"),
                      dir.File("ssh.err"), kLimit);
  EXPECT_EQ(FileText(dir.File("ssh.out")), "hello\n") << tries << " tries\n" << FileText(dir.File("ssh.err"));
  EXPECT_EQ(RunToEnd({"/usr/bin/python3", qtest::OracleScript("paramiko_login.py"), std::to_string(server.Port()),
                      "test", SharedKeys().userRsa.privatePath, "100"},
                     "/dev/null", dir.File("paramiko.out"), dir.File("paramiko.err"), kLimit),
            0)
      << FileText(dir.File("paramiko.err"));
  const std::string paramiko = FileText(dir.File("paramiko.out"));
  EXPECT_TRUE(paramiko == "hello\n" || paramiko == "hello\nclosed\n") << paramiko;

  before.Say("two\n");
  EXPECT_TRUE(before.Heard("one\ntwo\n", kLimit)) << before.Errors();
  EXPECT_EQ(before.End(), 0) << before.Errors();
}

// Only connections not yet logged in count: with two users logged in, two
// half-open connections still get places, the third is turned away, and so
// is ssh until the login time of the two is up.
TEST_F(Bounds, OnlyConnectionsNotLoggedInCount) {
  DemoServer server(dir, "server",
                    {"--authorized-keys", AuthorizedKeysFile(dir), "--max-startups", "2", "--auth-timeout", "3"});
  const std::vector<std::string> cat = SshArgs(dir, server.Port(), "rsa", kSshRow, {"cat"});
  CatSession first(dir, cat, "first"), second(dir, cat, "second");
  first.Say("one\n");
  second.Say("two\n");
  ASSERT_TRUE(first.Heard("one\n", kLimit)) << first.Errors();
  ASSERT_TRUE(second.Heard("two\n", kLimit)) << second.Errors();

  std::vector<std::unique_ptr<RawConnection>> waiting;
  for (int i = 0; i < 2; ++i) {
    waiting.push_back(HalfOpen(server.Port()));
    EXPECT_EQ(waiting.back()->ReceiveLine().substr(0, 8), "SSH-2.0-");
  }
  const std::unique_ptr<RawConnection> third = HalfOpen(server.Port());
  EXPECT_EQ(third->ReceiveLine(), kStartupRefusal);
  EXPECT_TRUE(third->ClosedWithin(kLimit));
  EXPECT_FALSE(third->WasReset());

  const std::vector<std::string> echo = SshArgs(dir, server.Port(), "rsa", kSshRow, {"echo", "hello"});
  EXPECT_EQ(RunToEnd(echo, "/dev/null", dir.File("out"), dir.File("refused.err"), kLimit), 255);
  EXPECT_NE(FileText(dir.File("refused.err")).find("Connection closed by remote host"), std::string::npos)
      << FileText(dir.File("refused.err"));

  // The login time: the server's KEXINIT, then its DISCONNECT.
  for (auto& connection : waiting) {
    EXPECT_EQ(connection->ReceivePacket().substr(0, 1), "\x14");
    EXPECT_NE(connection->ReceivePacket().find("authentication timed out"), std::string::npos);
    EXPECT_TRUE(connection->ClosedWithin(kLimit));
  }
  EXPECT_EQ(RunToEnd(echo, "/dev/null", dir.File("out"), dir.File("ssh.err"), kLimit), 0)
      << FileText(dir.File("ssh.err"));
  EXPECT_EQ(FileText(dir.File("out")), "hello\n");
  first.Say("three\n");
  EXPECT_TRUE(first.Heard("one\nthree\n", kLimit)) << first.Errors();
  EXPECT_EQ(first.End(), 0) << first.Errors();
  EXPECT_EQ(second.End(), 0) << second.Errors();
}

}  // namespace
}  // namespace bounds_tests
}  // namespace demotest
