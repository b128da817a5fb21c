#pragma once
// The proxies the tests start, each on a free loopback port with a configuration of its
// own in the test's folder, ended by its pid (with the processes it started).

#include "SSH2/quassh/demo/peers/demo_peers.h"

#include <memory>
#include <string>

namespace demotest {

// dante: SOCKS4 and SOCKS5 without authentication, for clients of 127.0.0.0/8.
class Dante {
 public:
  explicit Dante(const qtest::TempDir& dir);
  int Port() const { return m_port; }

 private:
  int m_port = 0;
  std::unique_ptr<Process> m_process;
};

// microsocks: SOCKS5 with the username/password method.
class Microsocks {
 public:
  Microsocks(const qtest::TempDir& dir, const std::string& user, const std::string& password);
  int Port() const { return m_port; }

 private:
  int m_port = 0;
  std::unique_ptr<Process> m_process;
};

// tinyproxy: HTTP CONNECT to one port only, with Basic credentials.
class Tinyproxy {
 public:
  Tinyproxy(const qtest::TempDir& dir, int connectPort, const std::string& user, const std::string& password);
  int Port() const { return m_port; }

 private:
  int m_port = 0;
  std::unique_ptr<Process> m_process;
};

// OpenSSH's client as a SOCKS4/SOCKS5 proxy: ssh -N -D through an sshd, logged in as
// root by key.
class SshSocks {
 public:
  SshSocks(const qtest::TempDir& dir, const Sshd& sshd);
  int Port() const { return m_port; }

 private:
  int m_port = 0;
  std::unique_ptr<Process> m_process;
};

}  // namespace demotest
