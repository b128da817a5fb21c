// A rename that never replaces an entry, on any file system. Where the kernel's
// one-step rename without replacing is refused, the new name is first taken by an empty
// placeholder (O_EXCL, or mkdir for a folder), which only a free name lets be made, and
// the rename then replaces it. The placeholder has no permission bits and is gated
// (flock) until it is replaced, so an open that finds it meanwhile opens the renamed
// entry or gives up the name. Under the machine's lock, a record in the machine names
// the rename until it is done: a record found by the next holder of the lock is one a
// killed process left, and its placeholder goes.
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "winplat/faults.h"
#include "winplat/machine.h"
#include "winplat/whole_files.h"

namespace winplat {

namespace {

std::string RecordPath() { return RootFile("meta/rename.pending"); }

// The record: the entry's path, the new name and the entry's device and inode, each
// ending in a zero byte.
std::string RecordText(const std::string& from, const std::string& to, const struct stat& st) {
  std::string text = from + '\0' + to + '\0';
  return text + std::to_string(st.st_dev) + " " + std::to_string(st.st_ino) + '\0';
}

// Whether an open of the layer holds bytes of the file open as `fd` (file_shares), not
// counting a writer's turn; on a file system that keeps no locks, none does.
bool HeldByAnOpen(int fd) {
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = 0;
  probe.l_len = kGateTurnBytes;
  return fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
}

// Removes the placeholder `to` a rename of the entry (`dev`, `ino`) left, if it is
// still one: empty, without permission bits, this user's, no open holding it.
void RemovePlaceholder(const std::string& to, dev_t dev, ino_t ino) {
  struct stat st;
  if (lstat(to.c_str(), &st) != 0 || (st.st_mode & 07777) != 0 || st.st_uid != geteuid() ||
      (st.st_dev == dev && st.st_ino == ino))
    return;
  if (S_ISDIR(st.st_mode)) {
    rmdir(to.c_str());  // only while empty
    return;
  }
  if (!S_ISREG(st.st_mode) || st.st_size != 0) return;
  // Only the owner's override lets it open a file without permission bits.
  int fd = open(to.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0 && errno == EACCES && fchmodat(AT_FDCWD, to.c_str(), 0600, 0) == 0)
    fd = open(to.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct stat opened;
  if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &opened) == 0 && opened.st_ino == st.st_ino &&
      opened.st_size == 0 && !HeldByAnOpen(fd))
    unlink(to.c_str());
  close(fd);
}

// Takes `to` by a placeholder and renames `from` (of status `st`) over it; 0, or -1
// with errno (EEXIST when the name is taken). Under the machine's lock.
int RenameOverPlaceholder(const std::string& from, const std::string& to, const struct stat& st) {
  if (S_ISDIR(st.st_mode)) {
    if (mkdir(to.c_str(), 0) != 0) return -1;
    Faults().Check("RenameNoReplace", "over placeholder");
    if (rename(from.c_str(), to.c_str()) == 0) return 0;
    const int error = errno;
    rmdir(to.c_str());
    errno = error;
    return -1;
  }
  // An open's gate that holds a new placeholder this moment is let go with a new one:
  // that open then finds the name gone, and looks again.
  for (int tries = 0; tries < 8; ++tries) {
    const int fd = open(to.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      unlink(to.c_str());
      close(fd);
      continue;
    }
    if (HeldByAnOpen(fd)) {
      // An open took the placeholder as its file: the name is that file's now.
      (void)!fchmod(fd, st.st_mode & 0777);
      close(fd);
      errno = EEXIST;
      return -1;
    }
    Faults().Check("RenameNoReplace", "over placeholder");
    const int moved = rename(from.c_str(), to.c_str());
    const int error = errno;
    if (moved != 0) unlink(to.c_str());
    close(fd);
    errno = error;
    return moved;
  }
  errno = EBUSY;
  return -1;
}

int RenameByPlaceholder(const std::string& from, const std::string& to) {
  MachineLock machine;
  if (machine.Error()) {
    errno = machine.Error();
    return -1;
  }
  SettleCutRenames();
  struct stat st;
  if (lstat(from.c_str(), &st) != 0) return -1;
  const std::string record = RecordPath();
  if (!WriteFileWhole(record, RecordText(from, to, st), 0600)) return -1;
  const int moved = RenameOverPlaceholder(from, to, st);
  const int error = errno;
  unlink(record.c_str());
  errno = error;
  return moved;
}

}  // namespace

int RenameNoReplace(const std::string& from, const std::string& to) {
  if (!Faults().Check("RenameNoReplace", "renameat2")) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
  }
  return RenameByPlaceholder(from, to);
}

void SettleCutRenames() {
  struct stat st;
  if (stat(RecordPath().c_str(), &st) != 0) return;  // none: nothing to take the lock for
  MachineLock machine;
  if (machine.Error()) return;
  std::string text;
  if (ReadFileWhole(RecordPath(), text) != 0) return;
  // A record read under the lock is a dead holder's: a live one's goes before it lets go.
  const size_t first = text.find('\0'), second = first == std::string::npos ? first : text.find('\0', first + 1);
  unsigned long long dev = 0, ino = 0;
  if (second != std::string::npos && std::sscanf(text.c_str() + second + 1, "%llu %llu", &dev, &ino) == 2)
    RemovePlaceholder(text.substr(first + 1, second - first - 1), static_cast<dev_t>(dev), static_cast<ino_t>(ino));
  unlink(RecordPath().c_str());
}

}  // namespace winplat
