// Programs and servers the tests start: a child process in a process group of its own,
// its standard streams on files, waited for with a time limit and ended, with every
// process it started, by its pid.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace qtest {

class Process {
 public:
  // Runs argv[0] (a path, or a name looked up in PATH) with the standard streams from
  // and to the files given ("" leaves a stream as the test's) and the environment
  // additions "NAME=value"; SIGINT, SIGHUP and SIGTERM at their defaults, as a program
  // started from a console has them. Throws std::runtime_error when it cannot start.
  Process(const std::vector<std::string>& argv, const std::string& in, const std::string& out, const std::string& err,
          const std::vector<std::string>& env = {});
  // Ends a group still running (SIGTERM, then SIGKILL after two seconds) and reaps the
  // process.
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  pid_t Pid() const { return m_pid; }
  // The status as a shell shows it (the exit code, or 128 + the signal), or -1 when
  // the process still runs after `seconds`.
  int Wait(double seconds);
  bool Running();
  // To the process alone.
  void Signal(int signal);

 private:
  pid_t m_pid = -1;
  int m_status = -1;
};

// The working folder of this process (and of the processes it starts) set for the life
// of the object, the earlier one back after it; a socket's name relative to it may be
// short where its full path is too long for one. Throws std::filesystem_error when the
// folder cannot be entered.
class WorkingFolder {
 public:
  explicit WorkingFolder(const std::string& folder);
  ~WorkingFolder();
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;

 private:
  std::string m_earlier;
};

// A TCP port of 127.0.0.1 that nothing listens on now.
int FreePort();

// The waits below take the peer they wait on, when there is one: the process that is to
// listen or to write (or to make another do so). A peer that has ended ends the wait at
// once, after one last look, instead of at the end of its time.

// Waits up to `seconds` until something listens on 127.0.0.1:port; false if nothing does.
bool WaitForPort(int port, double seconds, Process* peer = nullptr);

// The whole file, "" when it is missing.
std::string FileText(const std::string& path);

// Waits up to `seconds` until the file holds `text` at or after offset `from` (a log
// that grows); the file's content then (or at the end of the wait).
std::string WaitForText(const std::string& path, const std::string& text, double seconds, std::size_t from = 0,
                        Process* peer = nullptr);

// Waits up to `seconds` until the file holds anything; its content.
std::string WaitForContent(const std::string& path, double seconds, Process* peer = nullptr);

// How often `part` is in `text`, the finds not overlapping.
std::size_t Occurrences(const std::string& text, const std::string& part);

// Waits up to `seconds` until the main thread of process `pid` sits in the system call
// `call` (SYS_read ...) on the descriptor `fd` (any when -1), as /proc tells; true when
// it does, or when /proc does not tell (then only the caller's own waits order things).
bool WaitInCall(pid_t pid, long call, int fd, double seconds);

}  // namespace qtest

namespace qtest {

// Gives up, for the rest of this process, the powers that let root pass file modes
// (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER), so that modes and owners deny as
// they do for any user; for a child case. False when the kernel refuses.
bool DropFileAccessOverride();

}  // namespace qtest
