// What the processes of the machine hold of a file, kept on the file itself: open file
// description locks (F_OFD_SETLK) on bytes far past the end of any real file, which the
// kernel drops with the last descriptor of the open that took them; a process that ends
// or is killed holds nothing. An open holds a byte for what it does (reading, writing
// or both) and one for what it refuses others (reading, writing or both), or one for
// being open when it does and refuses neither; a
// program a process of the machine started holds its file's image byte through a
// descriptor it inherited, for as long as the process it was started as lives (that
// process by its id and start time: not another that has its id since). Nothing
// machine-wide is read or written, and no open waits on another file's opens. The
// file's gate (an flock of the file) makes a check and what it allows (taking the
// bytes, a deletion, a replacement) one step for every process. A wait on a gate that
// lasts names the process that holds it (LongWaitNotice); a call under the machine's
// lock does not wait on a gate (kBusy), so that a program stopped in a file's gate
// holds up only the users of that file. Readers take the gate shared; a writer that
// waits for it takes a turn (a byte lock of the file, kGateTurnBytes) that keeps new
// readers out meanwhile, so that a stream of readers never starves it.
#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

#include "win/types.h"

namespace winplat {

// What an open does with a file and what it lets others do.
struct OpenShare {
  bool read = false;
  bool write = false;
  DWORD share = 0;
};

// The gate of one file, held for one check and its deed, let go when it ends.
class FileGate {
 public:
  FileGate() = default;
  ~FileGate();
  FileGate(const FileGate&) = delete;
  FileGate& operator=(const FileGate&) = delete;

  // Takes the gate of the file open as `fd` (kept the caller's; `opened` its status):
  // 0; kMoved, holding nothing, when `path` (its links followed) names another file or
  // none by then; or the host's code when the gate cannot be taken.
  // Without `wait`, kBusy at once, holding nothing, when another holds the gate.
  static constexpr DWORD kMoved = ~DWORD{0};
  DWORD Take(int fd, const struct stat& opened, const std::string& path, bool wait = true);
  // Opens the regular file `path` names (not through a link at its end) and takes its
  // gate: 0, or the code it cannot (ERROR_FILE_NOT_FOUND when it is gone, or no longer
  // a regular file; the host's code when the gate cannot be taken). Without `wait`,
  // kBusy at once, holding nothing, when another holds the gate.
  static constexpr DWORD kBusy = ~DWORD{0} - 1;
  DWORD Open(const std::string& path, bool wait = true);
  // Open's gate taken shared, for a reader: readers go beside each other, never beside a
  // deed under the gate. A writer's turn keeps new readers out: a reader waits for it to
  // pass, for two seconds at most, unless this thread holds the machine's lock (which
  // the writer may need). Then kBusy at once while another holds the gate; with
  // `untilFree`, only after waiting for it for ten seconds (named after two).
  DWORD OpenShared(const std::string& path, bool untilFree = false);
  // Takes the gates of two files, in an order every process keeps; the same file
  // twice is gated once. 0, or Open's code.
  static DWORD OpenBoth(FileGate& a, const std::string& pathA, FileGate& b, const std::string& pathB, bool wait = true);
  // Takes, waiting, the gates of the regular files that `paths` name, in the order of
  // OpenBoth; a path that names no regular file is passed over, a file named twice is
  // gated once. 0 with `gates` holding them, or the host's code (nothing held).
  static DWORD OpenAll(const std::vector<std::string>& paths, std::vector<FileGate>& gates);
  FileGate(FileGate&& other) noexcept;
  // Waits, holding nothing, until the gate of the file `path` names is free (at once
  // when it names none): for a call that found it busy (kBusy) and let the machine's
  // lock go, before it starts again. GateTurns keeps the turn it takes for the tries.
  static void AwaitFree(const std::string& path);
  int Fd() const { return m_fd; }

  // While this thread commits files (win/kernel_commit.h): the gates it took for them
  // are taken already for its own calls, and another process's gate is never waited
  // for (32 at once where the call would wait, kBusy where it would not). Set and
  // cleared by the commit.
  static void SetCommitGates(const std::vector<FileGate>* gates);

 private:
  void Let();
  template <typename Lock>
  DWORD OpenAs(const std::string& path, Lock lock);
  int m_fd = -1;
  bool m_owned = false;   // the gate opened the descriptor
  bool m_locked = false;  // the gate holds its flock
};

// The turns at files' gates of one call that changes files under the machine's lock
// and waits for a busy gate outside it (kBusy, then Await), kept from the first wait for
// a file until the call ends, so that readers who came since do not take the gate from
// its next try. A turn lets readers wait for a second at most: a gate busy longer has a
// holder that does not leave (stopped, or a host program's flock), and the turn goes
// back while the wait goes on, so that the readers go on meanwhile.
class GateTurns {
 public:
  GateTurns() = default;
  ~GateTurns();
  GateTurns(const GateTurns&) = delete;
  GateTurns& operator=(const GateTurns&) = delete;
  // AwaitFree, with a turn at the gate of the file `path` names (a link is followed).
  void Await(const std::string& path);

 private:
  std::vector<int> m_turns;  // a descriptor of each file, holding its turn
};

// What the other opens of the file, in this process or another, let an open do (`fd`
// holding none of the bytes yet), and with `image`, whether no process of the machine
// runs it as a program it started (ImageHeldElsewhere): 0, ERROR_SHARING_VIOLATION, or
// the host's code when the file's locks cannot be read.
DWORD SharesWithOpens(int fd, const OpenShare& wanted, bool image = false);
// 0 when no open holds the file; else ERROR_SHARING_VIOLATION or the host's code.
DWORD NotOpenElsewhere(int fd);
// Whether a process of the machine runs the file as its program; the host's code
// (nonzero, set in `error`) when that cannot be read.
bool ImageHeldElsewhere(int fd, DWORD& error);

// Takes the bytes of `open` on `fd` (under the file's gate): 0, or the host's code.
DWORD HoldShare(int fd, const OpenShare& open);
// Closes a descriptor given to HoldShare: what it held goes.
void CloseHeld(int fd);

// A descriptor of the program file `path` that holds its image byte, for the child
// that runs it to inherit (the caller closes its own copy once the child runs); -1
// with errno when the file cannot be opened or locked.
int HoldImage(const std::string& path);
// Moves the hold of `fd` (HoldImage's, shared with the child) to the child's process
// `pid`: the file is then held only while that process lives, not by what it starts
// and leaves running, nor by a process that has its id later. Let go when the child
// has ended already; kept as it was when it cannot be moved.
void HoldImageFor(int fd, pid_t pid);
// The environment entry that names the inherited descriptor to the child.
std::string ImageHoldEntry(int fd);
// This process's inherited image descriptor is kept from the children it starts.
void KeepImageHoldFromChildren();

}  // namespace winplat
