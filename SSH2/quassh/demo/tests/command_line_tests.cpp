// The demo programs' command lines as a user meets them: --help, and keys made by
// ssh-keygen in forms the programs cannot take, each named by its file and line.
#include "SSH2/quassh/demo/peers/demo_peers.h"

#include "testing/judges.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace demotest {
namespace command_line_tests {
namespace {

TEST(DemoCommandLine, HelpPrintsTheUsageAloneAndEndsZero) {
  const qtest::TempDir dir("help");
  const struct {
    std::string program, usage;
    std::vector<std::string> arguments;
  } cases[] = {
      {DemoServerPath(), "usage: quassh-demo-server ", {"--help"}},
      {DemoServerPath(), "usage: quassh-demo-server ", {"--port", "0", "--help"}},
      {DemoClientPath(), "usage: quassh-demo-client ", {"--help"}},
      {DemoClientPath(), "usage: quassh-demo-client ", {"--port", "22", "--help"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv{c.program};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    SCOPED_TRACE(c.program + " " + c.arguments.front());
    EXPECT_EQ(RunToEnd(argv, "/dev/null", dir.File("out"), dir.File("err")), 0);
    EXPECT_EQ(FileText(dir.File("out")).rfind(c.usage, 0), 0u) << FileText(dir.File("out"));
    EXPECT_EQ(FileText(dir.File("err")), "");
  }
}

// Each file as ssh-keygen writes it; the program stops before it serves or connects,
// naming the file and the line it cannot take.
TEST(DemoCommandLine, AKeyItCannotTakeNamesItsFileAndLine) {
  const qtest::TempDir dir("keys");
  const qtest::KeygenKey ed25519 = qtest::MakeKeygenKey(dir, "ed25519", "ed25519", 0, "newcomer");
  const qtest::KeygenKey openRsa = qtest::MakeKeygenKey(dir, "rsa_openssh", "rsa", 2048, "own form");
  const std::string encrypted = dir.File("rsa_encrypted");
  qtest::Shell("ssh-keygen -q -t rsa -b 2048 -m PEM -N secret-words -f " + qtest::Quote(encrypted));
  // A comment and a key it takes before the ed25519 line.
  const std::string authorized = dir.Write(
      "authorized", "# my keys\n" + qtest::ReadFile(SharedKeys().userRsa.pubPath) + qtest::ReadFile(ed25519.pubPath));
  const std::string host = SharedKeys().hostRsa.privatePath;
  const struct {
    std::vector<std::string> argv;
    int status;
    std::string message;
  } cases[] = {
      {{DemoServerPath(), "--host-key", host, "--authorized-keys", authorized},
       1,
       "quassh-demo-server: " + authorized + ":3: unsupported algorithm \"ssh-ed25519\""},
      {{DemoServerPath(), "--host-key", ed25519.privatePath},
       1,
       "quassh-demo-server: " + ed25519.privatePath + ":1: an OPENSSH PRIVATE KEY;"},
      {{DemoServerPath(), "--host-key", host, "--host-key", openRsa.privatePath},
       1,
       "quassh-demo-server: " + openRsa.privatePath + ":1: an OPENSSH PRIVATE KEY;"},
      {{DemoServerPath(), "--host-key", encrypted},
       1,
       "quassh-demo-server: " + encrypted + ":2: encrypted keys are not supported"},
      {{DemoClientPath(), "--port", "1", "--host-key-file", ed25519.pubPath, "--key", host, "true"},
       255,
       "quassh-demo-client: " + ed25519.pubPath + ":1: unsupported algorithm \"ssh-ed25519\""},
      {{DemoClientPath(), "--port", "1", "--host-key-file", SharedKeys().hostRsa.pubPath, "--key", ed25519.privatePath,
        "true"},
       255,
       "quassh-demo-client: " + ed25519.privatePath + ":1: an OPENSSH PRIVATE KEY;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(RunToEnd(c.argv, "/dev/null", dir.File("out"), dir.File("err")), c.status);
    EXPECT_EQ(FileText(dir.File("err")).rfind(c.message, 0), 0u) << FileText(dir.File("err"));
    EXPECT_EQ(FileText(dir.File("out")), "");
  }
}

}  // namespace
}  // namespace command_line_tests
}  // namespace demotest
