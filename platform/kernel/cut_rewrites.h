// What a rewrite cut short left of a file (whole_files.h) is settled before the file is
// used by any road of the layer: an open, a read or a write through a handle, the
// deletion or replacement of one of its names, as the profile calls settle it before
// they read or write it.
#pragma once

#include <sys/stat.h>

#include "win/types.h"

namespace winplat {

// Settles a rewrite cut short of the file open as `fd` (of status `st`, as it was
// opened) before a call goes on with it,
// under the machine's lock and the file's gate (never waited for under the lock): 0 at
// once when it has no journal (one look); 0 once it is settled, or when its journal
// belongs to no text of it (the journal goes); else ERROR_LOCK_VIOLATION while the file
// holds what a rewrite cut short left and this process cannot settle it (no right to
// the machine's lock or to write the file): its bytes are not what readers are given.
DWORD SettleBeforeUse(int fd, const struct stat& st);

// A name of the file gated as `gated` went (a deletion, a rename over it), under the
// machine's lock: with its last name, its journal goes unread; else a rewrite cut short
// is settled for the names it keeps.
void NameEnded(int gated);

}  // namespace winplat
