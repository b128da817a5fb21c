// The programs of the machine: stand-ins for the programs the system starts, and the
// settings of ROOT/programs.ini. Layer-only: product code never includes this header.
//
// CreateProcessA runs a program, by its base name, as the first of: an in-process
// stand-in registered here (on a thread of its own); a Linux executable file; for a
// missing file, the stand-in kind that programs.ini's [programs] names for it.
//
//   ; ROOT/programs.ini
//   [programs]
//   Halvern.exe=server
//   uninst*.exe=uninstaller
//   [server]
//   install=5
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "win/types.h"

namespace winplat {

// What a stand-in sees of the process it plays.
struct ProgramContext {
  std::u16string commandLine;          // exactly as given
  std::vector<std::string> arguments;  // split by the Windows rules, ANSI
  std::string image;                   // the program's full Windows path, ANSI
  std::vector<HANDLE> inherited;       // handles that reached the program
  bool inProcess = false;
  // Runs `work` once the program has ended, as a child it left behind would.
  std::function<void(std::function<void()>)> afterExit;

  bool Reaches(HANDLE handle) const;
};
// A stand-in's body: its exit code.
using ProgramBody = std::function<DWORD(ProgramContext&)>;

// Kinds of stand-in ("server", "uninstaller", "recorder"), registered by the area that
// has them from the layer's providers (see winplat/modules.h).
void RegisterProgramKind(const std::string& kind, ProgramBody body);
std::optional<ProgramBody> ProgramKind(const std::string& kind);

class ProgramTable {
 public:
  // An in-process stand-in for programs whose base name matches `pattern` ("*" and
  // "?", any case); a later registration of the same pattern replaces it.
  void Register(const std::string& pattern, ProgramBody body);
  void Register(const std::string& pattern, const std::string& kind);
  // The stand-ins of the programs the system starts: "Halvern.exe" the server,
  // "uninst.exe" and "uninst????.exe" the uninstaller, "pelmoth.exe" and
  // "trevalane.exe" recorders.
  void UseDefaults();
  void Clear();
  // The in-process stand-in for a base name, if any.
  std::optional<ProgramBody> InProcess(const std::string& baseName) const;

  // ROOT/programs.ini, read as machine.ini is (a regular file, each key once in its
  // section); one that cannot be read or is damaged is named in the transcript and never
  // written over. Set changes it under the machine's lock; it throws std::runtime_error,
  // changing nothing, when the file cannot be read or written or the lock not taken.
  void Set(const std::string& section, const std::string& key, const std::string& value);
  // The fallback, too, when the file cannot be used.
  std::string Setting(const std::string& section, const std::string& key, const std::string& fallback = "") const;
  // The kind [programs] names for a base name (its first matching pattern). `error`, when
  // given, gets 0 or the code of a file that cannot be used (then there is no kind).
  std::optional<std::string> KindOfMissing(const std::string& baseName, DWORD* error = nullptr) const;
};
ProgramTable& Programs();

// The main of a stand-in program: plays `kind` as this process (its command line, its
// inherited handles) and exits with the kind's code.
[[noreturn]] void RunStandinMain(const std::string& kind);

// The services the server stand-in registered (ROOT/services.txt), by program path.
std::vector<std::string> Services();

}  // namespace winplat
