/*
 * Starts and supervises the tests' child processes and servers, and offers waits that poll ports,
 * files and /proc. Process forks into a process group of its own, so the destructor can signal the
 * whole group. Wait stores the first status it reaps in m_status, which Running, Signal and the
 * destructor all read, so a pid is reaped only once. The free-standing waits poll at short
 * intervals until a deadline or until a peer Process stops, then look one last time.
 */
#include "testing/process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace qtest {

namespace {

using Clock = std::chrono::steady_clock;

// Fractional seconds become clock ticks, so 0.5 is valid; 0 gives a deadline that has already
// passed.
Clock::time_point After(double seconds) {
  return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

void Redirect(const std::string& path, int fd, int flags) {
  if (path.empty()) return;
  const int file = ::open(path.c_str(), flags, 0600);
  // Exit status 126 means a stream file could not be opened; 127 below means exec itself failed.
  if (file < 0) _exit(126);
  ::dup2(file, fd);
  ::close(file);
}

sockaddr_in Loopback(int port) {
  sockaddr_in a;
  std::memset(&a, 0, sizeof a);
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

}  // namespace

Process::Process(const std::vector<std::string>& argv, const std::string& in, const std::string& out,
                 const std::string& err, const std::vector<std::string>& env) {
  if (argv.empty()) throw std::runtime_error("Process: no program");
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // args points into the strings of argv, which the child's copy of memory still holds until exec
  // replaces it.
  m_pid = ::fork();
  if (m_pid < 0) throw std::runtime_error("cannot start " + argv[0]);
  // Both the child and the parent call setpgid, so the group exists whichever runs first, and
  // kill(-pid) reaches it.
  if (m_pid == 0) {
    ::setpgid(0, 0);
    // The console's signals as a program started from a console has them, even where
    // the tests run with them ignored (a background job of a shell).
    for (const int signal : {SIGINT, SIGHUP, SIGTERM}) ::signal(signal, SIG_DFL);
    Redirect(in, 0, O_RDONLY);
    Redirect(out, 1, O_WRONLY | O_CREAT | O_TRUNC);
    Redirect(err, 2, O_WRONLY | O_CREAT | O_TRUNC);
    // putenv keeps the pointer it is given; these strings last until exec, which is as long as
    // they are needed.
    for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
    ::execvp(args[0], args.data());
    _exit(127);
  }
  ::setpgid(m_pid, m_pid);
}

Process::~Process() {
  if (m_pid <= 0) return;
  if (Running()) {
    ::kill(-m_pid, SIGTERM);
    if (Wait(2.0) < 0) {
      ::kill(-m_pid, SIGKILL);
      // This wait reaps the killed process, so none is left unreaped.
      Wait(10.0);
    }
  }
  // What the process left behind in its group.
  ::kill(-m_pid, SIGKILL);
}

int Process::Wait(double seconds) {
  const Clock::time_point end = After(seconds);
  // Once m_status is set, later calls return it at once without calling waitpid again.
  while (m_status < 0) {
    int status = 0;
    const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
    if (done == m_pid) {
      // Shell-style status: exit(3) gives 3, and death by SIGTERM (15) gives 128 + 15 = 143.
      m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    } else if (done < 0) {
      // A failing waitpid is recorded as 255, so the loop ends rather than polling forever.
      m_status = 255;
    } else if (Clock::now() >= end) {
      return -1;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  return m_status;
}

// With 0 seconds the deadline has already passed, so a still-running process makes Wait return -1
// after a single waitpid, without sleeping.
bool Process::Running() { return Wait(0) < 0; }

void Process::Signal(int signal) {
  // Signals go only to a process whose status has not been stored, so a reaped pid, which the
  // system may give to another process, is never signalled.
  if (m_status < 0) ::kill(m_pid, signal);
}

// m_earlier is read before the change, so the destructor can go back; if entering the folder
// throws, no destructor runs.
WorkingFolder::WorkingFolder(const std::string& folder) : m_earlier(std::filesystem::current_path()) {
  std::filesystem::current_path(folder);
}

WorkingFolder::~WorkingFolder() {
  std::error_code ec;
  // The error_code form keeps the destructor from throwing.
  std::filesystem::current_path(m_earlier, ec);
}

int FreePort() {
  // Binding to port 0 lets the kernel choose a port, and getsockname reads which one. The socket
  // is closed before returning, so another program could take the port first.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a = Loopback(0);
  socklen_t length = sizeof a;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) != 0) {
    if (fd >= 0) ::close(fd);
    throw std::runtime_error("no free port");
  }
  ::close(fd);
  return ntohs(a.sin_port);
}

bool WaitForPort(int port, double seconds, Process* peer) {
  const Clock::time_point end = After(seconds);
  for (;;) {
    // `last` is decided before the attempt, so a passed deadline or an ended peer still gets one
    // final connect.
    const bool last = Clock::now() >= end || (peer && !peer->Running());
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = Loopback(port);
    // A socket that cannot be made counts as nothing listening.
    const bool open = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    if (fd >= 0) ::close(fd);
    if (open) return true;
    if (last) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::string FileText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string WaitForText(const std::string& path, const std::string& text, double seconds, std::size_t from,
                        Process* peer) {
  const Clock::time_point end = After(seconds);
  for (;;) {
    const bool last = Clock::now() >= end || (peer && !peer->Running());
    const std::string content = FileText(path);
    // If `from` is past the end, find returns npos, and the wait runs until its deadline or its
    // peer ends.
    if (content.find(text, from) != std::string::npos || last) return content;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::string WaitForContent(const std::string& path, double seconds, Process* peer) {
  const Clock::time_point end = After(seconds);
  for (;;) {
    const bool last = Clock::now() >= end || (peer && !peer->Running());
    const std::string content = FileText(path);
    // Any byte counts, so a file still being written may come back partial.
    if (!content.empty() || last) return content;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace qtest

namespace qtest {

bool DropFileAccessOverride() {
  // Version 3 uses two data words, one for capabilities 0 to 31 and one for 32 to 63; pid 0 means
  // the calling thread.
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2] = {};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
    // cap / 32 picks the word and cap % 32 the bit; e.g. CAP_DAC_OVERRIDE (1) is bit 1 of data[0].
    const unsigned bit = 1u << (cap % 32);
    data[cap / 32].effective &= ~bit;
    data[cap / 32].permitted &= ~bit;
    // Once a capability is gone from the permitted set it cannot be raised again, which makes the
    // drop last.
    data[cap / 32].inheritable &= ~bit;
  }
  return syscall(SYS_capset, &header, data) == 0;
}

bool WaitInCall(pid_t pid, long call, int fd, double seconds) {
  const Clock::time_point end = After(seconds);
  const std::string path = "/proc/" + std::to_string(pid) + "/syscall";
  for (;;) {
    // "<number> <first argument> ..." while the thread is in a call; "running" else.
    std::string line;
    // A file that cannot be read or an empty line returns true at once.
    if (!std::getline(std::ifstream(path), line) || line.empty()) return true;
    std::istringstream fields(line);
    long number = -1;
    unsigned long long first = 0;
    // The call number is read in decimal and the first argument in hex. A line reading "running"
    // fails the first read, so the wait goes on.
    if (fields >> number >> std::hex >> first && number == call && (fd < 0 || first == static_cast<unsigned>(fd)))
      return true;
    if (Clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

std::size_t Occurrences(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  // Each new search starts after the whole previous match, so finds do not overlap: "aaa" holds
  // "aa" once.
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

}  // namespace qtest
