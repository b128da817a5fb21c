#include "winplat/host_processes.h"

#include <pthread.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>

#include "winplat/transcript.h"
#include "winplat/whole_files.h"

namespace winplat {

std::optional<HostProcess> HostProcessInfo(long long pid) {
  std::string text;
  if (pid <= 0 || ReadFileWhole("/proc/" + std::to_string(pid) + "/stat", text) != 0) return std::nullopt;
  // The command (field 2) is in parentheses and may hold anything, a ')' too.
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(text.substr(close + 1));
  std::string state, field;
  fields >> state;
  if (state.size() != 1 || state == "Z" || state == "X" || state == "x") return std::nullopt;
  for (int i = 4; i <= 22 && fields >> field; ++i)  // the start time is the 22nd field
    if (i == 22) return HostProcess{state[0], std::strtoull(field.c_str(), nullptr, 10)};
  return std::nullopt;
}

std::string HostProcessText(long long pid, const HostProcess& process) {
  const char* state = process.state == 'T'   ? "stopped"
                      : process.state == 't' ? "traced"
                      : process.state == 'R' ? "running"
                                             : "sleeping";
  return "process " + std::to_string(pid) + " (" + state + ")";
}

std::optional<std::string> FlockHolderText(dev_t device, ino_t inode) {
  std::string text;
  if (ReadFileWhole("/proc/locks", text) != 0) return std::nullopt;
  // "1: FLOCK  ADVISORY  WRITE 4711 fe:00:5359623 0 EOF"; a waiter's line has "->"
  // before its kind.
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string number, kind, advice, access, file;
    long long pid = 0;
    if (!(fields >> number >> kind >> advice >> access >> pid >> file) || kind != "FLOCK") continue;
    unsigned major = 0, minor = 0;
    unsigned long long node = 0;
    if (std::sscanf(file.c_str(), "%x:%x:%llu", &major, &minor, &node) != 3 || node != inode ||
        makedev(major, minor) != device)
      continue;
    if (const std::optional<HostProcess> holder = HostProcessInfo(pid)) return HostProcessText(pid, *holder);
  }
  return std::nullopt;
}

std::string FlockHolderName(int fd) {
  struct stat st;
  std::optional<std::string> holder;
  if (fstat(fd, &st) == 0) holder = FlockHolderText(st.st_dev, st.st_ino);
  return holder ? *holder : "a process that cannot be named";
}

namespace {

constexpr auto kPatience = std::chrono::seconds(2);

}  // namespace

// The waits of this process under way, and the thread that tells of those that last.
struct Watch {
  struct Wait {
    std::chrono::steady_clock::time_point since;
    std::function<std::string()> describe;
    bool told = false;
  };
  std::mutex lock;
  std::condition_variable changed;
  std::map<uint64_t, Wait> waits;
  uint64_t next = 0;
};

namespace {

void Watching(Watch& w) {
  std::unique_lock<std::mutex> guard(w.lock);
  for (;;) {
    auto due = std::chrono::steady_clock::time_point::max();
    for (auto& [id, wait] : w.waits) {
      if (wait.told) continue;
      if (wait.since + kPatience > std::chrono::steady_clock::now()) {
        due = std::min(due, wait.since + kPatience);
        continue;
      }
      wait.told = true;
      // The wait stays under way while its text is made: its end takes w.lock.
      const std::string text = wait.describe();
      guard.unlock();
      std::fprintf(stderr, "winplat: %s\n", text.c_str());
      Transcript().Append("Machine", text);
      guard.lock();
      due = std::chrono::steady_clock::now();  // the waits may have changed meanwhile
      break;
    }
    if (due == std::chrono::steady_clock::time_point::max())
      w.changed.wait(guard);
    else
      w.changed.wait_until(guard, due);
  }
}

std::mutex& WatchLock() {
  static std::mutex* const lock = [] {
    auto* m = new std::mutex;
    pthread_atfork([] { WatchLock().lock(); }, [] { WatchLock().unlock(); }, [] { WatchLock().unlock(); });
    return m;
  }();
  return *lock;
}

// The watch of this process, its thread started on first use (again in a forked child,
// which has no thread of its parent's); nullptr when no thread can be started.
Watch* ProcessWatch() {
  std::lock_guard<std::mutex> guard(WatchLock());
  static Watch* watch = nullptr;
  static pid_t owner = 0;
  if (owner == getpid()) return watch;
  try {
    auto fresh = std::make_unique<Watch>();
    std::thread(Watching, std::ref(*fresh)).detach();
    watch = fresh.release();
  } catch (const std::system_error&) {
    watch = nullptr;
  }
  owner = getpid();
  return watch;
}

}  // namespace

LongWaitNotice::LongWaitNotice(std::function<std::string()> describe) : m_watch(ProcessWatch()) {
  if (m_watch == nullptr) return;
  {
    std::lock_guard<std::mutex> guard(m_watch->lock);
    m_id = ++m_watch->next;
    m_watch->waits[m_id] = {std::chrono::steady_clock::now(), std::move(describe)};
  }
  m_watch->changed.notify_one();
}

LongWaitNotice::~LongWaitNotice() {
  if (m_watch == nullptr) return;
  std::lock_guard<std::mutex> guard(m_watch->lock);
  m_watch->waits.erase(m_id);
}

}  // namespace winplat
