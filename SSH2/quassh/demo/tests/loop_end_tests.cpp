// How the demo client's loop ends when its server goes away mid-session.
#include "SSH2/quassh/demo/peers/demo_peers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

namespace demotest {
namespace loop_end_tests {
namespace {

// The server freezes while a keep-alive request of the client waits for its
// reply, then dies: the client ends with RemoteDisconnect and lets go of the
// pending request cleanly (no use of its freed reply handler).
TEST(LoopEnd, ServerDiesWhileAKeepAliveIsPending) {
  const qtest::TempDir dir("loop");
  DemoServer server(dir, "server", {"--authorized-keys", AuthorizedKeysFile(dir)});
  const std::string input = dir.File("input");
  ASSERT_EQ(::mkfifo(input.c_str(), 0600), 0);
  Process client(
      DemoClientArgs(server.Port(), "test", "rsa", "rsa", {"--keepalive", "1", "--response-timeout", "30"}, {"cat"}),
      input, dir.File("out"), dir.File("client.err"));
  const int writer = ::open(input.c_str(), O_WRONLY);
  ASSERT_EQ(::write(writer, "ping\n", 5), 5);
  EXPECT_EQ(WaitForText(dir.File("out"), "ping\n", kWaitLimit, 0, &client), "ping\n")
      << FileText(dir.File("client.err"));
  server.GetProcess().Signal(SIGSTOP);
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  server.GetProcess().Signal(SIGKILL);
  EXPECT_EQ(client.Wait(kWaitLimit), 255);
  ::close(writer);
  const std::string errors = FileText(dir.File("client.err"));
  EXPECT_NE(errors.find("connection ended: SSH::RemoteDisconnect; disconnect: none"), std::string::npos) << errors;
  EXPECT_EQ(errors.find("AddressSanitizer"), std::string::npos) << errors;
}

}  // namespace
}  // namespace loop_end_tests
}  // namespace demotest
