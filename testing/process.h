// Servers the tests start: a child process in a process group of its own, with its
// standard streams on files, ended by its pid (with every process it started) when the
// object goes.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace qtest {

class Process {
 public:
  // Runs argv[0] (a path, or a name looked up in PATH) with standard input from /dev/null
  // and standard output and error to the files given ("" keeps the test's). Throws
  // std::runtime_error when it cannot start.
  Process(const std::vector<std::string>& argv, const std::string& out, const std::string& err = "");
  // Ends the group (SIGTERM, then SIGKILL after two seconds) and reaps the process.
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  pid_t Pid() const { return m_pid; }
  bool Running();
  // The exit status, 128 + the signal, or -1 while it still runs after `seconds`.
  int Wait(double seconds);

 private:
  pid_t m_pid = -1;
  int m_status = -1;
};

// A TCP port of 127.0.0.1 that nothing listens on now.
int FreePort();

// Waits up to `seconds` until something listens on 127.0.0.1:port; false if nothing does.
bool WaitForPort(int port, double seconds);

// Waits up to `seconds` until the file holds `text`; the file's content then (or at the
// end of the time).
std::string WaitForText(const std::string& path, const std::string& text, double seconds);

}  // namespace qtest
