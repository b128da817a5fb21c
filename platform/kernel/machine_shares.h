// What the other processes of the machine hold of a file: their open handles (with
// their access and share modes) and the running programs whose image it is. Kept in
// ROOT/meta/shares, read and written under the machine's lock (MachineLock, which the
// caller holds). Each entry names the host process it belongs to by pid and start
// time; the entries of a process that ended or was killed are dropped whenever the
// table is read. Without the table (a file that cannot be read or written), nothing is
// held by others and nothing is recorded.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <vector>

#include "win/types.h"

namespace winplat {

struct HeldOpen {
  bool read = false;
  bool write = false;
  DWORD share = 0;
};

struct HeldByOthers {
  std::vector<HeldOpen> opens;  // handles of the other processes
  bool image = false;           // the image of a running program
};

// Whether an open of `read`/`write` access and `share` mode and the open `held` let
// each other in.
bool OpensShare(const HeldOpen& held, bool read, bool write, DWORD share);

HeldByOthers OthersHold(const struct stat& file);
// Records an open handle of this process; its number for DropOpen (0: not recorded).
uint64_t RecordOpen(const struct stat& file, const HeldOpen& open);
void DropOpen(uint64_t number);
// Records the file as the image of the running host process `pid` (a child).
void RecordImage(const struct stat& file, pid_t pid);

}  // namespace winplat
