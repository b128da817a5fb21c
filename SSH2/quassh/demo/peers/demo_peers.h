#pragma once
// The demo programs and the keys the demo tests share.

#include "testing/keygen_keys.h"
#include "testing/process.h"
#include "testing/temp_dir.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace demotest {

using qtest::FileText;
using qtest::FreePort;
using qtest::Process;
using qtest::WaitForContent;
using qtest::WaitForText;

// Seconds a test waits for what another process writes or does: long enough for a
// busy machine, and a wait ends as soon as it is there.
constexpr double kWaitLimit = 180;

// Keys made by ssh-keygen once per test program: PEM private keys with their
// one-line public keys, for the host and the user, DSA and RSA.
struct Keys {
  qtest::KeygenKey hostDsa, hostRsa, userDsa, userRsa;
};
const Keys& SharedKeys();

std::string DemoServerPath();
std::string DemoClientPath();

// A file of n random bytes in the folder; its path.
std::string RandomFile(const qtest::TempDir& dir, const std::string& name, std::size_t n);

// Runs a program to its end (killed after `seconds`); its status as a shell
// shows it, -1 when it had to be killed.
int RunToEnd(const std::vector<std::string>& argv, const std::string& in, const std::string& out,
             const std::string& err, double seconds = 120, const std::vector<std::string>& env = {});

// Programs run to their ends, `parallel` at a time; their statuses in order.
struct Job {
  std::vector<std::string> argv;
  std::string in, out, err;
};
std::vector<int> RunAllToEnd(const std::vector<Job>& jobs, std::size_t parallel, double seconds = 120);

// A program (ssh "cat", say) whose standard input is a FIFO the test writes;
// the files are named after `name`. A program not ended by the test is killed.
class CatSession {
 public:
  // Waits until the program has opened its input; std::runtime_error when it
  // does not.
  CatSession(const qtest::TempDir& dir, const std::vector<std::string>& argv, const std::string& name);
  ~CatSession();
  CatSession(const CatSession&) = delete;
  CatSession& operator=(const CatSession&) = delete;

  void Say(const std::string& line) const;
  // Whether everything said came back within `seconds`.
  bool Heard(const std::string& text, double seconds) const;
  // Ends the input; the program's status.
  int End();
  std::string Errors() const { return FileText(m_err); }
  // Waits up to `seconds` until standard error holds `text` (not once the program has
  // ended); the errors then.
  std::string WaitForErrors(const std::string& text, double seconds) const {
    return WaitForText(m_err, text, seconds, 0, m_process.get());
  }

 private:
  std::string m_in, m_out, m_err;
  std::unique_ptr<Process> m_process;
  int m_writer = -1;
};

// "[127.0.0.1]:PORT TYPE BASE64" lines of the shared host keys, for ssh.
std::string KnownHostsFile(const qtest::TempDir& dir, int port);

// Both shared user keys, one line each.
std::string AuthorizedKeysFile(const qtest::TempDir& dir);

// The demo client's command line: the shared host key of `hostKey` ("dsa" or
// "rsa") checked, the user key of `userKey` ("dsa", "rsa") or, when empty, a
// password file; then the options and the command.
std::vector<std::string> DemoClientArgs(int port, const std::string& user, const std::string& hostKey,
                                        const std::string& userKey, const std::vector<std::string>& options,
                                        const std::vector<std::string>& command);

// a, then b.
std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b);

// ssh's options for one transport row the demo server speaks: group14-sha1,
// ssh-rsa, aes128-cbc, hmac-sha1.
const std::vector<std::string>& SshRsaRow();

// ssh with no configuration of its own, the shared known hosts, a user key
// ("dsa" or "rsa") and the options given, verbose; the user "test" unless given.
std::vector<std::string> SshArgs(const qtest::TempDir& dir, int port, const std::string& userKey,
                                 const std::vector<std::string>& options, const std::vector<std::string>& command,
                                 const std::string& user = "test");

// OpenSSH's sshd on a free port with the shared host keys and authorized
// keys, legacy algorithms enabled, LogLevel DEBUG1; root logs in by key.
// Skips the test unless it runs as root.
class Sshd {
 public:
  explicit Sshd(const qtest::TempDir& dir);
  int Port() const { return m_port; }
  std::string Log() const { return FileText(m_log); }
  // Waits up to `seconds` until the log holds `text` at or after offset `from` (not once
  // sshd has ended); the log then.
  std::string WaitForLog(const std::string& text, double seconds, std::size_t from = 0) const {
    return WaitForText(m_log, text, seconds, from, m_process.get());
  }

 private:
  std::string m_log;
  std::unique_ptr<Process> m_process;
  int m_port = 0;
};
bool RunningAsRoot();

// A demo server on a free port, its standard error in <dir>/<name>.err; the
// options follow the host keys. The launcher, when given, runs it (prlimit
// with its options, say, which becomes the server). Ended by its pid with the
// object.
class DemoServer {
 public:
  DemoServer(const qtest::TempDir& dir, const std::string& name, const std::vector<std::string>& options,
             const std::vector<std::string>& launcher = {});
  int Port() const { return m_port; }
  // Standard error so far.
  std::string Errors() const { return FileText(m_err); }
  // Waits up to `seconds` until standard error holds `text` (not once the server has
  // ended); the errors then.
  std::string WaitForErrors(const std::string& text, double seconds) const {
    return WaitForText(m_err, text, seconds, 0, m_process.get());
  }
  // Waits up to `seconds` for the n-th connection's end line; the errors.
  std::string WaitForEnd(double seconds, int n = 1) const;
  Process& GetProcess() { return *m_process; }

 private:
  std::string m_out, m_err;
  std::unique_ptr<Process> m_process;
  int m_port = 0;
};

}  // namespace demotest
