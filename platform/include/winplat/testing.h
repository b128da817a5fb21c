// Testing API of the layer: a throw-away machine per test.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "win/types.h"
#include "winplat/clock.h"
#include "winplat/faults.h"
#include "winplat/machine.h"
#include "winplat/machine_diff.h"
#include "winplat/programs.h"
#include "winplat/registry.h"
#include "winplat/security.h"
#include "winplat/shortcuts.h"
#include "winplat/transcript.h"

namespace winplat::testing {

// A temporary machine root made from a profile; this process and the child
// processes it starts use it until the object dies. The root is removed then,
// unless WINPLAT_KEEP_ROOT is set.
class FreshMachine {
 public:
  explicit FreshMachine(const std::string& profile = kDefaultProfile);
  ~FreshMachine();
  FreshMachine(const FreshMachine&) = delete;
  FreshMachine& operator=(const FreshMachine&) = delete;

  const std::string& Root() const { return m_root; }
  void SetCodePages(UINT ansi, UINT oem = 437);
  // Makes a user of the profile ("Administrator", "User") the current user.
  void SetCurrentUser(const std::string& name);
  void SetProfileValue(const std::string& section, const std::string& key, const std::string& value);
  // A restart as far as files go: pending renames and deletions are carried out.
  void Reboot();

 private:
  std::string m_root;
  std::string m_previousEnv;
  bool m_hadEnv = false;
};

// A machine for tests whose statements end the process (death tests). The death-test
// child runs the test again from its start; instead of making a root it could never
// remove, it uses its parent's machine, found through WINPLAT_ROOT.
class DyingMachine {
 public:
  DyingMachine();
  ~DyingMachine();
  DyingMachine(const DyingMachine&) = delete;
  DyingMachine& operator=(const DyingMachine&) = delete;

  // The machine's transcript file as the children left it (parent side only).
  std::string TranscriptFile() const;

 private:
  std::optional<FreshMachine> m_machine;
};

// The machine's programs (stand-ins, ROOT/programs.ini) and the services the server
// stand-in registered.
using winplat::Programs;
using winplat::Services;

// A restart of the current machine as far as files go: pending renames and deletions
// are carried out (WININIT.INI's [Rename] on the 9x platform).
void Reboot();

// Puts the current machine's root back as SnapshotMachine copied it to `folder`; what
// this process keeps of the machine in memory is dropped (ResetInProcessState).
void RestoreMachine(const std::string& folder);

// The machine as a program killed at a call leaves it: each call of a function named by
// At (Faults().OnCall, until Faults().Clear) snapshots the machine before the call acts,
// into the machine's scratch folder tmp/<name>. Restore(n) puts the n-th (from 0) back.
class KillPoints {
 public:
  explicit KillPoints(const std::string& name);
  KillPoints(const KillPoints&) = delete;
  KillPoints& operator=(const KillPoints&) = delete;

  // Every call of `function` whose argument holds `match` (without regard to case).
  void At(const std::string& function, const std::string& match);
  // The points met, in order ("MoveFileExA #2").
  const std::vector<std::string>& Taken() const { return *m_taken; }
  void Restore(size_t n) const;

 private:
  std::string m_folder;
  std::shared_ptr<std::vector<std::string>> m_taken = std::make_shared<std::vector<std::string>>();
};

// The fields of the shortcut file at a Windows path; nullopt when it is missing or is
// not a shortcut.
std::optional<ShortcutFile> ReadShortcut(const std::string& path);

// The security the machine holds for the file or folder at a Windows path: what is
// stored for it, else the profile's default.
KeySecurity Security(const std::string& path);

// Standard output of a shell command; `status` gets pclose's result (-1 when it
// could not start).
std::string RunCommand(const std::string& command, int* status = nullptr);
// The same without the trailing line ends.
std::string RunCommandLine(const std::string& command, int* status = nullptr);

// Text for the ...A calls: UTF-8 host text in the current machine's ANSI code page.
// Throws std::runtime_error naming the text when the code page lacks one of its
// characters (the test then takes a name or a folder the code page holds).
std::string AnsiText(const std::string& utf8);
// The Windows form of a host path ("C:\..." below ROOT/drive_c, else "Z:\...") in the
// ANSI code page, for the ...A calls; throws as AnsiText does.
std::string AnsiPath(const std::string& hostPath);
// The same form as UTF-8 text, as a console of code page 65001 shows it.
std::string WindowsPathText(const std::string& hostPath);

// Every entry of the machine's transcript.log, from this process and its children.
std::vector<TranscriptEntry> MachineTranscript();

// The system text FormatMessageA gives for a code (ending in CR LF); "" when none.
std::string SystemText(DWORD code);
// Gives a code this exact system text on the current machine (until it is reset).
void AddSystemText(DWORD code, const std::string& text);

}  // namespace winplat::testing
