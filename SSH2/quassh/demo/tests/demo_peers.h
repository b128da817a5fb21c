#pragma once
// The demo programs and the keys the demo tests share.

#include "peer_process.h"

#include "testing/keygen_keys.h"
#include "testing/temp_dir.h"

#include <memory>
#include <string>
#include <vector>

namespace demotest {

// Keys made by ssh-keygen once per test program: PEM private keys with their
// one-line public keys, for the host and the user, DSA and RSA.
struct Keys {
  qtest::KeygenKey hostDsa, hostRsa, userDsa, userRsa;
};
const Keys& SharedKeys();

std::string DemoServerPath();
std::string DemoClientPath();

// A demo server on a free port, its standard error in <dir>/<name>.err; the
// options follow the host keys. Ended by its pid with the object.
class DemoServer {
 public:
  DemoServer(const qtest::TempDir& dir, const std::string& name, const std::vector<std::string>& options);
  int Port() const { return m_port; }
  // Standard error so far.
  std::string Errors() const { return FileText(m_err); }
  // Waits up to `seconds` for the n-th connection's end line; the errors.
  std::string WaitForEnd(double seconds, int n = 1) const;
  Process& GetProcess() { return *m_process; }

 private:
  std::string m_out, m_err;
  std::unique_ptr<Process> m_process;
  int m_port = 0;
};

}  // namespace demotest
