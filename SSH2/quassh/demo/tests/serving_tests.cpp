// The demo server serves its connections at once, each on a thread of its
// own, up to its bound. Nothing here waits a fixed time: each test waits for
// what can only happen when connections are served side by side.
#include "SSH2/quassh/demo/peers/demo_peers.h"
#include "SSH2/quassh/demo/peers/raw_connection.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <stdexcept>
#include <thread>

namespace demotest {
namespace serving_tests {
namespace {

using Clock = std::chrono::steady_clock;

const double kLimit = 180;  // seconds for anything to happen at all

int CountOf(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// ssh running "cat" on the demo server; its arguments made once, since
// making them writes the known-hosts file the running ones read.
std::vector<std::string> SshCat(const qtest::TempDir& dir, int port) {
  return SshArgs(dir, port, "rsa",
                 {"-o", "KexAlgorithms=diffie-hellman-group14-sha1", "-o", "HostKeyAlgorithms=ssh-rsa", "-o",
                  "Ciphers=aes128-cbc", "-o", "MACs=hmac-sha1"},
                 {"cat"});
}

class Serving : public ::testing::Test {
 protected:
  // A write to an ssh that has ended fails instead of ending the test program.
  void SetUp() override { std::signal(SIGPIPE, SIG_IGN); }
};

// A connection that never says a word holds up nobody: another client logs in
// and is done while it still waits.
TEST_F(Serving, SilentConnectionDelaysNoLogin) {
  const qtest::TempDir dir("serving");
  DemoServer server(
      dir, "server",
      {"--authorized-keys", AuthorizedKeysFile(dir), "--response-timeout", "3600", "--auth-timeout", "3600"});
  RawConnection silent(server.Port());
  EXPECT_EQ(silent.ReceiveLine().substr(0, 8), "SSH-2.0-");
  EXPECT_EQ(RunToEnd(DemoClientArgs(server.Port(), "test", "rsa", "rsa", {}, {"echo", "hello"}), "/dev/null",
                     dir.File("out"), dir.File("client.err"), kLimit),
            0)
      << FileText(dir.File("client.err"));
  EXPECT_EQ(FileText(dir.File("out")), "hello\n");
  EXPECT_EQ(CountOf(server.WaitForEnd(kLimit), "connection ended"), 1) << server.Errors();
  EXPECT_FALSE(silent.ClosedWithin(0));
}

// Twenty clients each keep "cat" open until all twenty have had their line
// back: possible only when all are served at once.
TEST_F(Serving, TwentyClientsAtOnce) {
  const qtest::TempDir dir("serving");
  // None of them is dropped while not yet logged in.
  DemoServer server(dir, "server", {"--authorized-keys", AuthorizedKeysFile(dir), "--max-startups", "20"});
  const std::vector<std::string> ssh = SshCat(dir, server.Port());
  std::vector<std::unique_ptr<CatSession>> sessions;
  for (int i = 0; i < 20; ++i) {
    sessions.push_back(std::make_unique<CatSession>(dir, ssh, "ssh" + std::to_string(i)));
    sessions.back()->Say("line " + std::to_string(i) + "\n");
  }
  const auto end = Clock::now() + std::chrono::duration<double>(kLimit);
  for (std::size_t i = 0; i < sessions.size(); ++i) {
    const double left = std::chrono::duration<double>(end - Clock::now()).count();
    ASSERT_TRUE(sessions[i]->Heard("line " + std::to_string(i) + "\n", std::max(left, 0.0)))
        << i << ": " << sessions[i]->Errors() << server.Errors();
  }
  for (auto& session : sessions) EXPECT_EQ(session->End(), 0) << session->Errors();
  EXPECT_EQ(CountOf(server.WaitForEnd(kLimit, 20), "connection ended"), 20) << server.Errors();
}

// Beyond --max-concurrent a connection hears why and is closed, in order even
// when its version line has come in; a connection's end frees its place.
TEST_F(Serving, BoundOnConnectionsAtOnce) {
  const qtest::TempDir dir("serving");
  DemoServer server(dir, "server", {"--authorized-keys", AuthorizedKeysFile(dir), "--max-concurrent", "2"});
  const std::vector<std::string> ssh = SshCat(dir, server.Port());
  CatSession first(dir, ssh, "first"), second(dir, ssh, "second");
  first.Say("one\n");
  second.Say("two\n");
  ASSERT_TRUE(first.Heard("one\n", kLimit)) << first.Errors();
  ASSERT_TRUE(second.Heard("two\n", kLimit)) << second.Errors();

  RawConnection third(server.Port());
  third.Send("SSH-2.0-third\r\n");
  EXPECT_EQ(third.ReceiveLine(), "connection refused: 2 served at once\r\n");
  EXPECT_TRUE(third.ClosedWithin(kLimit));
  EXPECT_FALSE(third.WasReset());
  // The server tells the client first, then logs.
  const std::string refused = "connection refused: 2 served at once\n";
  EXPECT_NE(server.WaitForErrors(refused, kLimit).find(refused), std::string::npos) << server.Errors();

  // The end is told once the place is free.
  EXPECT_EQ(first.End(), 0) << first.Errors();
  EXPECT_EQ(CountOf(server.WaitForEnd(kLimit, 1), "connection ended"), 1) << server.Errors();
  EXPECT_EQ(RunToEnd(DemoClientArgs(server.Port(), "test", "rsa", "rsa", {}, {"echo", "in its place"}), "/dev/null",
                     dir.File("out"), dir.File("client.err"), kLimit),
            0)
      << FileText(dir.File("client.err"));
  EXPECT_EQ(FileText(dir.File("out")), "in its place\n");
  second.Say("still\n");
  EXPECT_TRUE(second.Heard("two\nstill\n", kLimit)) << second.Errors();
  EXPECT_EQ(second.End(), 0) << second.Errors();
  EXPECT_EQ(CountOf(server.Errors(), "connection refused"), 1) << server.Errors();
}

}  // namespace
}  // namespace serving_tests
}  // namespace demotest
