/*
 * Makes the ssh-keygen keys once per test program and starts demo servers that choose their own
 * port. SharedKeys keeps the directory and the keys in function-local statics, so the first call
 * runs ssh-keygen four times and every later call gets the same files. DemoServer puts both host
 * keys ahead of the caller's options, then blocks until the server's first output line arrives and
 * reads the port from it. WaitForEnd polls standard error for "connection ended" lines.
 */
#include "demo_peers.h"

#include "testing/source_tree.h"

#include <chrono>
#include <stdexcept>
#include <thread>

namespace demotest {

const Keys& SharedKeys() {
  static const qtest::TempDir dir("demo-keys");
  // The directory is built before the keys, so as a static it is destroyed after them and outlives
  // every key path handed out.
  static const Keys keys{
      qtest::MakeKeygenKey(dir, "host_dsa", "dsa", 0, "host dsa", "-m PEM"),
      qtest::MakeKeygenKey(dir, "host_rsa", "rsa", 2048, "host rsa", "-m PEM"),
      qtest::MakeKeygenKey(dir, "user_dsa", "dsa", 0, "user dsa", "-m PEM"),
      qtest::MakeKeygenKey(dir, "user_rsa", "rsa", 2048, "user rsa", "-m PEM"),
  };
  return keys;
}

std::string DemoServerPath() { return qtest::BuildFile("SSH2/quassh/demo/server/quassh-demo-server"); }
std::string DemoClientPath() { return qtest::BuildFile("SSH2/quassh/demo/client/quassh-demo-client"); }

DemoServer::DemoServer(const qtest::TempDir& dir, const std::string& name, const std::vector<std::string>& options)
    : m_out(dir.File(name + ".out")), m_err(dir.File(name + ".err")) {
  const Keys& keys = SharedKeys();
  std::vector<std::string> argv{DemoServerPath(), "--host-key", keys.hostDsa.privatePath, "--host-key",
                                keys.hostRsa.privatePath};
  argv.insert(argv.end(), options.begin(), options.end());
  m_process = std::make_unique<Process>(argv, "/dev/null", m_out, m_err);
  // Waits up to 30 seconds for the first full line; a server that fails to start leaves no such
  // line, and the check below then throws with its standard error.
  const std::string out = WaitForText(m_out, "\n", 30);
  const std::string prefix = "listening on ";
  if (out.rfind(prefix, 0) != 0) throw std::runtime_error("the demo server did not start: " + Errors());
  // stoi stops at the first non-digit, so "listening on 40123\n" gives 40123.
  m_port = std::stoi(out.substr(prefix.size()));
}

std::string DemoServer::WaitForEnd(double seconds, int n) const {
  const auto count = [](const std::string& text) {
    int found = 0;
    // The search resumes one past each match, so every occurrence is counted, including one that
    // ends the text.
    for (std::size_t at = text.find("connection ended"); at != std::string::npos;
         at = text.find("connection ended", at + 1))
      ++found;
    return found;
  };
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  std::string errors = Errors();
  // Rereads the file every 20 ms; on timeout it still returns the last text, so callers must count
  // the lines themselves.
  while (count(errors) < n && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    errors = Errors();
  }
  return errors;
}

}  // namespace demotest
