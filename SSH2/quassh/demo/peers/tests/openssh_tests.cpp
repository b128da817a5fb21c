// OpenSSH judges the engine: ssh against the demo server, the demo client
// against sshd. Each cell logs in, moves 1 MiB of random bytes through "cat"
// (cmp-exact) and reads the names agreed from the peer's debug output.
#include "SSH2/quassh/demo/peers/demo_peers.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

namespace demotest {
namespace openssh_tests {
namespace {

// The three key-exchange methods the cells combine with host keys, spelled as the peers' debug
// logs print them.
const char kGroup1[] = "diffie-hellman-group1-sha1";
const char kGroup14[] = "diffie-hellman-group14-sha1";
const char kGex[] = "diffie-hellman-group-exchange-sha1";

// One combination tried. hostKey and userKey are "dsa" or "rsa", and userKey is the key type the
// client logs in with.
struct Cell {
  std::string kex, hostKey, cipher, mac;
  bool compression;  // zlib (ssh -C); else none
  std::string userKey;
};

// Gives SCOPED_TRACE labels such as "diffie-hellman-group14-sha1 dsa aes128-cbc hmac-md5 user
// rsa".
std::string CellName(const Cell& c) {
  return c.kex + " " + c.hostKey + " " + c.cipher + " " + c.mac + (c.compression ? " zlib" : "") + " user " + c.userKey;
}

// Any type other than "dsa" maps to ssh-rsa.
std::string HostKeyAlgorithm(const std::string& type) { return type == "dsa" ? "ssh-dss" : "ssh-rsa"; }

// The "kex: ..." lines of one exchange, as ssh -v and sshd's log write them.
std::vector<std::string> ExpectedKexLines(const Cell& c, const std::string& compression) {
  // The compression name comes as a parameter, because the expected name depends on which peer's
  // log is read. On the sshd side it is always "none".
  const std::string names = "cipher: " + c.cipher + " MAC: " + c.mac + " compression: " + compression;
  return {"kex: algorithm: " + c.kex, "kex: host key algorithm: " + HostKeyAlgorithm(c.hostKey),
          "kex: server->client " + names, "kex: client->server " + names};
}

// Every expected line found in the text, after `from`; the missing ones.
std::vector<std::string> Missing(const std::string& text, const std::vector<std::string>& lines, std::size_t from = 0) {
  // With `from`, the search covers only the log written after that mark, so lines from earlier
  // connections do not count.
  std::vector<std::string> missing;
  for (const std::string& line : lines)
    if (text.find(line, from) == std::string::npos) missing.push_back(line);
  return missing;
}

// Builds 3 kex methods × 2 host keys = 6 cells, all using aes256-cbc with hmac-sha1, with the user
// key of the same type as the host key.
std::vector<Cell> KexHostKeyCells(bool compression) {
  std::vector<Cell> cells;
  for (const char* kex : {kGroup1, kGroup14, kGex})
    for (const char* hostKey : {"dsa", "rsa"})
      cells.push_back({kex, hostKey, "aes256-cbc", "hmac-sha1", compression, hostKey});
  return cells;
}

// aes128-cbc and 3des-cbc with the MACs OpenSSH still has besides hmac-sha1.
std::vector<Cell> CipherMacCells() {
  // Builds 2 ciphers × 3 MACs = 6 cells, each with group14, a dsa host key, an rsa user key and no
  // compression.
  std::vector<Cell> cells;
  for (const char* cipher : {"aes128-cbc", "3des-cbc"})
    for (const char* mac : {"hmac-sha1-96", "hmac-md5", "hmac-md5-96"})
      cells.push_back({kGroup14, "dsa", cipher, mac, false, "rsa"});
  return cells;
}

// Runs 13 cells: 6 compressed ones, 1 that logs in with a dsa key to an rsa host key, and 6
// cipher/MAC ones.
TEST(OpenSsh, SshAgainstTheDemoServer) {
  const qtest::TempDir dir("ssh");
  DemoServer server(dir, "server", {"--authorized-keys", AuthorizedKeysFile(dir)});
  // 1 << 20 is 1 MiB of random bytes, sent to "cat" on stdin.
  const std::string data = RandomFile(dir, "data", 1 << 20);
  std::vector<Cell> cells = KexHostKeyCells(true);
  cells.push_back({kGroup14, "rsa", "aes256-cbc", "hmac-sha1", false, "dsa"});
  for (const Cell& c : CipherMacCells()) cells.push_back(c);
  for (const Cell& c : cells) {
    SCOPED_TRACE(CellName(c));
    // Each option allows exactly one name, so the exchange can agree only on the cell's
    // algorithms.
    std::vector<std::string> options{
        "-o", "KexAlgorithms=" + c.kex, "-o", "HostKeyAlgorithms=" + HostKeyAlgorithm(c.hostKey),
        "-o", "Ciphers=" + c.cipher,    "-o", "MACs=" + c.mac};
    if (c.compression) options.push_back("-C");
    const int status =
        RunToEnd(SshArgs(dir, server.Port(), c.userKey, options, {"cat"}), data, dir.File("out"), dir.File("ssh.err"));
    const std::string log = FileText(dir.File("ssh.err"));
    EXPECT_EQ(status, 0) << log;
    // EXPECT_TRUE on == keeps megabytes of binary data out of failure messages.
    EXPECT_TRUE(FileText(dir.File("out")) == FileText(data));
    // ssh -C asks for zlib, so compressed cells expect "zlib" in ssh's own log.
    EXPECT_EQ(Missing(log, ExpectedKexLines(c, c.compression ? "zlib" : "none")), std::vector<std::string>{}) << log;
  }
}

TEST(OpenSsh, DemoClientAgainstSshd) {
  if (!RunningAsRoot()) GTEST_SKIP() << "sshd logs in only root here, by key";
  const qtest::TempDir dir("sshd");
  const Sshd sshd(dir);
  const std::string data = RandomFile(dir, "data", 1 << 20);
  std::vector<Cell> cells = KexHostKeyCells(false);
  for (const Cell& c : CipherMacCells()) cells.push_back(c);
  for (const Cell& c : cells) {
    SCOPED_TRACE(CellName(c));
    // The sshd log length before this connection, so its checks read only what this connection
    // adds.
    const std::size_t logMark = sshd.Log().size();
    // The client offers zlib and then none, and none is expected in the log.
    const int status = RunToEnd(
        DemoClientArgs(sshd.Port(), "root", c.hostKey, c.userKey,
                       {"--kex", c.kex, "--ciphers", c.cipher, "--macs", c.mac, "--compression", "zlib,none"}, {"cat"}),
        data, dir.File("out"), dir.File("client.err"));
    EXPECT_EQ(status, 0) << FileText(dir.File("client.err"));
    EXPECT_TRUE(FileText(dir.File("out")) == FileText(data));
    // sshd offers only zlib@openssh.com, so nothing is compressed.
    // The log of this connection: an earlier one's end is in it already.
    const std::string log = sshd.WaitForLog("Disconnected from", kWaitLimit, logMark);
    EXPECT_EQ(Missing(log, ExpectedKexLines(c, "none"), logMark), std::vector<std::string>{}) << log.substr(logMark);
  }
}

// Only the kex method and host key are pinned, so ssh offers its default ciphers. None of them is
// in the demo server's list, which ssh's error quotes in full, so ssh exits with 255.
TEST(OpenSsh, RefusalWithTheDefaultCiphers) {
  const qtest::TempDir dir("ssh");
  DemoServer server(dir, "server", {"--authorized-keys", AuthorizedKeysFile(dir)});
  const int status =
      RunToEnd(SshArgs(dir, server.Port(), "rsa",
                       {"-o", std::string("KexAlgorithms=") + kGroup14, "-o", "HostKeyAlgorithms=ssh-rsa"}, {"cat"}),
               "/dev/null", dir.File("out"), dir.File("ssh.err"));
  EXPECT_EQ(status, 255);
  EXPECT_NE(FileText(dir.File("ssh.err"))
                .find("no matching cipher found. Their offer: aes256-cbc,twofish256-cbc,twofish-cbc,aes128-cbc,"
                      "twofish128-cbc,blowfish-cbc,3des-cbc,arcfour,cast128-cbc"),
            std::string::npos)
      << FileText(dir.File("ssh.err"));
}

// The built-ins' statuses through both peers.
TEST(OpenSsh, CommandStatuses) {
  const qtest::TempDir dir("ssh");
  DemoServer server(dir, "server", {"--authorized-keys", AuthorizedKeysFile(dir)});
  // Fixes every algorithm so these cases test only command handling.
  const std::vector<std::string> pinned{"-o", std::string("KexAlgorithms=") + kGroup14,
                                        "-o", "HostKeyAlgorithms=ssh-rsa",
                                        "-o", "Ciphers=aes128-cbc",
                                        "-o", "MACs=hmac-sha1"};
  // The cases expect 127 with "unknown command" on stderr, a passed-through exit status of 3, and
  // echoed output with status 0.
  const struct {
    std::string command;
    int status;
    std::string out, err;
  } cases[] = {
      {"nosuch", 127, "", "unknown command\n"},
      {"exit 3", 3, "", ""},
      {"echo hello there", 0, "hello there\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(RunToEnd(SshArgs(dir, server.Port(), "rsa", pinned, {c.command}), "/dev/null", dir.File("out"),
                       dir.File("ssh.err")),
              c.status);
    EXPECT_EQ(FileText(dir.File("out")), c.out);
    // An empty expected err matches any stderr, because find("") returns 0.
    EXPECT_NE(FileText(dir.File("ssh.err")).find(c.err), std::string::npos);
  }
  // The demo-server cases above have already run and counted when this skips.
  if (!RunningAsRoot()) GTEST_SKIP() << "sshd logs in only root here, by key";
  const Sshd sshd(dir);
  // The demo client logs in to sshd by a dsa key with an rsa host key, and must pass the remote
  // status 3 on as its own exit code.
  EXPECT_EQ(RunToEnd(DemoClientArgs(sshd.Port(), "root", "rsa", "dsa", {}, {"exit 3"}), "/dev/null", dir.File("out"),
                     dir.File("client.err")),
            3)
      << FileText(dir.File("client.err"));
}

// Re-keying by volume: 8 MiB through "cat" with ssh re-keying every MiB.
TEST(OpenSsh, SshRekeysEveryMebibyte) {
  const qtest::TempDir dir("ssh");
  DemoServer server(dir, "server", {"--authorized-keys", AuthorizedKeysFile(dir)});
  // 8 << 20 is 8 MiB, eight times RekeyLimit=1M.
  const std::string data = RandomFile(dir, "data", 8 << 20);
  const int status =
      RunToEnd(SshArgs(dir, server.Port(), "rsa",
                       {"-o", std::string("KexAlgorithms=") + kGroup14, "-o", "HostKeyAlgorithms=ssh-rsa", "-o",
                        "Ciphers=aes128-cbc", "-o", "MACs=hmac-sha1", "-o", "RekeyLimit=1M"},
                       {"cat"}),
               data, dir.File("out"), dir.File("ssh.err"));
  const std::string log = FileText(dir.File("ssh.err"));
  EXPECT_EQ(status, 0) << log;
  EXPECT_TRUE(FileText(dir.File("out")) == FileText(data));
  // Counts ssh's "SSH2_MSG_NEWKEYS received" lines, the first exchange included, and asks for at
  // least 4 as a loose lower bound on the expected re-keys.
  std::size_t exchanges = 0;
  for (std::size_t at = log.find("SSH2_MSG_NEWKEYS received"); at != std::string::npos;
       at = log.find("SSH2_MSG_NEWKEYS received", at + 1))
    ++exchanges;
  EXPECT_GE(exchanges, 4u) << log;
}

// The demo client re-keys by volume and by time; sshd counts the KEXINITs.
TEST(OpenSsh, DemoClientRekeys) {
  if (!RunningAsRoot()) GTEST_SKIP() << "sshd logs in only root here, by key";
  const qtest::TempDir dir("sshd");
  const Sshd sshd(dir);
  const std::string data = RandomFile(dir, "data", 3 << 20);
  // The timed case sends no input and sleeps 5 s, so only the 2-second timer can cause a re-key.
  const struct {
    const char* name;
    std::vector<std::string> options;
    std::string command;
    std::string in;
  } cases[] = {
      {"every MiB", {"--rekey-bytes", "1048576"}, "cat", data},
      {"every 2 seconds", {"--rekey-seconds", "2"}, "sleep 5; echo slept", "/dev/null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t mark = sshd.Log().size();
    EXPECT_EQ(RunToEnd(DemoClientArgs(sshd.Port(), "root", "rsa", "rsa", c.options, {c.command}), c.in, dir.File("out"),
                       dir.File("client.err")),
              0)
        << FileText(dir.File("client.err"));
    // The cut at mark keeps earlier connections' KEXINITs out of the count.
    const std::string log = sshd.WaitForLog("Disconnected from", kWaitLimit, mark).substr(mark);
    std::size_t received = 0;
    for (std::size_t at = log.find("SSH2_MSG_KEXINIT received"); at != std::string::npos;
         at = log.find("SSH2_MSG_KEXINIT received", at + 1))
      ++received;
    // More than one KEXINIT means at least one exchange came after the first.
    EXPECT_GT(received, 1u) << log;
  }
}

// Keep-alives carry a quiet 4-second session both ways.
TEST(OpenSsh, KeepAlivesOutliveQuietSessions) {
  const qtest::TempDir dir("ssh");
  // --keepalive 1 has the server probe every second while the session is quiet.
  DemoServer server(dir, "server", {"--authorized-keys", AuthorizedKeysFile(dir), "--keepalive", "1"});
  // ssh asks every second and gives up after two unanswered; its input
  // stays open and silent.
  const std::string input = dir.File("input");
  // A FIFO gives ssh an input that stays open but never sends anything.
  ASSERT_EQ(::mkfifo(input.c_str(), 0600), 0);
  Process ssh(SshArgs(dir, server.Port(), "rsa",
                      {"-o", std::string("KexAlgorithms=") + kGroup14, "-o", "HostKeyAlgorithms=ssh-rsa", "-o",
                       "Ciphers=aes128-cbc", "-o", "MACs=hmac-sha1", "-o", "ServerAliveInterval=1", "-o",
                       "ServerAliveCountMax=2"},
                      {"cat"}),
              input, dir.File("out"), dir.File("ssh.err"));
  // Opening the writing end frees the child's own open of the FIFO, which waits for a writer.
  // Keeping the descriptor open without writing holds ssh's input at no data rather than at its
  // end.
  const int writer = ::open(input.c_str(), O_WRONLY);
  // -1 means ssh still runs after 4 s, so the keep-alives were answered.
  EXPECT_EQ(ssh.Wait(4), -1) << FileText(dir.File("ssh.err"));
  EXPECT_EQ(server.Errors(), "");
  // Killed before its input ends, else ssh may close the channel and
  // disconnect on its own first.
  ssh.Signal(SIGKILL);
  ssh.Wait(10);
  ::close(writer);
  // A killed peer: no DISCONNECT either way.
  EXPECT_NE(server.WaitForEnd(kWaitLimit).find("connection ended: SSH::RemoteDisconnect; disconnect: none"),
            std::string::npos)
      << server.Errors();

  if (!RunningAsRoot()) GTEST_SKIP() << "sshd logs in only root here, by key";
  const Sshd sshd(dir);
  // The client probes every second and allows 2 s for an answer, while the command stays quiet for
  // 4 s.
  EXPECT_EQ(RunToEnd(DemoClientArgs(sshd.Port(), "root", "rsa", "rsa", {"--keepalive", "1", "--response-timeout", "2"},
                                    {"sleep 4; echo awake"}),
                     "/dev/null", dir.File("out"), dir.File("client.err")),
            0)
      << FileText(dir.File("client.err"));
  EXPECT_EQ(FileText(dir.File("out")), "awake\n");
}

}  // namespace
}  // namespace openssh_tests
}  // namespace demotest
