// The demo server's descriptors judged by OpenSSH's ssh: under a descriptor
// limit of 1,024 one user's many forwarded connections lock nobody out and end
// nothing, and a channel refused for want of descriptors says why.
#include "SSH2/quassh/demo/descriptor_budget.h"
#include "SSH2/quassh/demo/peers/demo_peers.h"
#include "SSH2/quassh/demo/peers/raw_connection.h"
#include "SSH2/quassh/tests/connect_support.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace demotest {
namespace descriptor_tests {
namespace {

const double kLimit = 60;  // seconds for anything to happen at all
// Connections the test holds at once, beyond its other descriptors.
const rlim_t kTestDescriptors = 1500;

const std::vector<std::string>& kSshRow = SshRsaRow();

// The demo server under a descriptor limit ("SOFT:HARD").
std::vector<std::string> Limited(const std::string& limit) { return {"prlimit", "--nofile=" + limit, "--"}; }

class Descriptors : public ::testing::Test {
 protected:
  void SetUp() override {
    // A write to an ssh that has ended fails instead of ending the test program.
    std::signal(SIGPIPE, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_cur < kTestDescriptors) {
      limit.rlim_cur = std::min(limit.rlim_max, kTestDescriptors);
      setrlimit(RLIMIT_NOFILE, &limit);
    }
    if (limit.rlim_cur < kTestDescriptors) GTEST_SKIP() << "the test cannot open its connections";
  }
  const qtest::TempDir dir{"descriptors"};
};

// A listener on 127.0.0.1 that never accepts: what connects stays in its queue.
class Unaccepting {
 public:
  Unaccepting()
      : m_process({"/usr/bin/python3", "-c",
                   "import socket, time\n"
                   "s = socket.socket()\n"
                   "s.bind(('127.0.0.1', 0))\n"
                   "s.listen(4096)\n"
                   "print('port %d' % s.getsockname()[1], flush=True)\n"
                   "time.sleep(3600)\n"},
                  "/dev/null", m_dir.File("out"), "") {
    const std::string text = WaitForText(m_dir.File("out"), "\n", kLimit, 0, &m_process);
    if (text.rfind("port ", 0) == 0) m_port = std::atoi(text.c_str() + 5);
    EXPECT_NE(m_port, 0) << text;
  }
  int Port() const { return m_port; }

 private:
  qtest::TempDir m_dir{"unaccepting"};
  Process m_process;
  int m_port = 0;
};

// Waits until nothing waits to be accepted on 127.0.0.1:port (or nothing listens
// there any more); whether that came within `seconds`.
bool AllAccepted(int port, double seconds) {
  std::ostringstream local;
  local << "0100007F:" << std::uppercase << std::hex << port;
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    bool waiting = false;
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);
    while (std::getline(table, line)) {
      std::istringstream fields(line);
      std::string slot, address, remote, state, queues;
      fields >> slot >> address >> remote >> state >> queues;
      // A listener's receive queue counts the connections not yet accepted.
      if (address == local.str() && state == "0A") waiting = queues.substr(queues.find(':') + 1) != "00000000";
    }
    if (!waiting) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// One user's 600 connections at once through ssh's -L while the server runs
// with a soft limit of 1,024: raised to a hard limit of 4,096 all of them are
// served; with a hard limit of 1,024 those beyond what the server can spare are
// refused with reason 4 and its text. Meanwhile a second login goes through.
TEST_F(Descriptors, ASecondUserLogsInWhileOneHoldsSixHundredForwards) {
  connecttest::ScriptServer greeter("greeting_server.py", {});
  const std::string target = "127.0.0.1:" + std::to_string(greeter.Port());
  const struct Case {
    std::string limit;
    bool allServed;
  } cases[] = {{"1024:4096", true}, {"1024:1024", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    const std::string name = c.allServed ? "raised" : "bound";
    DemoServer server(dir, name, {"--authorized-keys", AuthorizedKeysFile(dir), "--permit", target}, Limited(c.limit));
    const std::string first = dir.File(name + ".first.err"), second = dir.File(name + ".second.err");
    const int local = FreePort();
    Process ssh(SshArgs(dir, server.Port(), "rsa",
                        Join(kSshRow, {"-N", "-L", "127.0.0.1:" + std::to_string(local) + ":" + target}), {}),
                "/dev/null", "", first);
    ASSERT_TRUE(qtest::WaitForPort(local, kLimit, &ssh)) << FileText(first);

    std::vector<std::unique_ptr<RawConnection>> connections;
    for (int i = 0; i < 600; ++i) connections.push_back(std::make_unique<RawConnection>(local));
    int served = 0, refused = 0;
    // On a busy machine a connection may wait for its turn far longer than usual.
    for (auto& connection : connections) {
      const std::string line = connection->ReceiveLine(kLimit);
      if (line == connecttest::kGreeting) ++served;
      if (line.empty() && connection->ClosedWithin(0)) ++refused;
    }

    EXPECT_EQ(RunToEnd(SshArgs(dir, server.Port(), "rsa", kSshRow, {"echo", "hello"}), "/dev/null",
                       dir.File("second.out"), second, kLimit),
              0)
        << FileText(second) << server.Errors();
    EXPECT_EQ(FileText(dir.File("second.out")), "hello\n");
    EXPECT_EQ(served + refused, 600);
    if (c.allServed) {
      EXPECT_EQ(served, 600) << FileText(first);
    } else {
      EXPECT_GE(served, 100);
      EXPECT_LT(served, 600);
      EXPECT_NE(FileText(first).find("open failed: resource shortage: no descriptor to spare"), std::string::npos)
          << FileText(first);
    }
    // The second connection has ended, the first goes on.
    const std::string errors = server.WaitForEnd(kLimit);
    EXPECT_NE(errors.find("connection ended"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("connection ended"), errors.rfind("connection ended")) << errors;
  }
}

// 1,100 connections at once to the listener of ssh's -R on a server with 1,024
// descriptors, each to be forwarded to a target that never answers: those the
// server cannot spare descriptors for are closed, and the user's connection
// goes on.
TEST_F(Descriptors, AFloodOnARemoteForwardEndsNothing) {
  auto target = std::make_unique<Unaccepting>();
  DemoServer server(dir, "server", {"--authorized-keys", AuthorizedKeysFile(dir)}, Limited("1024:1024"));
  CatSession user(dir,
                  SshArgs(dir, server.Port(), "rsa",
                          Join(kSshRow, {"-R", "127.0.0.1:0:127.0.0.1:" + std::to_string(target->Port())}), {"cat"}),
                  "user");
  const std::string prefix = "Allocated port ";
  const std::string allocated = user.WaitForErrors(prefix, kLimit);
  ASSERT_NE(allocated.find(prefix), std::string::npos) << allocated;
  const int port = std::atoi(allocated.c_str() + allocated.find(prefix) + prefix.size());

  std::vector<std::unique_ptr<RawConnection>> flood;
  try {
    for (int i = 0; i < 1100; ++i) flood.push_back(std::make_unique<RawConnection>(port));
  } catch (const std::runtime_error& e) {
    ADD_FAILURE() << e.what() << " after " << flood.size() << "\n" << server.Errors();
  }
  ASSERT_TRUE(AllAccepted(port, kLimit));

  user.Say("still there\n");
  EXPECT_TRUE(user.Heard("still there\n", kLimit)) << user.Errors() << server.Errors();
  EXPECT_EQ(server.Errors().find("connection ended"), std::string::npos) << server.Errors();
  // ssh ends once its forwarded connections have: the target's go first.
  flood.clear();
  target.reset();
  EXPECT_EQ(user.End(), 0) << user.Errors();
}

// The budget itself: shares up to the capacity, given back whole or in part.
TEST(DescriptorBudget, SharesStayWithinTheCapacity) {
  demo::DescriptorBudget budget;
  budget.Limit(3);
  demo::DescriptorBudget::Share two = budget.Take(2);
  EXPECT_TRUE(two);
  EXPECT_FALSE(budget.Take(2));
  {
    demo::DescriptorBudget::Share one = budget.Take(1);
    EXPECT_TRUE(one);
    EXPECT_EQ(budget.Held(), 3u);
  }
  two.Keep(1);
  EXPECT_EQ(budget.Held(), 1u);
  demo::DescriptorBudget::Share moved = std::move(two);
  EXPECT_FALSE(two);
  EXPECT_TRUE(budget.Take(2));
  moved = demo::DescriptorBudget::Share();
  EXPECT_EQ(budget.Held(), 0u);
}

}  // namespace
}  // namespace descriptor_tests
}  // namespace demotest
