// Rewrites cut short, settled before any other use of their file (cut_rewrites.h).
#include "cut_rewrites.h"

#include <sys/stat.h>

#include <string>

#include "file_shares.h"
#include "win/win.h"
#include "winplat/paths.h"
#include "winplat/whole_files.h"

namespace winplat {

namespace {

// The path that opens the file open as `fd`, whatever its names are now.
std::string OwnPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// How often a settling starts again after waiting for the file's gate.
constexpr int kTries = 1000;

}  // namespace

DWORD SettleBeforeUse(int fd, const struct stat& st) {
  if (!RewriteCutShort(st)) return 0;
  const std::string path = OwnPath(fd);
  GateTurns turns;
  for (int tries = 0; tries < kTries; ++tries) {
    {
      MachineLock machine;
      if (machine.Error()) break;  // the transcript names the lock
      FileGate gate;
      const DWORD code = gate.Take(fd, st, path, machine.Nested());
      if (code == 0 && SettleRewrite(fd, path) == 0) return 0;
      if (code != FileGate::kBusy) break;
    }
    turns.Await(path);
  }
  // Not settled: the bytes serve only while they are the text readers are given.
  bool torn = true;
  std::string text;
  return ReadRewrittenFile(fd, text, &torn) == 0 && !torn ? 0 : ERROR_LOCK_VIOLATION;
}

void NameEnded(int gated) {
  struct stat st;
  if (fstat(gated, &st) != 0) return;
  if (st.st_nlink == 0)
    ForgetRewrite(gated);
  else if (RewriteCutShort(gated))
    SettleRewrite(gated, OwnPath(gated));  // else its journal still gives its readers the text
}

}  // namespace winplat
