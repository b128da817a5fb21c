// asyncssh and paramiko judge the engine through the demo programs: every
// cell moves 1 MiB of random bytes through "cat" and the peer reports the
// names it agreed to.
#include "SSH2/quassh/demo/peers/demo_peers.h"
#include "SSH2/quassh/tests/connect_support.h"

#include "testing/judges.h"
#include "testing/source_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace demotest {
namespace python_peer_tests {
namespace {

const char kGroup14[] = "diffie-hellman-group14-sha1";
const char kAsyncssh[] = "asyncssh_peer.py";
const char kParamiko[] = "paramiko_peer.py";

// Builds the argv that runs a peer script under python3 with Python's warnings silenced, so the
// script's stderr carries only its own messages; the script path comes from qtest::OracleScript
// and the caller's arguments follow it.
std::vector<std::string> PythonArgs(const std::string& script, const std::vector<std::string>& args) {
  std::vector<std::string> argv{"/usr/bin/python3", "-W", "ignore", qtest::OracleScript(script)};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

// Splits on '\n' with getline, so a trailing newline adds no empty element and empty text gives an
// empty vector; "a\nb\n" gives {"a", "b"}.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Every cipher of the engine that asyncssh has, with every MAC.
std::vector<std::pair<std::string, std::string>> AsyncsshCells() {
  std::vector<std::pair<std::string, std::string>> cells;
  // Six ciphers times four MACs give 24 cells in cipher-major order: aes256-cbc with hmac-sha1,
  // then aes256-cbc with hmac-sha1-96, and so on. AsyncsshClient compares its report in exactly
  // this order.
  for (const char* cipher : {"aes256-cbc", "aes128-cbc", "3des-cbc", "blowfish-cbc", "cast128-cbc", "arcfour"})
    for (const char* mac : {"hmac-sha1", "hmac-sha1-96", "hmac-md5", "hmac-md5-96"}) cells.emplace_back(cipher, mac);
  return cells;
}

// A peer script serving on a free port it writes to a file.
class PythonServer {
 public:
  // Its files are named after the script and `name`.
  PythonServer(const qtest::TempDir& dir, const std::string& script, const std::string& name,
               const std::vector<std::string>& args)
      : m_out(dir.File(script + name + ".out")), m_err(dir.File(script + name + ".err")) {
    // The script writes its chosen port into this file once it listens; the constructor reads the
    // port from there.
    const std::string portFile = dir.File(script + name + ".port");
    std::vector<std::string> all{"serve", portFile};
    all.insert(all.end(), args.begin(), args.end());
    // stdin is /dev/null; stdout and stderr go to the files that Out() and Errors() read.
    m_process = std::make_unique<Process>(PythonArgs(script, all), "/dev/null", m_out, m_err);
    const std::string port = WaitForContent(portFile, kWaitLimit, m_process.get());
    // An empty result means the port file never got content within kWaitLimit, so the script's
    // stderr goes into the exception.
    if (port.empty()) throw std::runtime_error(script + " did not start: " + FileText(m_err));
    m_port = std::stoi(port);
  }
  int Port() const { return m_port; }
  std::string Out() const { return FileText(m_out); }
  std::string Errors() const { return FileText(m_err); }

 private:
  // m_out and m_err are declared before m_process and set in the member list, so the constructor
  // body can already hand them to Process.
  std::string m_out, m_err;
  std::unique_ptr<Process> m_process;
  int m_port = 0;
};

TEST(PythonPeers, AsyncsshClient) {
  const qtest::TempDir dir("asyncssh");
  DemoServer server(dir, "server", {"--authorized-keys", AuthorizedKeysFile(dir)});
  const std::string data = RandomFile(dir, "data", 1 << 20);
  // The arguments are positional: mode, host, port, user, private key, host public key, data file,
  // kex, host key algorithm and compression, followed by one cipher:mac argument per cell.
  std::vector<std::string> args{"client",
                                "127.0.0.1",
                                std::to_string(server.Port()),
                                "test",
                                SharedKeys().userDsa.privatePath,
                                SharedKeys().hostDsa.pubPath,
                                data,
                                kGroup14,
                                "ssh-dss",
                                "zlib"};
  const auto cells = AsyncsshCells();
  // All 24 cells travel in a single script run, so the whole matrix shares the 300-second limit
  // below.
  for (const auto& [cipher, mac] : cells) args.push_back(cipher + ":" + mac);
  EXPECT_EQ(RunToEnd(PythonArgs(kAsyncssh, args), "/dev/null", dir.File("out"), dir.File("err"), 300), 0)
      << FileText(dir.File("err"));
  std::vector<std::string> expected;
  for (const auto& [cipher, mac] : cells) {
    // Each expected line holds the same cipher/MAC/zlib triple twice, so both halves of a report
    // must agree. For example: "aes256-cbc:hmac-sha1 ok aes256-cbc hmac-sha1 zlib aes256-cbc
    // hmac-sha1 zlib".
    const std::string names = cipher + " " + mac + " zlib";
    expected.push_back(cipher + ":" + mac + " ok " + names + " " + names);
  }
  // The comparison is exact and ordered, so one missing, extra or reordered cell fails it.
  EXPECT_EQ(Lines(FileText(dir.File("out"))), expected) << server.Errors();
}

TEST(PythonPeers, AsyncsshServer) {
  const qtest::TempDir dir("asyncssh");
  // The peer's crypto runs in Python: three servers share the cells.
  std::vector<std::unique_ptr<PythonServer>> peers;
  for (int i = 0; i < 3; ++i) {
    peers.push_back(std::make_unique<PythonServer>(
        dir, kAsyncssh, std::to_string(i),
        std::vector<std::string>{SharedKeys().hostDsa.privatePath, AuthorizedKeysFile(dir), kGroup14, "zlib",
                                 "aes256-cbc,aes128-cbc,3des-cbc,blowfish-cbc,cast128-cbc,arcfour",
                                 "hmac-sha1,hmac-sha1-96,hmac-md5,hmac-md5-96"}));
  }
  const std::string data = RandomFile(dir, "data", 1 << 20);
  std::vector<Job> jobs;
  std::vector<std::string> expected;
  for (const auto& [cipher, mac] : AsyncsshCells()) {
    const std::string cell = cipher + "-" + mac;
    // jobs.size() is the count before this push, so cell k goes to peer k % 3. The fifth cell (k =
    // 4) goes to peer 1.
    const PythonServer& peer = *peers[jobs.size() % peers.size()];
    jobs.push_back(
        {DemoClientArgs(peer.Port(), "test", "dsa", "dsa",
                        {"--kex", kGroup14, "--ciphers", cipher, "--macs", mac, "--compression", "zlib"}, {"cat"}),
         data, dir.File(cell + ".out"), dir.File(cell + ".err")});
    const std::string names = cipher + " " + mac + " zlib";
    // A server report starts with "connection" instead of the cell name; which server wrote it is
    // unknown, so these lines are only compared as a sorted whole.
    expected.push_back("connection " + names + " " + names);
  }
  // Statuses are read back by job index, so statuses[i] belongs to jobs[i].
  const std::vector<int> statuses = RunAllToEnd(jobs, 6);
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    SCOPED_TRACE(jobs[i].out);
    EXPECT_EQ(statuses[i], 0) << FileText(jobs[i].err);
    // EXPECT_TRUE on == keeps a failure from printing two 1 MiB strings.
    EXPECT_TRUE(FileText(jobs[i].out) == FileText(data));
  }
  // The connections ran side by side: their reports in any order.
  std::vector<std::string> reported;
  for (const auto& peer : peers)
    for (const std::string& line : Lines(peer->Out())) reported.push_back(line);
  std::sort(reported.begin(), reported.end());
  // Sorting both sides makes the comparison ignore order but keeps duplicates, so each cell must
  // be reported exactly once across the three servers.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(reported, expected);
}

// The peer's end, closed politely or killed, is a RemoteDisconnect; we send
// no DISCONNECT of our own.
TEST(PythonPeers, AsyncsshCloses) {
  const qtest::TempDir dir("asyncssh");
  DemoServer server(dir, "server", {"--authorized-keys", AuthorizedKeysFile(dir)});
  EXPECT_EQ(RunToEnd(PythonArgs(kAsyncssh, {"close", "127.0.0.1", std::to_string(server.Port()), "test",
                                            SharedKeys().userRsa.privatePath, SharedKeys().hostRsa.pubPath}),
                     "/dev/null", dir.File("out"), dir.File("err")),
            0)
      << FileText(dir.File("err"));
  // The script's whole stdout must be this single line.
  EXPECT_EQ(FileText(dir.File("out")), "closed\n");
  const std::string ended = server.WaitForEnd(kWaitLimit);
  // Reason 11 is the by-application disconnect code of the SSH transport protocol.
  EXPECT_NE(ended.find("connection ended: SSH::RemoteDisconnect; disconnect: received 11"), std::string::npos) << ended;
}

TEST(PythonPeers, ParamikoClient) {
  const qtest::TempDir dir("paramiko");
  const std::string password = dir.Write("password", "open sesame\n");
  // --verbose makes the server log the received messages that each case's serverLog looks for.
  DemoServer server(dir, "server",
                    {"--authorized-keys", AuthorizedKeysFile(dir), "--password-file", password, "--verbose"});
  const std::string data = RandomFile(dir, "data", 1 << 20);
  const struct {
    const char* name;
    // Cases give "-" for the login method they do not use: the key cases give "-" as the password
    // file, and the password case gives "-" as the key. An empty oldStyle leaves that argument
    // out.
    std::string key, passwordFile, hostKey, kex, hostKeyAlgorithm, cipher, mac, oldStyle;
    std::vector<std::string> lines;  // in paramiko's report
    std::string serverLog;           // in the demo server's log
  } cases[] = {
      {"group exchange",
       SharedKeys().userDsa.privatePath,
       "-",
       SharedKeys().hostDsa.pubPath,
       "diffie-hellman-group-exchange-sha1",
       "ssh-dss",
       "aes128-cbc",
       "hmac-sha1",
       "",
       {"Got server p (2048 bits)"},
       "Received SSH_MSG_KEX_34"},
      {"old-style group request",
       SharedKeys().userDsa.privatePath,
       "-",
       SharedKeys().hostDsa.pubPath,
       "diffie-hellman-group-exchange-sha1",
       "ssh-dss",
       "aes128-cbc",
       "hmac-sha1",
       "old-style",
       {"Got server p (2048 bits)"},
       "Received SSH_MSG_KEX_30"},
      {"group 1 with a password",
       "-",
       password,
       SharedKeys().hostRsa.pubPath,
       "diffie-hellman-group1-sha1",
       "ssh-rsa",
       "3des-cbc",
       "hmac-md5-96",
       "",
       {},
       "Received SSH_MSG_USERAUTH_REQUEST"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Records how much of the server log earlier cases wrote, so the search at the end of this
    // case starts after them.
    const std::size_t mark = server.Errors().size();
    std::vector<std::string> args{"client",
                                  "127.0.0.1",
                                  std::to_string(server.Port()),
                                  "test",
                                  c.key,
                                  c.passwordFile,
                                  c.hostKey,
                                  data,
                                  c.kex,
                                  c.hostKeyAlgorithm,
                                  c.cipher,
                                  c.mac};
    if (!c.oldStyle.empty()) args.push_back(c.oldStyle);
    EXPECT_EQ(RunToEnd(PythonArgs(kParamiko, args), "/dev/null", dir.File("out"), dir.File("err")), 0)
        << FileText(dir.File("err"));
    const std::vector<std::string> report = Lines(FileText(dir.File("out")));
    // ASSERT so that front() is never called on an empty report.
    ASSERT_FALSE(report.empty()) << FileText(dir.File("err"));
    EXPECT_EQ(report.front(), "ok 0");
    // No compression is asked for in these runs, so paramiko must report none.
    std::vector<std::string> expected{"Kex: " + c.kex, "HostKey: " + c.hostKeyAlgorithm, "Cipher: " + c.cipher,
                                      "MAC: " + c.mac, "Compression: none"};
    expected.insert(expected.end(), c.lines.begin(), c.lines.end());
    // Each expected line may sit anywhere in the report; extra lines are allowed.
    for (const std::string& line : expected)
      EXPECT_NE(std::find(report.begin(), report.end(), line), report.end()) << line;
    // &c - cases is this case's index, so the wait is for index + 1 ended connections: one after
    // the first case, three after the third.
    EXPECT_NE(server.WaitForEnd(kWaitLimit, static_cast<int>(&c - cases) + 1).find(c.serverLog, mark),
              std::string::npos);
  }
}

TEST(PythonPeers, ParamikoServerWithZlib) {
  const qtest::TempDir dir("paramiko");
  // An empty name makes the output file "paramiko_peer.py.out", the name the last check reads.
  PythonServer peer(dir, kParamiko, "", {SharedKeys().hostRsa.privatePath, AuthorizedKeysFile(dir)});
  const std::string data = RandomFile(dir, "data", 1 << 20);
  EXPECT_EQ(RunToEnd(DemoClientArgs(peer.Port(), "test", "rsa", "rsa",
                                    {"--kex", kGroup14, "--ciphers", "aes128-cbc", "--macs", "hmac-sha1"}, {"cat"}),
                     data, dir.File("out"), dir.File("client.err")),
            0)
      << FileText(dir.File("client.err")) << peer.Errors();
  EXPECT_TRUE(FileText(dir.File("out")) == FileText(data));
  // Waiting for "\n" returns once the peer has written its first full line.
  EXPECT_EQ(WaitForText(dir.File(std::string(kParamiko) + ".out"), "\n", kWaitLimit),
            "connection aes128-cbc hmac-sha1 zlib aes128-cbc hmac-sha1 zlib\n");
}

// What one connection may hold on the server: ten sessions, and beside them
// forwarded channels (a hundred tried here) and 256 remote forwards; beyond
// them refusals, and the connection goes on.
TEST(PythonPeers, ParamikoMeetsTheBounds) {
  const qtest::TempDir dir("paramiko");
  // The greeting server is the one target the demo server may forward to, as set by --permit.
  connecttest::ScriptServer greeter("greeting_server.py", {});
  const std::string target = std::to_string(greeter.Port());
  DemoServer server(dir, "server", {"--authorized-keys", AuthorizedKeysFile(dir), "--permit", "127.0.0.1:" + target});
  // Arguments: the demo server's port, user, key, the forwarding target's port, and 100 forwarded
  // channels to try.
  EXPECT_EQ(RunToEnd(PythonArgs("paramiko_limits.py", {std::to_string(server.Port()), "test",
                                                       SharedKeys().userRsa.privatePath, target, "100"}),
                     "/dev/null", dir.File("out"), dir.File("err")),
            0)
      << FileText(dir.File("err"));
  // The transcript must match in order. 4 is the connection protocol's resource-shortage code for
  // a refused channel open.
  EXPECT_EQ(FileText(dir.File("out")),
            "refused: 4 Resource shortage\n"
            "10 sessions open\n"
            "a close freed a place\n"
            "refused: 4 Resource shortage\n"
            "100 forwarded channels open\n"
            "refused: 4 Resource shortage\n"
            "forward refused: TCP forwarding request denied\n"
            "256 forwards granted\n"
            "a cancel freed one\n"
            "forward refused: TCP forwarding request denied\n"
            "still serving\n");
  EXPECT_NE(server.WaitForEnd(kWaitLimit).find("connection ended: SSH::RemoteDisconnect"), std::string::npos)
      << server.Errors();
}

}  // namespace
}  // namespace python_peer_tests
}  // namespace demotest
