/*
 * Starts each proxy as a child process on a port FreePort picks, and blocks until that port
 * accepts connections. m_port is set in each initializer list before the command line or
 * configuration file that names it is built. The configuration, when there is one, is written into
 * the test's folder. AwaitPort then throws with the proxy's stderr file if the port does not open
 * within kWaitLimit. Each proxy owns its Process through a unique_ptr, so destroying the proxy
 * kills its process if it is still running.
 */
#include "SSH2/quassh/demo/peers/proxy_peers.h"

#include <pwd.h>
#include <unistd.h>

#include <stdexcept>

namespace demotest {

namespace {

// The exception carries the proxy's own error output, so a failed start shows the proxy's message.
void AwaitPort(int port, Process& process, const std::string& what, const std::string& errors) {
  if (!qtest::WaitForPort(port, kWaitLimit, &process))
    throw std::runtime_error(what + " did not start: " + FileText(errors));
}

// The users dante's processes take by name: root and nobody when it runs as root; else
// the user it runs as for both, the only one it may take.
std::string DanteUsers() {
  if (geteuid() == 0) return "user.privileged: root\nuser.unprivileged: nobody\n";
  const passwd* user = getpwuid(geteuid());
  // A uid with no passwd entry has no name to write into the configuration, so this throws instead
  // of writing an empty user.
  if (user == nullptr) throw std::runtime_error("danted: no user name for uid " + std::to_string(geteuid()));
  return "user.privileged: " + std::string(user->pw_name) + "\nuser.unprivileged: " + user->pw_name + "\n";
}

}  // namespace

// The configuration listens on m_port and sends its log to stderr, where the Process below routes
// it to danted.err, the file AwaitPort reports from.
Dante::Dante(const qtest::TempDir& dir) : m_port(FreePort()) {
  const std::string config = dir.Write("danted.conf",
                                       "logoutput: stderr\n"
                                       "internal: 127.0.0.1 port = " +
                                           std::to_string(m_port) +
                                           "\n"
                                           "external: 127.0.0.1\n"
                                           "clientmethod: none\n"
                                           "socksmethod: none\n" +
                                           DanteUsers() +
                                           "client pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }\n"
                                           "socks pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }\n");
  // Stdin comes from /dev/null, stdout is inherited through the empty path, and stderr goes to the
  // file.
  m_process = std::make_unique<Process>(
      std::vector<std::string>{"/usr/sbin/danted", "-f", config, "-p", dir.File("danted.pid"), "-N", "1"}, "/dev/null",
      "", dir.File("danted.err"));
  AwaitPort(m_port, *m_process, "danted", dir.File("danted.err"));
}

Microsocks::Microsocks(const qtest::TempDir& dir, const std::string& user, const std::string& password)
    : m_port(FreePort()) {
  // The user and password are passed on the command line exactly as given.
  m_process = std::make_unique<Process>(std::vector<std::string>{"microsocks", "-i", "127.0.0.1", "-p",
                                                                 std::to_string(m_port), "-u", user, "-P", password},
                                        "/dev/null", "", dir.File("microsocks.err"));
  AwaitPort(m_port, *m_process, "microsocks", dir.File("microsocks.err"));
}

Tinyproxy::Tinyproxy(const qtest::TempDir& dir, int connectPort, const std::string& user, const std::string& password)
    : m_port(FreePort()) {
  // ConnectPort limits CONNECT requests to connectPort alone, and the pid file is kept inside the
  // test's folder.
  const std::string config =
      dir.Write("tinyproxy.conf", "Port " + std::to_string(m_port) + "\nListen 127.0.0.1\nAllow 127.0.0.1\n" +
                                      "ConnectPort " + std::to_string(connectPort) + "\nBasicAuth " + user + " " +
                                      password + "\nPidFile \"" + dir.File("tinyproxy.pid") + "\"\n");
  // Stdout and stderr go to separate files, and only the stderr file is shown when the start
  // fails.
  m_process = std::make_unique<Process>(std::vector<std::string>{"tinyproxy", "-d", "-c", config}, "/dev/null",
                                        dir.File("tinyproxy.out"), dir.File("tinyproxy.err"));
  AwaitPort(m_port, *m_process, "tinyproxy", dir.File("tinyproxy.err"));
}

// ssh connects to sshd.Port(), while m_port is the local SOCKS listener that -D opens and that
// AwaitPort waits for.
SshSocks::SshSocks(const qtest::TempDir& dir, const Sshd& sshd) : m_port(FreePort()) {
  m_process = std::make_unique<Process>(
      SshArgs(dir, sshd.Port(), "rsa", {"-N", "-D", "127.0.0.1:" + std::to_string(m_port)}, {}, "root"), "/dev/null",
      "", dir.File("ssh-socks.err"));
  AwaitPort(m_port, *m_process, "ssh -D", dir.File("ssh-socks.err"));
}

}  // namespace demotest
