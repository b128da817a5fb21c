// Re-keys the engine starts while many forwarded connections carry data, judged by
// OpenSSH: 100 connections of 8 MiB each way through ssh's -D and the demo server,
// and uploads through the demo client's remote forward and sshd, with the engine
// re-keying every 32 MiB. Every byte comes back and the connection stays up.
#include "SSH2/quassh/demo/peers/demo_peers.h"
#include "SSH2/quassh/tests/connect_support.h"
#include "testing/source_tree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace demotest {
namespace rekey_traffic_tests {
namespace {

using connecttest::ScriptServer;

const char kConnections[] = "100";
const char kBytesEach[] = "8388608";
const char kRekeyBytes[] = "33554432";
// How long the load may take on a loaded machine.
const double kLoadSeconds = 600;

// Counts the lines of the log that hold `text`.
int Count(const std::string& log, const std::string& text) {
  int n = 0;
  for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
  return n;
}

// echo_load.py's run to its end: its status, its report in `out`.
int RunLoad(const qtest::TempDir& dir, const std::vector<std::string>& how, std::string& out) {
  std::vector<std::string> argv{"/usr/bin/python3", qtest::OracleScript("echo_load.py")};
  argv.insert(argv.end(), how.begin(), how.end());
  argv.insert(argv.end(), {kConnections, kBytesEach});
  const int status = RunToEnd(argv, "/dev/null", dir.File("load.out"), dir.File("load.err"), kLoadSeconds);
  out = FileText(dir.File("load.out")) + FileText(dir.File("load.err"));
  return status;
}

const std::string kEchoed = std::string("echoed ") + kConnections + " of " + kConnections + "\n";

TEST(RekeyTraffic, SshDynamicForwardThroughTheDemoServer) {
  const qtest::TempDir dir("rekey-socks");
  const ScriptServer echo("greeting_server.py", {});
  const std::string target = "127.0.0.1:" + std::to_string(echo.Port());
  DemoServer server(dir, "server",
                    {"--authorized-keys", AuthorizedKeysFile(dir), "--permit", target, "--rekey-bytes", kRekeyBytes});
  const int socks = FreePort();
  Process ssh(SshArgs(dir, server.Port(), "rsa",
                      {"-o", "KexAlgorithms=diffie-hellman-group14-sha1", "-o", "HostKeyAlgorithms=ssh-rsa", "-o",
                       "Ciphers=aes128-cbc", "-o", "MACs=hmac-sha1", "-N", "-D", "127.0.0.1:" + std::to_string(socks)},
                      {}),
              "/dev/null", "", dir.File("ssh.err"));
  ASSERT_TRUE(qtest::WaitForPort(socks, 60, &ssh)) << FileText(dir.File("ssh.err"));

  std::string report;
  EXPECT_EQ(RunLoad(dir, {"socks5", std::to_string(socks), std::to_string(echo.Port())}, report), 0) << report;
  EXPECT_EQ(report, kEchoed);
  EXPECT_TRUE(ssh.Running()) << FileText(dir.File("ssh.err"));
  EXPECT_EQ(server.Errors().find("connection ended"), std::string::npos) << server.Errors();
  // The first exchange and the server's re-keys, each answered by ssh.
  EXPECT_GT(Count(FileText(dir.File("ssh.err")), "SSH2_MSG_NEWKEYS received"), 10) << FileText(dir.File("ssh.err"));
}

TEST(RekeyTraffic, UploadsThroughTheDemoClientsRemoteForward) {
  if (!RunningAsRoot()) GTEST_SKIP() << "sshd logs in only root here, by key";
  const qtest::TempDir dir("rekey-remote");
  const ScriptServer echo("greeting_server.py", {});
  const Sshd sshd(dir);
  const std::string err = dir.File("client.err");
  Process client(DemoClientArgs(sshd.Port(), "root", "dsa", "rsa",
                                {"--kex", "diffie-hellman-group14-sha1", "--ciphers", "aes128-cbc", "--macs",
                                 "hmac-sha1", "--rekey-bytes", kRekeyBytes, "--remote-forward",
                                 "127.0.0.1:0:127.0.0.1:" + std::to_string(echo.Port()), "--no-command"},
                                {}),
                 "/dev/null", "", err);
  const std::string prefix = "remote forward 127.0.0.1:";
  const std::string said = WaitForText(err, " to 127.0.0.1:", 60, 0, &client);
  const std::size_t at = said.find(prefix);
  ASSERT_NE(at, std::string::npos) << said;
  const int port = std::atoi(said.c_str() + at + prefix.size());

  std::string report;
  EXPECT_EQ(RunLoad(dir, {"direct", std::to_string(port)}, report), 0) << report;
  EXPECT_EQ(report, kEchoed);
  EXPECT_TRUE(client.Running()) << FileText(err);
  EXPECT_GT(Count(sshd.Log(), "SSH2_MSG_NEWKEYS received"), 10) << sshd.Log();
}

}  // namespace
}  // namespace rekey_traffic_tests
}  // namespace demotest
