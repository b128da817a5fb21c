// The demo server serves its connections at once, each on a thread of its
// own, up to its bound. Nothing here waits a fixed time: each test waits for
// what can only happen when connections are served side by side.
#include "SSH2/quassh/demo/peers/demo_peers.h"
#include "SSH2/quassh/demo/peers/raw_connection.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// A program (ssh "cat") whose input is a FIFO the test writes.
class CatSession {
 public:
  CatSession(const qtest::TempDir& dir, const std::vector<std::string>& argv, const std::string& name)
      : m_in(dir.File(name + ".in")), m_out(dir.File(name + ".out")), m_err(dir.File(name + ".err")) {
    if (::mkfifo(m_in.c_str(), 0600) != 0) throw std::runtime_error("cannot make " + m_in);
    m_process = std::make_unique<Process>(argv, m_in, m_out, m_err);
    // ssh opens its end as it starts; until then a writer cannot open.
    const auto end = Clock::now() + std::chrono::duration<double>(kLimit);
    while ((m_writer = ::open(m_in.c_str(), O_WRONLY | O_NONBLOCK)) < 0 && Clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (m_writer < 0) throw std::runtime_error("ssh did not open its input: " + Errors());
    ::fcntl(m_writer, F_SETFL, 0);
  }
  // A session not ended by the test is killed.
  ~CatSession() {
    if (m_writer >= 0) ::close(m_writer);
  }

  void Say(const std::string& line) const {
    if (::write(m_writer, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
      throw std::runtime_error("cannot write to ssh");
  }
  // Whether everything said came back within `seconds`.
  bool Heard(const std::string& text, double seconds) const {
    return WaitForText(m_out, text, seconds).find(text) != std::string::npos;
  }
  // Ends the input; ssh's status.
  int End() {
    if (m_writer >= 0) ::close(m_writer);
    m_writer = -1;
    return m_process->Wait(kLimit);
  }
  std::string Errors() const { return FileText(m_err); }

 private:
  std::string m_in, m_out, m_err;
  std::unique_ptr<Process> m_process;
  int m_writer = -1;
};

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
  DemoServer server(dir, "server", {"--authorized-keys", AuthorizedKeysFile(dir)});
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

// Beyond --max-concurrent a connection hears why and is closed at once; a
// connection's end frees its place.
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
  EXPECT_EQ(third.ReceiveLine(), "connection refused: 2 served at once\r\n");
  EXPECT_TRUE(third.ClosedWithin(kLimit));
  EXPECT_NE(server.Errors().find("connection refused: 2 served at once\n"), std::string::npos) << server.Errors();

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
