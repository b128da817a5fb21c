// Files of the machine that its processes share: replaced whole, changed under the
// machine's lock. Layer-only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace winplat {

// Whether a rename may replace, or a deletion remove, the entry of this lstat mode: a
// regular file, or a link (the link goes, not what it names). Never a folder, nor a
// device, a pipe or a socket of the host.
bool IsReplaceableEntry(unsigned mode);
// The path a write through `path` reaches: its links followed (a link's target may be
// missing); `path` itself when it is no link, or on a loop of links.
std::string FollowLinks(const std::string& path);

// WriteFileWhole (machine.h) with the new file's mode; the first write of a path in a
// process first removes what killed writers left (RemoveDeadTemporaries). `durable`:
// the temporary's bytes are on the disk before the rename, and the folder's new entry
// after it.
bool WriteFileWhole(const std::string& path, const std::string& text, unsigned mode, bool durable = false);
// WriteFileWhole for a file kept with a reserve beside it ("<path>.reserve", at least as
// large as the file). On a full disk, a write that does not make the file larger goes
// into the reserve's room, and the reserve is taken again from the old file's; one that
// does fails with ENOSPC, changing nothing, unless ClaimReservedRoom took room for its
// growth before: `claimed`, the growth claimed for the changes this write carries. What
// the write does not use of its claims goes back to the disk. What this process's
// writes made the file give up stays in the reserve (in whole blocks, up to the largest
// size the process saw the file at): on a full disk the file may grow back by as much,
// so that a rollback can write back what an earlier change took away. Faults().
// LimitDiskRoom counts these bytes too.
bool WriteReservedFile(const std::string& path, const std::string& text, unsigned mode, bool durable = false,
                       uint64_t claimed = 0);
// Room for the reserved file `path` to grow by `growth` bytes even when the disk is full
// by the time it is written: the reserve grows by twice as much now (the larger file,
// and its larger reserve). False with ENOSPC when the disk has not that room. Claims of
// several processes add up. ReleaseReservedRoom gives back claims no write will carry.
bool ClaimReservedRoom(const std::string& path, uint64_t growth);
void ReleaseReservedRoom(const std::string& path, uint64_t growth);
// Appends what an open file holds from its position on to `text`; 0 or the errno.
int ReadToEnd(int fd, std::string& text);
// What the file at `path` holds (and, with `mode`, its permission bits); 0 or the
// errno: EISDIR for a folder, EACCES for anything else that is not a regular file.
int ReadFileWhole(const std::string& path, std::string& text, unsigned* mode = nullptr);
// Removes the temporaries "<path>.tmp.<pid>[.<n>]" of this user whose process no longer
// runs.
void RemoveDeadTemporaries(const std::string& path);

// Changes a process holds for the machine's shared files before it writes them (the
// file-security store's). `flush` writes them; FlushMachineFiles runs every flush
// registered, as the process's exit does, a change of machine root and a snapshot.
void RegisterMachineFlush(const std::string& name, std::function<void()> flush);
void FlushMachineFiles();

// The machine's lock, held throughout every read-modify-write of a file the processes
// of the machine share (a hive, meta/fs.db): one process of the machine at a time holds
// it (flock on ROOT/meta/machine.lock); a thread that holds it may take it again.
// Error() is the errno of a lock file that could not be opened (then only the threads
// of this process are kept apart).
class MachineLock {
 public:
  MachineLock();
  ~MachineLock();
  MachineLock(const MachineLock&) = delete;
  MachineLock& operator=(const MachineLock&) = delete;
  int Error() const { return m_error; }

 private:
  int m_error = 0;
};

}  // namespace winplat
