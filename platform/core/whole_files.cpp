// Machine files replaced whole: a temporary beside the file renamed over it;
// temporaries that killed writers left are removed.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "win/win.h"
#include "winplat/faults.h"
#include "winplat/host_processes.h"
#include "winplat/machine.h"
#include "winplat/paths.h"
#include "winplat/transcript.h"
#include "winplat/whole_files.h"

namespace winplat {

namespace {

std::atomic<unsigned> g_nextTemporary{0};

// The pid of a temporary "<name>.tmp.<pid>[.<n>]" of `name`, else 0.
pid_t TemporaryOwner(const std::string& entry, const std::string& name) {
  const std::string prefix = name + ".tmp.";
  if (entry.compare(0, prefix.size(), prefix) != 0) return 0;
  const std::string rest = entry.substr(prefix.size());
  const size_t dot = rest.find('.');
  const std::string pid = rest.substr(0, dot), number = dot == std::string::npos ? "0" : rest.substr(dot + 1);
  for (const std::string& digits : {pid, number})
    if (digits.empty() || digits.size() > 20 || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
  const unsigned long long value = std::strtoull(pid.c_str(), nullptr, 10);
  return value > 0 && value <= 0x7FFFFFFF ? static_cast<pid_t>(value) : 0;
}

bool ProcessRuns(pid_t pid) { return kill(pid, 0) == 0 || errno == EPERM; }

// Once per file and process: the first write finds what earlier processes left.
bool FirstWriteOf(const std::string& path) {
  static std::mutex lock;
  static auto* const swept = new std::set<std::string>;
  std::lock_guard<std::mutex> guard(lock);
  return swept->insert(path).second;
}

// Gives the new file `fd` the owner and group of the file it replaces (`old`); 0, or
// EACCES when the owner cannot be kept. A group that cannot be kept is left.
int KeepOwner(int fd, const struct stat& old) {
  struct stat st;
  if (fstat(fd, &st) != 0) return errno;
  if (st.st_uid == old.st_uid && st.st_gid == old.st_gid) return 0;
  if (fchown(fd, old.st_uid, old.st_gid) == 0) return 0;
  if (st.st_uid != old.st_uid) return EACCES;
  return 0;
}

bool SyncFailed(int fd) {
  while (fsync(fd) != 0)
    if (errno != EINTR) return true;
  return false;
}

}  // namespace

int SyncFolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int error = fsync(fd) == 0 ? 0 : errno;
  close(fd);
  return error;
}

namespace {

// Registers FlushMachineFilesAtEnd to run at the process's exit, once.
void FlushAtExit() {
  static std::once_flag once;
  std::call_once(once, [] { std::atexit([] { FlushMachineFilesAtEnd(); }); });
}

struct Flushes {
  std::timed_mutex lock;
  std::vector<std::pair<std::string, std::function<void(MachineFlushDeadline)>>> entries;
};

Flushes& TheFlushes() {
  static Flushes* const flushes = new Flushes;
  return *flushes;
}

}  // namespace

void RegisterMachineFlush(const std::string& name, std::function<void(MachineFlushDeadline)> flush) {
  Flushes& f = TheFlushes();
  std::lock_guard<std::timed_mutex> guard(f.lock);
  if (f.entries.empty()) FlushAtExit();
  for (auto& entry : f.entries) {
    if (entry.first == name) {
      entry.second = std::move(flush);
      return;
    }
  }
  f.entries.emplace_back(name, std::move(flush));
}

void FlushMachineFiles(MachineFlushDeadline by) {
  std::vector<std::function<void(MachineFlushDeadline)>> flushes;
  {
    Flushes& f = TheFlushes();
    std::unique_lock<std::timed_mutex> guard(f.lock, std::defer_lock);
    if (!LockBy(guard, by)) return;
    for (auto& entry : f.entries) flushes.push_back(entry.second);
  }
  for (auto& flush : flushes) flush(by);
}

int ReadToEnd(int fd, std::string& text) {
  char buffer[65536];
  ssize_t n = 0;
  while ((n = read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
    if (n > 0) text.append(buffer, static_cast<size_t>(n));
  return n < 0 ? errno : 0;
}

int WriteAllAt(int fd, const char* bytes, size_t size, off_t offset) {
  for (size_t done = 0; done < size;) {
    const ssize_t n = pwrite(fd, bytes + done, size - done, offset + static_cast<off_t>(done));
    if (n > 0)
      done += static_cast<size_t>(n);
    else if (n == 0)
      return ENOSPC;
    else if (errno != EINTR)
      return errno;
  }
  return 0;
}

bool IsReplaceableEntry(unsigned mode) { return S_ISREG(mode) || S_ISLNK(mode); }

std::string FollowLinks(const std::string& path) {
  std::string current = path;
  for (int hops = 0; hops < 40; ++hops) {
    char target[PATH_MAX];
    const ssize_t n = readlink(current.c_str(), target, sizeof target);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof target) return current;
    const std::string link(target, static_cast<size_t>(n));
    const size_t slash = current.rfind('/');
    current = link.front() == '/' || slash == std::string::npos ? link : current.substr(0, slash + 1) + link;
  }
  return path;
}

int OpenMachineFile(const std::string& path, int& fd, struct stat* status) {
  fd = -1;
  // A device or a pipe in the file's place is refused, not opened: opening one may
  // block or set the device going.
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return S_ISDIR(st.st_mode) ? EISDIR : EACCES;
  const int opened = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (opened < 0) return errno;
  int error = fstat(opened, &st) == 0 ? 0 : errno;
  if (!error && !S_ISREG(st.st_mode)) error = S_ISDIR(st.st_mode) ? EISDIR : EACCES;
  if (error) {
    close(opened);
    return error;
  }
  if (status) *status = st;
  fd = opened;
  return 0;
}

int ReadFileWhole(const std::string& path, std::string& text, unsigned* mode) {
  text.clear();
  int fd = -1;
  struct stat st;
  if (int error = OpenMachineFile(path, fd, &st)) return error;
  if (mode) *mode = st.st_mode & 0777;
  const int error = ReadToEnd(fd, text);
  close(fd);
  return error;
}

std::string MachineFileProblem(const std::string& doing, const std::string& path, int error) {
  return "cannot " + doing + " " + path + ": " + std::strerror(error);
}

DWORD MachineFileFailure(const std::string& doing, const std::string& path, int error) {
  Transcript().Append("Machine", MachineFileProblem(doing, path, error));
  return FileErrorFromErrno(error);
}

std::string MachineFileDamagedText(const std::string& path, const std::string& problem) {
  return "the machine file " + path + " is damaged (" + problem + "); it is not used";
}

DWORD MachineFileDamaged(const std::string& path, const std::string& problem) {
  Transcript().Append("Machine", MachineFileDamagedText(path, problem));
  return ERROR_REGISTRY_CORRUPT;
}

void StopForMachineFile(const std::string& what, DWORD code) {
  std::fprintf(stderr, "winplat: %s (error %u)\n", what.c_str(), static_cast<unsigned>(code));
  Transcript().Append("Machine", what);
  std::fflush(nullptr);
  _exit(static_cast<int>(code & 0xFF));
}

void RemoveDeadTemporaries(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  const pid_t self = getpid();
  while (const dirent* entry = readdir(dir)) {
    const pid_t owner = TemporaryOwner(entry->d_name, name);
    if (owner == 0 || owner == self || ProcessRuns(owner)) continue;
    struct stat st;
    if (fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
        st.st_uid == geteuid())
      unlinkat(dirfd(dir), entry->d_name, 0);
  }
  closedir(dir);
}

namespace {

// WriteFileWhole; with `onlyNew`, the new file takes the name only while nothing has
// it (EEXIST otherwise, nothing written).
bool WriteWhole(const std::string& path, const std::string& text, unsigned mode, bool durable, bool onlyNew) {
  // Only a file (or a link, which the rename replaces) is replaced: never a device, a
  // pipe or a folder in its place.
  struct stat st;
  const bool replaces = lstat(path.c_str(), &st) == 0;
  if (replaces && onlyNew) {
    errno = EEXIST;
    return false;
  }
  if (replaces && !IsReplaceableEntry(st.st_mode)) {
    errno = S_ISDIR(st.st_mode) ? EISDIR : EACCES;
    return false;
  }
  if (FirstWriteOf(path)) RemoveDeadTemporaries(path);
  std::string tmp;
  int fd = -1;
  for (int tries = 0; fd < 0 && tries < 100; ++tries) {
    tmp = path + ".tmp." + std::to_string(getpid()) + "." + std::to_string(g_nextTemporary++);
    fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;
  int error = replaces && !S_ISLNK(st.st_mode) ? KeepOwner(fd, st) : 0;
  if (!error) error = WriteAllAt(fd, text.data(), text.size(), 0);
  if (durable && !error && SyncFailed(fd)) error = errno;
  if (close(fd) != 0 && !error) error = errno;
  if (!error && (onlyNew ? RenameNoReplace(tmp, path) : rename(tmp.c_str(), path.c_str())) != 0) error = errno;
  if (durable && !error) error = SyncFolderOf(path);
  if (error) {
    unlink(tmp.c_str());
    errno = error;
    return false;
  }
  return true;
}

}  // namespace

bool WriteFileWhole(const std::string& path, const std::string& text, unsigned mode, bool durable) {
  return WriteWhole(path, text, mode, durable, false);
}

bool WriteNewFileWhole(const std::string& path, const std::string& text, unsigned mode) {
  return WriteWhole(path, text, mode, false, true);
}

bool WriteFileWhole(const std::string& path, const std::string& text) { return WriteFileWhole(path, text, 0666); }

namespace {

// Room a limited disk (Faults) gives for `bytes`: all of them, or none.
bool TakeRoom(uint64_t bytes) {
  const uint64_t granted = Faults().TakeDiskRoom(bytes);
  if (granted == bytes) return true;
  Faults().GiveDiskRoom(granted);
  return false;
}

// Whether the file system of `fd` has `bytes` free, as far as it says: growth beyond
// is refused before a block is allocated.
bool FreeRoomFor(int fd, uint64_t bytes) {
  struct statvfs st;
  return fstatvfs(fd, &st) != 0 || st.f_frsize == 0 || bytes / st.f_frsize <= st.f_bfree;
}

// Makes the reserve `fd`, now `from` bytes long, `to` bytes long, its blocks allocated;
// 0 or the errno (the reserve keeps its size then).
int ResizeReserve(int fd, off_t from, off_t to) {
  if (to > from) {
    const uint64_t more = static_cast<uint64_t>(to - from);
    if (!FreeRoomFor(fd, more) || !TakeRoom(more)) return ENOSPC;
    if (const int error = posix_fallocate(fd, 0, to)) {
      Faults().GiveDiskRoom(more);
      (void)!ftruncate(fd, from);  // blocks allocated before the failure go again
      return error;
    }
  } else if (to < from) {
    if (ftruncate(fd, to) != 0) return errno;
    Faults().GiveDiskRoom(static_cast<uint64_t>(from - to));
  }
  return 0;
}

// The largest file this process may write (its file-size limit).
off_t FileSizeLimit() {
  struct rlimit limit;
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
      limit.rlim_cur >= static_cast<rlim_t>(std::numeric_limits<off_t>::max()))
    return std::numeric_limits<off_t>::max();
  return static_cast<off_t>(limit.rlim_cur);
}

std::string ReservePath(const std::string& path) { return path + ".reserve"; }

// The reserve of `path`, made when missing (unless `make` is false): a regular file
// only, never a link, a folder or a pipe (opened without blocking); -1 with errno.
int OpenReserve(const std::string& path, unsigned mode, bool make = true) {
  const int flags = O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | (make ? O_CREAT : 0);
  const int fd = open(ReservePath(path).c_str(), flags, static_cast<mode_t>(mode & 0600));
  if (fd < 0) return -1;
  struct stat st;
  int error = fstat(fd, &st) == 0 ? 0 : errno;
  if (!error && !S_ISREG(st.st_mode)) error = S_ISDIR(st.st_mode) ? EISDIR : EACCES;
  if (!error) return fd;
  close(fd);
  errno = error;
  return -1;
}

off_t FileSize(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_size : 0;
}

// Who holds room in a reserve beyond its file: a header, then a line "<pid> <start>
// <bytes>" for each process that holds room (claims not yet written or released, room
// its writes kept), then ".", at the reserve's start. The rest of the reserve is zeros,
// and zeros read as no holders, as in a reserve of an older machine. Each holder keeps
// twice its bytes in the reserve (the larger file, and its larger reserve) while it
// runs; one that no longer runs, or whose pid another process has now, holds nothing.
struct Holder {
  long long pid = 0;
  unsigned long long start = 0;
  off_t bytes = 0;
};

const char kHoldersHeader[] = "holders of room\n";
const char kHoldersEnd[] = ".\n";
constexpr size_t kMostHoldersText = 65536;
// The most room the records of a reserve hold in all: more is no disk's, and a file
// with twice as much beside it still has a size.
constexpr off_t kMostHeld = std::numeric_limits<off_t>::max() >> 2;

// This process's start time, read once per process.
unsigned long long OwnStart() {
  static pid_t pid = 0;
  static unsigned long long start = 0;
  if (pid != getpid()) {
    pid = getpid();
    const std::optional<HostProcess> self = HostProcessInfo(pid);
    start = self ? self->start : 0;
  }
  return start;
}

// This process as a holder.
Holder& Self(std::vector<Holder>& holders) {
  const pid_t pid = getpid();
  const unsigned long long start = OwnStart();
  for (Holder& holder : holders)
    if (holder.pid == pid && holder.start == start) return holder;
  return holders.emplace_back(Holder{pid, start, 0});
}

// The holders the reserve `fd` records that still run, one for each process (its
// records added up); none when it records none or its records cannot be read or hold
// more than kMostHeld.
std::vector<Holder> RunningHolders(int fd, off_t size) {
  std::string text(static_cast<size_t>(std::min<off_t>(size, static_cast<off_t>(kMostHoldersText))), '\0');
  const ssize_t n = pread(fd, text.data(), text.size(), 0);
  text.resize(n > 0 ? static_cast<size_t>(n) : 0);
  const size_t end = text.find(std::string("\n") + kHoldersEnd);
  if (text.compare(0, sizeof kHoldersHeader - 1, kHoldersHeader) != 0 || end == std::string::npos) return {};
  std::vector<Holder> holders;
  const char* at = text.c_str() + sizeof kHoldersHeader - 1;
  const char* const last = text.c_str() + end + 1;
  off_t total = 0;
  while (at < last) {
    Holder holder;
    int used = 0;
    long long bytes = 0;
    if (std::sscanf(at, "%lld %llu %lld\n%n", &holder.pid, &holder.start, &bytes, &used) != 3 || used <= 0 ||
        holder.pid <= 0 || bytes <= 0 || bytes > kMostHeld - total)
      return {};
    at += used;
    total += static_cast<off_t>(bytes);
    // This process runs: its own records need no look at /proc.
    const bool self = holder.pid == getpid() && OwnStart() != 0 && holder.start == OwnStart();
    if (!self) {
      const std::optional<HostProcess> process = HostProcessInfo(holder.pid);
      if (!process || process->start != holder.start) continue;
    }
    const auto same =
        std::find_if(holders.begin(), holders.end(), [&](const Holder& h) { return h.pid == holder.pid; });
    if (same != holders.end()) {
      same->bytes += static_cast<off_t>(bytes);
    } else {
      holder.bytes = static_cast<off_t>(bytes);
      holders.push_back(holder);
    }
  }
  return holders;
}

// The records of `holders` that hold room; "" when none does.
std::string HoldersText(const std::vector<Holder>& holders) {
  std::string text;
  for (const Holder& holder : holders)
    if (holder.bytes > 0)
      text +=
          std::to_string(holder.pid) + " " + std::to_string(holder.start) + " " + std::to_string(holder.bytes) + "\n";
  return text.empty() ? text : kHoldersHeader + text + kHoldersEnd;
}

// The size the reserve of a file of `size` bytes has for `holders` (recorded as `text`).
off_t ReserveFor(off_t size, const std::vector<Holder>& holders, const std::string& text) {
  off_t held = 0;
  for (const Holder& holder : holders) held = std::min(kMostHeld, held + holder.bytes);
  return std::max(size + 2 * held, static_cast<off_t>(text.size()));
}

// Records `text` at the start of the reserve `fd`, now `size` bytes long, in room it
// has: no records (a zero) for "", and none when they do not fit.
void RecordHolders(int fd, off_t size, const std::string& text) {
  const std::string written = text.empty() ? std::string(1, '\0') : text;
  if (size >= static_cast<off_t>(written.size())) (void)!pwrite(fd, written.data(), written.size(), 0);
}

// Changes this process's holding in the reserve of `path` by `change` bytes (no lower
// than none) and sizes the reserve for the file and the holders that still run: what
// ended processes held goes. 0 or the errno; on failure the reserve and its records are
// as they were.
int ChangeHolding(const std::string& path, off_t change, bool make) {
  const int fd = OpenReserve(path, 0600, make);
  if (fd < 0) return errno;
  struct stat st;
  int error = fstat(fd, &st) == 0 ? 0 : errno;
  if (!error) {
    std::vector<Holder> holders = RunningHolders(fd, st.st_size);
    Holder& self = Self(holders);
    self.bytes = std::clamp<off_t>(self.bytes + std::clamp(change, -kMostHeld, kMostHeld), 0, kMostHeld);
    const std::string text = HoldersText(holders);
    const off_t target = ReserveFor(FileSize(path), holders, text);
    error = ResizeReserve(fd, st.st_size, target);
    if (!error) RecordHolders(fd, target, text);
  }
  close(fd);
  return error;
}

// What this process's writes made a reserved file give up: room its reserve keeps, so
// that a later write may grow the file back by as much on a full disk, as a rollback
// writes back what an earlier step took away. Bounded by the largest size the process
// saw the file at; given back at the process's end and with the machine.
struct KeptRoom {
  off_t bytes = 0;
  off_t largest = 0;
};

struct KeptRooms {
  std::timed_mutex lock;  // taken under the machine's lock, or alone
  std::map<std::string, KeptRoom> files;
};

void GiveBackKeptRooms(KeptRooms& rooms, MachineFlushDeadline by = MachineFlushDeadline::max()) {
  std::map<std::string, KeptRoom> files;
  {
    std::unique_lock<std::timed_mutex> guard(rooms.lock, std::defer_lock);
    if (!LockBy(guard, by)) return;
    files.swap(rooms.files);
  }
  for (const auto& [path, kept] : files) ReleaseReservedRoom(path, static_cast<uint64_t>(kept.bytes));
}

KeptRooms& TheKeptRooms() {
  static KeptRooms* const rooms = [] {
    auto* made = new KeptRooms;
    FlushAtExit();
    RegisterReset("kept-room", [made] { GiveBackKeptRooms(*made); });
    return made;
  }();
  return *rooms;
}

}  // namespace

void FlushMachineFilesAtEnd(MachineFlushDeadline by) {
  FlushMachineFiles(by);
  GiveBackKeptRooms(TheKeptRooms(), by);
}

// The reserve holds the file's size and twice what each running process holds: its
// claims not yet written or released and the room it keeps. Each write sets it so from
// the file's new size and the records of the holders that still run.
bool WriteReservedFile(const std::string& path, const std::string& text, unsigned mode, bool durable, uint64_t claimed,
                       std::string* failed) {
  MachineLock machine;  // the records of the reserve's holders are the machine's
  if (machine.Error()) {
    if (failed) *failed = machine.Path();
    errno = machine.Error();
    return false;
  }
  const off_t old = FileSize(path);
  const off_t size = static_cast<off_t>(text.size());
  const off_t claims = static_cast<off_t>(std::min<uint64_t>(claimed, kMostHeld));
  const int fd = OpenReserve(path, mode);
  if (fd < 0) {
    if (failed) *failed = ReservePath(path);
    return false;
  }
  KeptRooms& rooms = TheKeptRooms();
  std::unique_lock<std::timed_mutex> keptLock(rooms.lock);
  KeptRoom& kept = rooms.files[path];
  kept.largest = std::max(kept.largest, old);
  const auto write = [&] {
    if (!TakeRoom(static_cast<uint64_t>(size))) return ENOSPC;
    if (!WriteFileWhole(path, text, mode, durable)) {
      Faults().GiveDiskRoom(static_cast<uint64_t>(size));
      return errno;
    }
    Faults().GiveDiskRoom(static_cast<uint64_t>(old));  // the replaced file's blocks
    return 0;
  };
  struct stat st;
  int error = fstat(fd, &st) == 0 ? 0 : errno;
  const off_t held = error ? 0 : st.st_size;
  std::vector<Holder> holders = error ? std::vector<Holder>() : RunningHolders(fd, held);
  // A reserve without the room its records say its holders keep (records changed by
  // hand, a reserve cut short): what it lacks, not the file, refuses a write that finds
  // no room.
  const bool reserveShort = held < ReserveFor(old, holders, HoldersText(holders));
  Holder& self = Self(holders);
  const off_t before = self.bytes;
  // What the file gives up is kept, up to the largest size the process saw it at, and
  // only a growth written into that room (on a full disk) uses it up: room the disk
  // gives a growth leaves it, so that a rollback finds it after the changes between.
  const off_t grows = std::max<off_t>(0, size - old), shrinks = std::max<off_t>(0, old - size);
  const off_t beyondClaims = grows - std::min(grows, claims);
  off_t keep = 0;
  // This process's holding, and the reserve's size, for a write that uses `used` of the
  // room kept.
  const auto plan = [&](off_t used) {
    keep = std::min(kept.bytes - used + shrinks, kept.largest);
    self.bytes = std::clamp<off_t>(before - claims + keep - kept.bytes, keep, kMostHeld);
    return ReserveFor(size, holders, HoldersText(holders));
  };
  off_t target = plan(0);
  // Never larger than this process may make a file: room beyond is not kept, as on a
  // full disk.
  const off_t limit = std::max(held, FileSizeLimit());
  const off_t reach = std::min(target, limit);
  // A reserve that grows takes its room before the write, one that shrinks gives it
  // back after.
  bool reserveFailed = error != 0;  // else the file's write, or a full disk
  off_t now = held;
  if (!error && reach > held) {
    if ((error = ResizeReserve(fd, held, reach)) == 0) now = reach;
    reserveFailed = error != 0 && error != ENOSPC && error != EDQUOT;
  }
  if (!error && (error = write()) == 0 && ResizeReserve(fd, now, reach) == 0) now = reach;
  if (error && now != held && ResizeReserve(fd, now, held) == 0) now = held;
  if ((error == ENOSPC || error == EDQUOT) && (size <= old || (beyondClaims <= kept.bytes && held - grows >= size))) {
    // A full disk, and a file that does not grow beyond its claims and the room kept
    // for it: the new file is written into the reserve's room, beside the old one, and
    // the reserve is taken again from what is left (the old file's room, less the
    // growth), and no more.
    target = plan(beyondClaims);
    ResizeReserve(fd, now, 0);
    error = write();
    const off_t back = error ? held : std::min({target, limit, held + old - size});
    now = ResizeReserve(fd, 0, back) == 0 ? back : 0;
  }
  if (!error) {
    // What the reserve could not take back is not kept.
    const off_t lost = std::max<off_t>(0, (target - now + 1) / 2);
    kept.bytes = std::max<off_t>(0, keep - lost);
    kept.largest = std::max(kept.largest, size);
    self.bytes = std::max<off_t>(0, self.bytes - lost);
  } else {
    self.bytes = before;  // nothing written: the claims wait
  }
  if (!reserveFailed) RecordHolders(fd, now, HoldersText(holders));
  keptLock.unlock();
  close(fd);
  const bool noRoom = error == ENOSPC || error == EDQUOT;
  if (error && failed) *failed = reserveFailed || (noRoom && reserveShort) ? ReservePath(path) : path;
  errno = error;
  return error == 0;
}

bool ClaimReservedRoom(const std::string& path, uint64_t growth, std::string* failed) {
  if (growth == 0) return true;
  if (growth > static_cast<uint64_t>(kMostHeld)) {
    if (failed) *failed = ReservePath(path);
    errno = ENOSPC;
    return false;
  }
  MachineLock lock;  // the reserve is the machine's: claims of several processes add up
  if (lock.Error()) {
    if (failed) failed->clear();
    errno = lock.Error();
    return false;
  }
  if (failed) *failed = ReservePath(path);
  // A reserve smaller than its file (or none yet) is made as large first.
  errno = ChangeHolding(path, static_cast<off_t>(growth), true);
  return errno == 0;
}

void ReleaseReservedRoom(const std::string& path, uint64_t growth) {
  if (growth == 0) return;
  MachineLock lock;
  if (lock.Error()) return;
  ChangeHolding(path, -static_cast<off_t>(std::min<uint64_t>(growth, kMostHeld)), false);  // never below the file
}

}  // namespace winplat
