// A commit of several files (win/kernel_commit.h): the files' gates and the machine's
// lock taken before the commit's stretch, in the order every call of the machine keeps
// (the narrow locks before the wide one), and the console's end held off while the
// stretch runs. What the thread holds is kept per thread; the gates answer its own file
// calls (FileGate::SetCommitGates), the machine's lock is taken again by them nested.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console_signals.h"
#include "file_shares.h"
#include "win/win.h"
#include "winplat/faults.h"
#include "winplat/paths.h"
#include "winplat/whole_files.h"

namespace winplat {

namespace {

struct Commit {
  std::vector<FileGate> gates;
  std::optional<MachineLock> machine;
  bool holding = false;
};

thread_local std::unique_ptr<Commit> t_commit;

BOOL Fail(DWORD code) {
  SetLastError(code);
  return FALSE;
}

}  // namespace

}  // namespace winplat

BOOL WINAPI BeginFileCommit(const LPCSTR* files, DWORD count) {
  using namespace winplat;
  if (auto code = Faults().Check("BeginFileCommit", count > 0 && files[0] ? files[0] : "")) return Fail(*code);
  if (t_commit || (count > 0 && files == nullptr)) return Fail(ERROR_INVALID_PARAMETER);
  std::vector<std::string> hostPaths;
  for (DWORD i = 0; i < count; ++i) {
    if (files[i] == nullptr) return Fail(ERROR_INVALID_PARAMETER);
    // A name the machine cannot map has no file to gate: its own calls fail.
    const HostPath host = MapToHost(AnsiToWide(files[i]));
    if (!host.error && !host.device) hostPaths.push_back(host.path);
  }
  auto commit = std::make_unique<Commit>();
  if (DWORD code = FileGate::OpenAll(hostPaths, commit->gates)) return Fail(code);
  commit->machine.emplace();
  if (commit->machine->Error()) return Fail(commit->machine->Code());
  FileGate::SetCommitGates(&commit->gates);
  t_commit = std::move(commit);
  return TRUE;
}

void WINAPI HoldFileCommit() {
  using namespace winplat;
  if (!t_commit || t_commit->holding) return;
  HoldConsoleEnd();
  t_commit->holding = true;
}

void WINAPI EndFileCommit() {
  using namespace winplat;
  if (!t_commit) return;
  FileGate::SetCommitGates(nullptr);
  const bool holding = t_commit->holding;
  t_commit.reset();  // the machine's lock, then the gates
  if (holding) ReleaseConsoleEnd();
}
