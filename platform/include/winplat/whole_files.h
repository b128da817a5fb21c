// Files of the machine that its processes share: replaced whole, changed under the
// machine's lock. Layer-only.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "win/types.h"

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
// after it. A file replaced keeps its owner and group; one whose owner cannot be kept
// (another user's, written by one who may not give files away) fails with EACCES.
bool WriteFileWhole(const std::string& path, const std::string& text, unsigned mode, bool durable = false);
// WriteFileWhole of a file that is not there: the new file takes the name in one step
// only while nothing has it, else the write fails with EEXIST, changing nothing.
bool WriteNewFileWhole(const std::string& path, const std::string& text, unsigned mode);
// rename(), never over an entry: -1 with EEXIST when `to` names one. Where the file
// system has no such rename (nor, perhaps, links), an empty placeholder takes the new
// name first, made only while it is free, and the rename replaces it; under the
// machine's lock, a record names the rename meanwhile, so that a placeholder a killed
// rename left goes at the next SettleCutRenames. The entry never has two names.
// Faults: "RenameNoReplace" matching "renameat2" refuses the one-step rename, as such a
// file system does; matching "over placeholder", a point before the placeholder is
// replaced.
int RenameNoReplace(const std::string& from, const std::string& to);
// Byte locks far past any file's end tell what the processes of the machine hold of it
// (kernel/file_shares): those of its opens lie below this offset; from it on lies a
// writer's turn at the file's gate, no open's hold.
constexpr off_t kGateTurnBytes = 0x7fff000000700000;
// Takes away the placeholder of a rename a killed process left under way (the name it
// was to take goes back to free); nothing when none was. Takes the machine's lock
// when there is one.
void SettleCutRenames();

// In-place rewrites, whole for readers, a kill and a failed write. Before a byte of the
// file changes, the old bytes the new text covers and the new text go into its journal
// in the machine (meta/rewrites/, one per file, whatever its names), on the disk, with
// what tells the file and its text (its birth, the old text's digest); once the new
// text is, the journal goes. Readers read through ReadRewrittenFile, which gives what a
// rewrite cut short left as the old text (the new once it is there whole), and the next
// user of the file settles it on the disk first (SettleRewrite). A journal belongs to
// one text: every road that ends it ends the journal (ForgetRewrite, SettleRewrite),
// and one that another file or text meets goes unread. Writers hold the file's gate
// alone, under the machine's lock; readers hold it shared, or the machine's lock.
// Rewrites the file open for reading and writing as `fd`, which holds `old`, to `text` in
// its place (every descriptor and name of it sees the change), after SettleRewrite. 0,
// or the errno: the file then holds `old` (put back; should that fail too, its journal
// settles it as a rewrite cut short).
// Faults: "RewriteOpenFile" matching "journal", "write", "truncate" or "put back": points
// before each step; a rule fails that step with EIO.
int RewriteOpenFile(int fd, const std::string& old, const std::string& text);
// Whether the file open as `fd` (of status `st`) has a journal, of a rewrite cut short
// or one that no longer belongs to it: one look, for the users of a file before they
// settle it.
bool RewriteCutShort(int fd);
bool RewriteCutShort(const struct stat& st);
// The file open as `fd` is a new text (made on an inode a journal may name, or cut to
// nothing): a journal of its inode goes unread.
void ForgetRewrite(int fd);
// Settles a rewrite cut short of the file open as `fd` at `path` (opened again there to
// write; a link to it will do): the file holds the text its readers were given, and the
// journal goes; a journal damaged, cut short while it was written, or of another file or
// text goes unread. 0 at once when there is none; else 0 or the errno (the journal then
// stays; one that cannot be read is named in the transcript).
int SettleRewrite(int fd, const std::string& path);
// The text of the file open for reading as `fd` as readers see it, read from its start
// (its position stays): its bytes, or what a rewrite cut short leaves (the old text, or
// the new one once it is there whole); 0 or the errno, also that of a journal that
// cannot be read. `torn`, when given: whether that text is not the file's bytes.
int ReadRewrittenFile(int fd, std::string& text, bool* torn = nullptr);
// Puts what the folder of `path` holds on the disk; 0 or the errno.
int SyncFolderOf(const std::string& path);
// WriteFileWhole for a file kept with a reserve beside it ("<path>.reserve", as large as
// the file, larger only by the claims not yet written or released and the room running
// processes keep, below). The reserve records at its start who holds that room (pid and
// start time): each write, claim and release sizes it for the file and the holders that
// still run, so what a killed process held goes at the next one, and a reserve without
// records (an older machine's, or records of more room than any disk has) comes to the
// file's size; a process's records count as one. On a full disk, a write that
// does not make the file larger goes into the reserve's room, and the reserve is taken
// again from the old file's; one that does fails with ENOSPC, changing nothing, unless
// ClaimReservedRoom took room for its growth before: `claimed`, the growth claimed for
// the changes this write carries. What the write does not use of its claims goes back to
// the disk. What this process's writes made the file give up stays in the reserve (up
// to the largest size the process saw the file at), whatever writes that the disk gave
// room for grew it since: on a full disk the file may grow by as much, so that a
// rollback can write back what an earlier change took away though later changes it
// keeps took room; only a growth written into that room uses it up, and the rest goes
// back to the disk with the process's use of the machine (FlushMachineFilesAtEnd).
// Faults().LimitDiskRoom counts these bytes too. A reserve grows no larger than the
// process's file-size limit (RLIMIT_FSIZE) lets it: room beyond is not kept, as on a
// full disk, so that every write the limit lets the file take goes through.
// A reserve that is not a regular file (a folder, a link, a pipe) is refused as
// ReadFileWhole refuses one. On failure, `failed` (when given) is the path the errno is
// about: the file, or its reserve, also when a full disk refuses a write because the
// reserve lacks room its records say running processes keep there.
bool WriteReservedFile(const std::string& path, const std::string& text, unsigned mode, bool durable = false,
                       uint64_t claimed = 0, std::string* failed = nullptr);
// Room for the reserved file `path` to grow by `growth` bytes even when the disk is full
// by the time it is written: the reserve grows by twice as much now (the larger file,
// and its larger reserve). False with ENOSPC when the disk has not that room. Claims of
// several processes add up. ReleaseReservedRoom gives back claims no write will carry.
// Both take the machine's lock: without it, a claim fails (the lock named, `failed`
// empty) and a release gives nothing back. A claim that fails otherwise names the
// reserve in `failed`.
bool ClaimReservedRoom(const std::string& path, uint64_t growth, std::string* failed = nullptr);
void ReleaseReservedRoom(const std::string& path, uint64_t growth);
// Appends what an open file holds from its position on to `text`; 0 or the errno.
int ReadToEnd(int fd, std::string& text);
// Writes `size` bytes at `offset`; 0 or the errno (ENOSPC when the disk takes no more).
int WriteAllAt(int fd, const char* bytes, size_t size, off_t offset);
// Opens a file of the machine for reading, as every machine file is read: a regular file
// only (links followed), opened without blocking, so that a pipe or a device in its place
// is refused, never waited on or set going. 0 with `fd` open (and `st`, when given, its
// status), or the errno: EISDIR for a folder, EACCES for anything else that is not a
// regular file, ENOENT for no file.
int OpenMachineFile(const std::string& path, int& fd, struct stat* st = nullptr);
// What the file at `path` holds (and, with `mode`, its permission bits), opened by
// OpenMachineFile; 0 or the errno.
int ReadFileWhole(const std::string& path, std::string& text, unsigned* mode = nullptr);
// A machine file that cannot be used fails the call that needs it, naming the file: the
// transcript ("Machine") gets MachineFileProblem's text, and the Windows code of the
// cause is returned (5 for access denied, a folder, a link or a pipe).
std::string MachineFileProblem(const std::string& doing, const std::string& path, int error);
DWORD MachineFileFailure(const std::string& doing, const std::string& path, int error);
// A machine file read but damaged (`problem`, why) is neither used nor written over: the
// transcript names it and why; 1015 (ERROR_REGISTRY_CORRUPT).
DWORD MachineFileDamaged(const std::string& path, const std::string& problem);
std::string MachineFileDamagedText(const std::string& path, const std::string& problem);
// A machine file without which the program cannot go on stops it: standard error
// ("winplat: <what> (error <code>)") and the transcript ("Machine") say `what`, and
// `code` is the exit code (Linux keeps its low 8 bits).
[[noreturn]] void StopForMachineFile(const std::string& what, DWORD code);
// Removes the temporaries "<path>.tmp.<pid>[.<n>]" of this user whose process no longer
// runs.
void RemoveDeadTemporaries(const std::string& path);

// Changes a process holds for the machine's shared files before it writes them (the
// file-security store's). `flush` writes them, waiting for the in-process locks it needs
// until its deadline at the latest (the end of an interrupted process gives one; others
// give time_point::max(), no limit). FlushMachineFiles runs every flush registered, as
// the process's exit does, a change of machine root and a snapshot.
using MachineFlushDeadline = std::chrono::steady_clock::time_point;
// Takes the mutex of `guard` by `by` at the latest (without limit for max()); whether it
// holds it.
inline bool LockBy(std::unique_lock<std::timed_mutex>& guard, MachineFlushDeadline by) {
  if (by != MachineFlushDeadline::max()) return guard.try_lock_until(by);
  guard.lock();
  return true;
}
void RegisterMachineFlush(const std::string& name, std::function<void(MachineFlushDeadline)> flush);
void FlushMachineFiles(MachineFlushDeadline by = MachineFlushDeadline::max());
// FlushMachineFiles at the end of the process's use of the machine (its exit, a change
// of machine root), then the room this process's writes kept in reserves
// (WriteReservedFile) goes back to the disk. Registered to run at exit. The end of an
// interrupted process calls it holding the machine's lock (MachineLock::KeepToEnd),
// with its deadline.
void FlushMachineFilesAtEnd(MachineFlushDeadline by = MachineFlushDeadline::max());

// The machine's lock, held throughout every read-modify-write of a file the processes
// of the machine share (a hive, meta/fs.db, an INI file, services.txt, a reserve): one
// process of the machine at a time holds it (flock on ROOT/meta/machine.lock); a thread
// that holds it may take it again. The lock file must be a regular file. When it cannot
// be taken, Error() is the errno and every user fails its call with Code(), the
// transcript naming the lock and why (Problem()): nothing is changed unserialized.
// A wait longer than two seconds says once, on standard error and in the transcript,
// which process holds the lock and in what state. It is taken before the in-process
// locks of the machine's stores (the file-security store's, the hives'), never under
// them: one order everywhere.
class MachineLock {
 public:
  MachineLock();
  ~MachineLock();
  MachineLock(const MachineLock&) = delete;
  MachineLock& operator=(const MachineLock&) = delete;
  int Error() const { return m_error; }
  // The Windows code of Error(); 0 when the lock is held.
  DWORD Code() const;
  // "cannot take the machine's lock PATH: cause"; "" when the lock is held.
  std::string Problem() const;
  // The lock file's path.
  const std::string& Path() const { return m_path; }
  // Whether this thread held the lock already: letting this one go lets go nothing.
  bool Nested() const { return m_nested; }
  // Whether this thread holds the lock.
  static bool HeldHere();
  // For the end of an interrupted process: takes the lock of the machine at `root` by
  // `by` at the latest and keeps it until the process ends, so that no thread of the
  // process changes the machine after; false when it cannot be had by then (a thread of
  // this process or another process holds it, or the lock file cannot be used).
  static bool KeepToEnd(const std::string& root, std::chrono::steady_clock::time_point by);

 private:
  int m_error = 0;
  bool m_nested = false;
  std::string m_path;
};

}  // namespace winplat
