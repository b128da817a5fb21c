/*
 * Starts test peers as child programs with their standard streams sent to files, tracks how they
 * end, and offers helpers that pick a free loopback port and poll files for text. A Process forks
 * in its constructor, and the child redirects its streams, adds its environment and execs. Wait
 * polls waitpid without blocking and caches the result in m_status, which Running and Signal
 * consult so that a reaped pid is never signalled. The destructor kills a child still running and
 * waits up to 10 s for it. FileText reads a whole file, and the two WaitFor helpers re-read it
 * every 20 ms until their condition holds or the deadline passes.
 */
#include "SSH2/quassh/demo/peers/peer_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace demotest {

namespace {

// Runs only in the forked child. An empty path keeps the inherited descriptor, and a failed open
// ends the child with 126, apart from the 127 of a failed exec. Created files get mode 0600.
void Redirect(const std::string& path, int fd, int flags) {
  if (path.empty()) return;
  const int file = ::open(path.c_str(), flags, 0600);
  if (file < 0) _exit(126);
  ::dup2(file, fd);
  ::close(file);
}

}  // namespace

Process::Process(const std::vector<std::string>& argv, const std::string& in, const std::string& out,
                 const std::string& err, const std::vector<std::string>& env) {
  std::vector<char*> args;
  // The pointers borrow argv's buffers, and execvp needs the array ended by a null pointer.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  m_pid = ::fork();
  // An empty argv makes at() throw std::out_of_range instead.
  if (m_pid < 0) throw std::runtime_error("cannot start " + argv.at(0));
  if (m_pid == 0) {
    Redirect(in, 0, O_RDONLY);
    Redirect(out, 1, O_WRONLY | O_CREAT | O_TRUNC);
    Redirect(err, 2, O_WRONLY | O_CREAT | O_TRUNC);
    // Each entry is NAME=value and is set only in the child, so the test's own environment is
    // unchanged.
    for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
    ::execvp(args[0], args.data());
    // Reached only when execvp fails, so Wait reports 127.
    _exit(127);
  }
}

Process::~Process() {
  if (Running()) {
    Signal(SIGKILL);
    Wait(10);
  }
}

// Returns the exit code, or 128 plus the signal number when the child was killed (SIGKILL gives
// 137), or -1 if the child still runs once `seconds` pass; Wait(0) checks once. Once m_status is
// set, later calls return it at once.
int Process::Wait(double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (m_status < 0) {
    int status = 0;
    const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
    if (done == m_pid) {
      m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    } else if (done < 0) {
      // A waitpid error ends the wait with 255 instead of polling forever.
      m_status = 255;
    } else if (std::chrono::steady_clock::now() >= end) {
      return -1;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  return m_status;
}

bool Process::Running() { return Wait(0) < 0; }

void Process::Signal(int signal) {
  // Skips a reaped child, whose pid could by then belong to another process.
  if (m_status < 0) ::kill(m_pid, signal);
}

// Binding to port 0 makes the kernel pick an unused loopback port, read back by getsockname; the
// socket is closed so that a server can bind that port.
int FreePort() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    throw std::runtime_error("no free port");
  ::close(s);
  return ntohs(address.sin_port);
}

// A file that cannot be opened gives an empty string.
std::string FileText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string WaitForText(const std::string& path, const std::string& text, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    const std::string content = FileText(path);
    // At the deadline the content is returned even without the text, so callers check for it
    // themselves.
    if (content.find(text) != std::string::npos || std::chrono::steady_clock::now() >= end) return content;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace demotest

namespace demotest {

std::string WaitForContent(const std::string& path, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  std::string content = FileText(path);
  // Stops at the first non-empty read, which may hold only part of what is still being written.
  while (content.empty() && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    content = FileText(path);
  }
  return content;
}

}  // namespace demotest
