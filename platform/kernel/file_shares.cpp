// The share bytes of files and their gates (file_shares.h). Each kind of byte has a
// range: a descriptor that can read holds the range's first byte shared; one open for
// writing only (a file its user may not read) holds a byte of the range of its own,
// exclusively. A check asks for whole ranges.
#include "file_shares.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

#include "win/win.h"
#include "winplat/files.h"
#include "winplat/host_processes.h"
#include "winplat/paths.h"
#include "winplat/whole_files.h"

namespace winplat {

namespace {

// The layer takes no byte ranges of files itself; these lie past any file's end.
constexpr off_t kBase = 0x7fff000000000000;
constexpr off_t kSlots = off_t{1} << 20;

// An open holds the byte of what it does and the byte of what it refuses others, or
// only kOpen when it does and refuses neither. The kinds lie so that each question of
// a check is one span: someone reads = kReading..kReadWrite, someone writes =
// kReadWrite..kWriting, someone refuses readers = kNoReaders..kNoBoth, someone refuses
// writers = kNoBoth..kNoWriters, someone has it open = kOpen..kNoWriters; the programs
// run are looked at apart (ImageHeld).
// Past them lies kTurn, a writer's turn at the gate (no open's).
enum Byte { kOpen, kReading, kReadWrite, kWriting, kNoReaders, kNoBoth, kNoWriters, kTurn };
using Kinds = unsigned;
static_assert(kBase + kTurn * kSlots == kGateTurnBytes, "a writer's turn lies past every open's byte");

constexpr Kinds Span(Byte first, Byte last) { return (2u << last) - (1u << first); }

off_t Start(int byte) { return kBase + byte * kSlots; }

// The image bytes lie below the others. A program's hold is the byte that names the
// process it was started as by its id and the low bits of its start time, so that it
// counts only while that process lives, whoever inherited the hold since, and not once
// the id has come round to another process; the first byte stands for a process not
// known yet.
constexpr int kStartBits = 39;  // clock ticks after boot: 174 years at 100 a second
constexpr off_t kStartMask = (off_t{1} << kStartBits) - 1;
constexpr pid_t kPidLimit = pid_t{1} << 22;  // pid_max is at most 2^22
constexpr off_t kImageBase = off_t{1} << 62;
constexpr off_t kImageSpan = off_t{kPidLimit} << kStartBits;
static_assert(kImageBase + kImageSpan <= kBase, "the image bytes lie below the share bytes");

off_t ImageByte(pid_t pid, unsigned long long start) {
  return (off_t{pid} << kStartBits) | (static_cast<off_t>(start) & kStartMask);
}

// Whether the process an image byte names still runs.
bool HoldLives(off_t byte) {
  const std::optional<HostProcess> process = HostProcessInfo(byte >> kStartBits);
  return process && (static_cast<off_t>(process->start) & kStartMask) == (byte & kStartMask);
}

// Takes (F_RDLCK) or lets go (F_UNLCK) the image byte `byte` on `fd`: 0, or the errno.
int SetImageByte(int fd, off_t byte, short type) {
  struct flock lock {};
  lock.l_whence = SEEK_SET;
  lock.l_len = 1;
  lock.l_type = type;
  lock.l_start = kImageBase + byte;
  return fcntl(fd, F_OFD_SETLK, &lock) == 0 ? 0 : errno;
}

// 1 when a description other than `fd`'s holds the image byte of a process that lives
// (or of one not known), 0 when none does, -1 with errno when the locks cannot be read.
int ImageHeld(int fd) {
  // Each lock of a process that has ended splits what is left to look at in two.
  std::vector<std::pair<off_t, off_t>> spans{{0, kImageSpan}};
  for (int looks = 0; !spans.empty(); ++looks) {
    if (looks == 4096) return 1;  // too many to tell: held
    const auto [from, to] = spans.back();
    spans.pop_back();
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = kImageBase + from;
    probe.l_len = to - from;
    if (fcntl(fd, F_OFD_GETLK, &probe) != 0) return -1;
    if (probe.l_type == F_UNLCK) continue;
    const off_t byte = probe.l_start - kImageBase;
    if (byte <= 0 || probe.l_len != 1 || HoldLives(byte)) return 1;
    if (from < byte) spans.emplace_back(from, byte);
    if (byte + 1 < to) spans.emplace_back(byte + 1, to);
  }
  return 0;
}

// 1 when a description other than `fd`'s holds a byte of the kinds `first`..`last`, 0
// when none does, -1 with errno when the locks cannot be read. `found`: the kind of the
// first byte of the lock found, -1 when it starts before the ranges.
int HeldIn(int fd, int first, int last, int& found) {
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = Start(first);
  probe.l_len = (last - first + 1) * kSlots;
  if (fcntl(fd, F_OFD_GETLK, &probe) != 0) return -1;
  if (probe.l_type == F_UNLCK) return 0;
  found = probe.l_start < kBase ? -1 : static_cast<int>((probe.l_start - kBase) / kSlots);
  return 1;
}

// Held for a set of kinds: one look over the span from the first to the last, then
// each run of them apart only when what it found is of a kind between them.
int Held(int fd, Kinds kinds) {
  if (kinds == 0) return 0;
  const int first = __builtin_ctz(kinds), last = 31 - __builtin_clz(kinds);
  int found = -1;
  const int held = HeldIn(fd, first, last, found);
  if (held <= 0 || (found >= 0 && (kinds >> found & 1))) return held;
  for (int from = first; from <= last; ++from) {
    if (!(kinds >> from & 1)) continue;
    int to = from;
    while (to < last && (kinds >> (to + 1) & 1)) ++to;
    if (const int run = HeldIn(fd, from, to, found)) return run;
    from = to;
  }
  return 0;
}

// 0, or the errno it cannot be taken with. A descriptor that cannot read (EBADF for a
// shared lock) takes a byte of the range of its own.
int Lock(int fd, int byte) {
  struct flock lock {};
  lock.l_whence = SEEK_SET;
  lock.l_len = 1;
  lock.l_type = F_RDLCK;
  lock.l_start = Start(byte);
  if (fcntl(fd, F_OFD_SETLK, &lock) == 0) return 0;
  if (errno != EBADF) return errno;
  static std::atomic<uint64_t> next{static_cast<uint64_t>(getpid()) * 2654435761u};
  lock.l_type = F_WRLCK;
  for (int tries = 0; tries < 64; ++tries) {
    lock.l_start = Start(byte) + 1 + static_cast<off_t>(next++ % static_cast<uint64_t>(kSlots - 1));
    if (fcntl(fd, F_OFD_SETLK, &lock) == 0) return 0;
    if (errno != EAGAIN && errno != EACCES) return errno;
  }
  return EAGAIN;
}

// The descriptors of this process that hold bytes, for a child forked without exec to
// let go of; fork finds their lock free.
struct Holders {
  std::mutex lock;
  std::unordered_set<int> fds;
};

Holders& TheHolders() {
  static Holders* const holders = [] {
    auto* h = new Holders;
    pthread_atfork([] { TheHolders().lock.lock(); }, [] { TheHolders().lock.unlock(); },
                   [] { TheHolders().lock.unlock(); });
    return h;
  }();
  return *holders;
}

const char kImageHold[] = "WINPLAT_IMAGE_HOLD";

// The descriptor of its image this program inherited; -1 for none.
int InheritedImageHold() {
  static const int fd = [] {
    const char* text = std::getenv(kImageHold);
    if (text == nullptr || *text == '\0') return -1;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    struct stat st;
    if (*end != '\0' || value < 3 || value > 1 << 20 || fstat(static_cast<int>(value), &st) != 0 ||
        !S_ISREG(st.st_mode))
      return -1;
    return static_cast<int>(value);
  }();
  return fd;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether `path` (not through a link at its end) names the file `open` (an open file's
// status: its device and inode stay).
bool Names(const std::string& path, const struct stat& open) {
  struct stat named;
  return lstat(path.c_str(), &named) == 0 && SameFile(named, open);
}

// The files whose gates this thread holds for a commit (FileGate::SetCommitGates), by
// device and inode; null outside a commit.
thread_local const std::vector<std::pair<dev_t, ino_t>>* t_commitFiles = nullptr;

// A gate taken inside a commit: 0 at once for a file of the commit, else taken without
// waiting: 0; while another holds it, 32 for a caller that would wait (kBusy for one that
// would not); or the Windows code of the failure. `known`: the status of fd, when had.
DWORD TakeInCommit(int fd, bool wait, bool shared, const struct stat* known) {
  struct stat st;
  if (known)
    st = *known;
  else if (fstat(fd, &st) != 0)
    return FileErrorFromErrno(errno);
  for (const auto& [device, inode] : *t_commitFiles)
    if (st.st_dev == device && st.st_ino == inode) return 0;
  if (flock(fd, (shared ? LOCK_SH : LOCK_EX) | LOCK_NB) == 0) return 0;
  if (errno != EWOULDBLOCK && errno != EINTR) return FileErrorFromErrno(errno);
  return wait ? ERROR_SHARING_VIOLATION : FileGate::kBusy;
}

// How long a writer's turn keeps readers out while it waits for a gate; how long a
// reader waits for a turn to pass; how long a reader that must have the gate waits.
constexpr auto kTurnPatience = std::chrono::seconds(1);
constexpr auto kReaderPatience = std::chrono::seconds(2);
constexpr auto kSharedPatience = std::chrono::seconds(10);

// Asks `ready` about every millisecond until it answers true or `patience` has passed;
// its last answer.
template <typename Ready>
bool PollFor(std::chrono::steady_clock::duration patience, Ready ready) {
  const auto until = std::chrono::steady_clock::now() + patience;
  for (;;) {
    if (ready()) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// A writer's turn at the gate of the file open as `fd`, held by its description until
// given back (or closed): 0, or the errno.
int TakeTurn(int fd) { return Lock(fd, kTurn); }

void GiveTurn(int fd) {
  struct flock lock {};
  lock.l_type = F_UNLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = Start(kTurn);
  lock.l_len = kSlots;
  fcntl(fd, F_OFD_SETLK, &lock);
}

// Whether another description of the file open as `fd` holds a writer's turn.
bool TurnTaken(int fd) { return Held(fd, 1u << kTurn) > 0; }

// Takes the gate of `fd` alone, waiting: while it is busy with a turn on `turn` (a
// descriptor of the same file, `fd` itself will do), for kTurnPatience; a gate busy
// longer has a holder that does not leave: the turn goes back, so that readers go on,
// and the wait goes on without it. With `keep`, the turn is kept (taken again) once the
// gate is had. 0, or the errno.
int AwaitGate(int fd, int turn, bool keep) {
  if (TakeTurn(turn) == 0) {
    if (PollFor(kTurnPatience, [fd] { return flock(fd, LOCK_EX | LOCK_NB) == 0; })) {
      if (!keep) GiveTurn(turn);
      return 0;
    }
    GiveTurn(turn);
  }
  while (flock(fd, LOCK_EX) != 0)
    if (errno != EINTR) return errno;
  if (keep) TakeTurn(turn);
  return 0;
}

// The notice of a wait for the gate of the file open as `fd` at `path` (a link to it
// will do: the file is named) that lasts.
std::function<std::string()> GateWait(int fd, const std::string& path) {
  return [fd, name = WideToAnsi(WindowsPathOfHost(FollowLinks(path)))] {
    return "waiting for " + name + ", held by " + FlockHolderName(fd);
  };
}

// Takes the gate of the file open as `fd` at `path` alone: 0, FileGate::kBusy without
// `wait` when another holds it, or the Windows code of the failure. A wait that lasts
// names the holder.
DWORD TakeFlock(int fd, const std::string& path, bool wait = true, const struct stat* known = nullptr) {
  if (t_commitFiles != nullptr) return TakeInCommit(fd, wait, false, known);
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
  if (errno != EWOULDBLOCK && errno != EINTR) return FileErrorFromErrno(errno);
  if (!wait) return FileGate::kBusy;
  const LongWaitNotice notice(GateWait(fd, path));
  const int error = AwaitGate(fd, fd, false);
  return error ? FileErrorFromErrno(error) : 0;
}

// Takes the gate of the file open as `fd` at `path` shared, for a reader (OpenShared).
DWORD TakeShared(int fd, const std::string& path, bool untilFree, const struct stat* known = nullptr) {
  if (t_commitFiles != nullptr) return TakeInCommit(fd, untilFree, true, known);
  // A writer's turn keeps new readers out, unless the writer may wait for this thread.
  if (!MachineLock::HeldHere()) PollFor(kReaderPatience, [fd] { return !TurnTaken(fd); });
  const auto take = [fd] { return flock(fd, LOCK_SH | LOCK_NB) == 0; };
  if (take()) return 0;
  if (errno != EWOULDBLOCK && errno != EINTR) return FileErrorFromErrno(errno);
  if (!untilFree) return FileGate::kBusy;
  const LongWaitNotice notice(GateWait(fd, path));
  return PollFor(kSharedPatience, take) ? 0 : FileGate::kBusy;
}

// Opens the file `path` names, its links followed, to wait on its gate: -1 when it is no
// regular file (or none).
int OpenToWait(const std::string& path) {
  const int flags = O_NONBLOCK | O_CLOEXEC;
  int fd = open(path.c_str(), O_RDONLY | flags);
  if (fd < 0 && errno == EACCES) fd = open(path.c_str(), O_WRONLY | flags);
  struct stat st;
  if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
    close(fd);
    fd = -1;
  }
  return fd;
}

// Opens the regular file `path` names for a gate: 0 with its status in `st`, or its code.
DWORD OpenRegular(const std::string& path, int& fd, struct stat& st) {
  const int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  fd = open(path.c_str(), O_RDONLY | flags);
  if (fd < 0 && errno == EACCES) fd = open(path.c_str(), O_WRONLY | flags);
  if (fd < 0) return errno == ELOOP || errno == ENOENT ? ERROR_FILE_NOT_FOUND : FileErrorFromErrno(errno);
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    fd = -1;
    return ERROR_FILE_NOT_FOUND;
  }
  return 0;
}

// How often a gate is tried again when the path comes to name another file meanwhile.
constexpr int kGateTries = 1000;

}  // namespace

FileGate::~FileGate() { Let(); }

void FileGate::Let() {
  if (m_fd >= 0 && m_locked) flock(m_fd, LOCK_UN);
  if (m_fd >= 0 && m_owned) close(m_fd);
  m_fd = -1;
  m_owned = m_locked = false;
}

DWORD FileGate::Take(int fd, const struct stat& opened, const std::string& path, bool wait) {
  Let();
  if (DWORD code = TakeFlock(fd, path, wait, &opened)) return code;
  struct stat named;
  if (stat(path.c_str(), &named) != 0 || !SameFile(named, opened)) {
    flock(fd, LOCK_UN);
    return kMoved;
  }
  m_fd = fd;
  m_locked = true;
  return 0;
}

DWORD FileGate::Open(const std::string& path, bool wait) {
  return OpenAs(path, [&path, wait](int fd, const struct stat& st) { return TakeFlock(fd, path, wait, &st); });
}

DWORD FileGate::OpenShared(const std::string& path, bool untilFree) {
  return OpenAs(path,
                [&path, untilFree](int fd, const struct stat& st) { return TakeShared(fd, path, untilFree, &st); });
}

template <typename Lock>
DWORD FileGate::OpenAs(const std::string& path, Lock lock) {
  Let();
  for (int tries = 0; tries < kGateTries; ++tries) {
    int fd = -1;
    struct stat st;
    if (DWORD code = OpenRegular(path, fd, st)) return code;
    if (DWORD code = lock(fd, st)) {
      close(fd);
      return code;
    }
    if (Names(path, st)) {
      m_fd = fd;
      m_owned = m_locked = true;
      return 0;
    }
    flock(fd, LOCK_UN);
    close(fd);
  }
  return ERROR_SHARING_VIOLATION;
}

DWORD FileGate::OpenBoth(FileGate& a, const std::string& pathA, FileGate& b, const std::string& pathB, bool wait) {
  a.Let();
  b.Let();
  for (int tries = 0; tries < kGateTries; ++tries) {
    int fdA = -1, fdB = -1;
    struct stat stA, stB;
    if (DWORD code = OpenRegular(pathA, fdA, stA)) return code;
    if (DWORD code = OpenRegular(pathB, fdB, stB)) {
      close(fdA);
      return code;
    }
    if (SameFile(stA, stB)) {
      close(fdB);
      fdB = fdA;
    }
    // In the order of device and inode, so that of two processes gating the same two
    // files, none holds one and waits for the other.
    const bool aFirst = stA.st_dev != stB.st_dev ? stA.st_dev < stB.st_dev : stA.st_ino <= stB.st_ino;
    DWORD code = TakeFlock(aFirst ? fdA : fdB, aFirst ? pathA : pathB, wait, aFirst ? &stA : &stB);
    if (!code && fdB != fdA) code = TakeFlock(aFirst ? fdB : fdA, aFirst ? pathB : pathA, wait, aFirst ? &stB : &stA);
    if (!code && Names(pathA, stA) && Names(pathB, stB)) {
      a.m_fd = fdA;
      a.m_owned = a.m_locked = true;
      b.m_fd = fdB;
      b.m_owned = b.m_locked = fdB != fdA;
      return 0;
    }
    for (const int fd : {fdA, fdB}) flock(fd, LOCK_UN);
    close(fdA);
    if (fdB != fdA) close(fdB);
    if (code) return code;
  }
  return ERROR_SHARING_VIOLATION;
}

FileGate::FileGate(FileGate&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)),
      m_owned(std::exchange(other.m_owned, false)),
      m_locked(std::exchange(other.m_locked, false)) {}

DWORD FileGate::OpenAll(const std::vector<std::string>& paths, std::vector<FileGate>& gates) {
  gates.clear();
  for (int tries = 0; tries < kGateTries; ++tries) {
    // Each file once, with the paths that named it.
    struct Found {
      int fd;
      struct stat st;
      std::vector<std::string> paths;
    };
    std::vector<Found> found;
    const auto letAll = [&found] {
      for (const Found& f : found) {
        flock(f.fd, LOCK_UN);
        close(f.fd);
      }
    };
    DWORD code = 0;
    for (const std::string& path : paths) {
      int fd = -1;
      struct stat st;
      code = OpenRegular(path, fd, st);
      if (code == ERROR_FILE_NOT_FOUND) {
        code = 0;
        continue;
      }
      if (code) break;
      const auto same = std::find_if(found.begin(), found.end(), [&st](const Found& f) { return SameFile(f.st, st); });
      if (same != found.end()) {
        close(fd);
        same->paths.push_back(path);
      } else {
        found.push_back({fd, st, {path}});
      }
    }
    // In OpenBoth's order, so that of processes gating some of the same files none
    // holds one and waits for another.
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
      return a.st.st_dev != b.st.st_dev ? a.st.st_dev < b.st.st_dev : a.st.st_ino < b.st.st_ino;
    });
    for (size_t i = 0; !code && i < found.size(); ++i)
      code = TakeFlock(found[i].fd, found[i].paths[0], true, &found[i].st);
    bool named = true;
    for (const Found& f : found)
      for (const std::string& path : f.paths) named = named && Names(path, f.st);
    if (code || !named) {
      letAll();
      if (code) return code;
      continue;  // a path came to name another file meanwhile
    }
    gates.reserve(found.size());
    for (const Found& f : found) {
      gates.emplace_back();
      gates.back().m_fd = f.fd;
      gates.back().m_owned = gates.back().m_locked = true;
    }
    return 0;
  }
  return ERROR_SHARING_VIOLATION;
}

void FileGate::SetCommitGates(const std::vector<FileGate>* gates) {
  thread_local std::vector<std::pair<dev_t, ino_t>> files;
  files.clear();
  if (gates != nullptr) {
    for (const FileGate& gate : *gates) {
      struct stat st;
      if (fstat(gate.m_fd, &st) == 0) files.emplace_back(st.st_dev, st.st_ino);
    }
  }
  t_commitFiles = gates != nullptr ? &files : nullptr;
}

void FileGate::AwaitFree(const std::string& path) { GateTurns().Await(path); }

GateTurns::~GateTurns() {
  for (const int fd : m_turns) CloseHeld(fd);
}

void GateTurns::Await(const std::string& path) {
  if (t_commitFiles != nullptr) return;  // a commit waits on no other program
  const int fd = OpenToWait(path);
  if (fd < 0) return;  // gone, or no file: nothing to wait for
  // A turn this call holds at the file already serves.
  struct stat st, turned;
  int turn = fd;
  if (fstat(fd, &st) == 0)
    for (const int held : m_turns)
      if (fstat(held, &turned) == 0 && SameFile(st, turned)) turn = held;
  if (turn == fd) {
    Holders& h = TheHolders();
    std::lock_guard<std::mutex> guard(h.lock);
    h.fds.insert(fd);
  }
  // The gate is let go once had: the call's next try takes it under the machine's lock.
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
    TakeTurn(turn);
  } else {
    const LongWaitNotice notice(GateWait(fd, path));
    AwaitGate(fd, turn, true);
  }
  flock(fd, LOCK_UN);
  if (turn == fd)
    m_turns.push_back(fd);
  else
    close(fd);
}

DWORD SharesWithOpens(int fd, const OpenShare& wanted, bool image) {
  Kinds refusing = 0;
  if (wanted.read) refusing |= Span(kNoReaders, kNoBoth);
  if (wanted.write) refusing |= Span(kNoBoth, kNoWriters);
  if (!(wanted.share & FILE_SHARE_READ)) refusing |= Span(kReading, kReadWrite);
  if (!(wanted.share & FILE_SHARE_WRITE)) refusing |= Span(kReadWrite, kWriting);
  int held = Held(fd, refusing);
  if (held == 0 && image) held = ImageHeld(fd);
  return held < 0 ? FileErrorFromErrno(errno) : held ? ERROR_SHARING_VIOLATION : 0;
}

DWORD NotOpenElsewhere(int fd) {
  const int held = Held(fd, Span(kOpen, kNoWriters));
  return held < 0 ? FileErrorFromErrno(errno) : held ? ERROR_SHARING_VIOLATION : 0;
}

bool ImageHeldElsewhere(int fd, DWORD& error) {
  const int held = ImageHeld(fd);
  error = held < 0 ? FileErrorFromErrno(errno) : 0;
  return held > 0;
}

DWORD HoldShare(int fd, const OpenShare& open) {
  const bool shareRead = open.share & FILE_SHARE_READ, shareWrite = open.share & FILE_SHARE_WRITE;
  const int doing = open.read && open.write ? kReadWrite : open.read ? kReading : open.write ? kWriting : -1;
  const int refusing = !shareRead && !shareWrite ? kNoBoth : !shareRead ? kNoReaders : !shareWrite ? kNoWriters : -1;
  Holders& h = TheHolders();
  {
    std::lock_guard<std::mutex> guard(h.lock);
    h.fds.insert(fd);
  }
  for (const int byte : {doing < 0 && refusing < 0 ? int{kOpen} : doing, refusing})
    if (byte >= 0)
      if (const int error = Lock(fd, byte)) return FileErrorFromErrno(error);
  return 0;
}

void CloseHeld(int fd) {
  Holders& h = TheHolders();
  {
    std::lock_guard<std::mutex> guard(h.lock);
    h.fds.erase(fd);
  }
  close(fd);
}

int HoldImage(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  if (const int error = SetImageByte(fd, 0, F_RDLCK)) {
    close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

void HoldImageFor(int fd, pid_t pid) {
  if (pid <= 0 || pid >= kPidLimit) return;  // the first byte stays
  // A child that has ended already holds nothing.
  const std::optional<HostProcess> process = HostProcessInfo(pid);
  if (process && SetImageByte(fd, ImageByte(pid, process->start), F_RDLCK) != 0) return;
  SetImageByte(fd, 0, F_UNLCK);
}

std::string ImageHoldEntry(int fd) { return std::string(kImageHold) + "=" + std::to_string(fd); }

void KeepImageHoldFromChildren() {
  if (const int fd = InheritedImageHold(); fd >= 0) fcntl(fd, F_SETFD, FD_CLOEXEC);
}

void ForgetHeldFilesAfterFork() {
  // Each descriptor becomes the null device: its number stays taken, its file's locks
  // stay with the parent.
  const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  const auto let = [null](int fd) {
    if (null < 0 || dup3(null, fd, O_CLOEXEC) < 0) close(fd);
  };
  {
    Holders& h = TheHolders();
    std::lock_guard<std::mutex> guard(h.lock);
    for (const int fd : h.fds) let(fd);
  }
  if (const int fd = InheritedImageHold(); fd >= 0) let(fd);
  if (null >= 0) close(null);
}

}  // namespace winplat
