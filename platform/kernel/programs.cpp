// The program table: in-process stand-ins, stand-in kinds and ROOT/programs.ini.
#include "winplat/programs.h"

#include <cerrno>
#include <map>
#include <mutex>
#include <stdexcept>

#include "winplat/ini.h"
#include "winplat/machine.h"
#include "winplat/modules.h"
#include "winplat/paths.h"
#include "winplat/whole_files.h"

namespace winplat {

namespace {

// A wildcard pattern, matched against a program's base name, together with the body it runs.
struct Registered {
  std::string pattern;
  ProgramBody body;
};

// inProcess keeps registration order, which is the order InProcess searches. kinds are looked up
// by exact name.
struct ProgramState {
  std::mutex lock;
  std::vector<Registered> inProcess;
  std::map<std::string, ProgramBody> kinds;
};

ProgramState& State() {
  static ProgramState* const state = [] {
    auto* s = new ProgramState;
    // A reset empties only the in-process table; registered kinds stay.
    RegisterReset("programs", [s] {
      std::lock_guard<std::mutex> guard(s->lock);
      s->inProcess.clear();
    });
    return s;
  }();
  return *state;
}

bool MatchesName(const std::string& pattern, const std::string& name) {
  return WildcardMatch(AnsiToWide(pattern.c_str()), AnsiToWide(name.c_str()));
}

// ROOT/programs.ini, read as every machine file is; 0, or the code of a file that
// cannot be read or is damaged (the transcript names it). A missing file is empty.
DWORD ReadSettings(Ini& ini) {
  const std::string file = RootFile("programs.ini");
  std::string text;
  // A missing file counts as empty and is not an error, and ini is left untouched in that case.
  if (const int error = ReadFileWhole(file, text)) return error == ENOENT ? 0 : MachineFileFailure("read", file, error);
  Ini read;
  // Parsing into a separate Ini leaves the caller's Ini unchanged when the file is damaged.
  if (const std::string problem = read.ParseStrictly(text); !problem.empty()) return MachineFileDamaged(file, problem);
  ini = std::move(read);
  return 0;
}

}  // namespace

// A program started without inheritance has no values here, so it reaches no handle.
bool ProgramContext::Reaches(HANDLE handle) const {
  for (HANDLE h : inherited)
    if (h == handle) return true;
  return false;
}

void RegisterProgramKind(const std::string& kind, ProgramBody body) {
  ProgramState& st = State();
  std::lock_guard<std::mutex> guard(st.lock);
  // Registering a kind again replaces the earlier body.
  st.kinds[kind] = std::move(body);
}

std::optional<ProgramBody> ProgramKind(const std::string& kind) {
  // This is called before the lock is taken, so kinds that its providers register are found.
  EnsureModuleProviders();
  ProgramState& st = State();
  std::lock_guard<std::mutex> guard(st.lock);
  auto it = st.kinds.find(kind);
  if (it == st.kinds.end()) return std::nullopt;
  return it->second;
}

void ProgramTable::Register(const std::string& pattern, ProgramBody body) {
  ProgramState& st = State();
  std::lock_guard<std::mutex> guard(st.lock);
  for (Registered& r : st.inProcess) {
    // A pattern equal to this one, ignoring case, gets the new body in place and keeps its search
    // position. New patterns go last, so earlier ones win.
    if (EqualNoCase(r.pattern, pattern)) {
      r.body = std::move(body);
      return;
    }
  }
  st.inProcess.push_back({pattern, std::move(body)});
}

void ProgramTable::Register(const std::string& pattern, const std::string& kind) {
  // The kind is looked up on each run, so it may be registered later. A kind not registered by run
  // time makes the program end with 0.
  Register(pattern, [kind](ProgramContext& context) -> DWORD {
    auto body = ProgramKind(kind);
    return body ? (*body)(context) : 0;
  });
}

void ProgramTable::UseDefaults() {
  const std::pair<const char*, const char*> defaults[] = {
      {"Halvern.exe", "server"},   {"uninst.exe", "uninstaller"}, {"uninst????.exe", "uninstaller"},
      {"pelmoth.exe", "recorder"}, {"trevalane.exe", "recorder"},
  };
  // Several patterns may share one kind, as the two recorder entries do.
  for (const auto& [pattern, kind] : defaults) Register(pattern, std::string(kind));
}

void ProgramTable::Clear() {
  ProgramState& st = State();
  std::lock_guard<std::mutex> guard(st.lock);
  st.inProcess.clear();
}

std::optional<ProgramBody> ProgramTable::InProcess(const std::string& baseName) const {
  ProgramState& st = State();
  std::lock_guard<std::mutex> guard(st.lock);
  // The first pattern that matches, in registration order, wins.
  for (const Registered& r : st.inProcess)
    if (MatchesName(r.pattern, baseName)) return r.body;
  return std::nullopt;
}

void ProgramTable::Set(const std::string& section, const std::string& key, const std::string& value) {
  const std::string file = RootFile("programs.ini");
  // The machine lock is held across the whole read, change and write, so one setter's change
  // cannot overwrite another's.
  MachineLock lock;
  if (lock.Error()) throw std::runtime_error("winplat: " + lock.Problem());
  Ini ini;
  // An unreadable or damaged file is not overwritten. A missing file starts from empty.
  if (const DWORD code = ReadSettings(ini))
    throw std::runtime_error("winplat: " + file + " cannot be used (error " + std::to_string(code) + "); it is left");
  ini.Set(section, key, value);
  if (!WriteFileWhole(file, ini.Format()))
    throw std::runtime_error("winplat: " + MachineFileProblem("write", file, errno));
}

std::string ProgramTable::Setting(const std::string& section, const std::string& key,
                                  const std::string& fallback) const {
  Ini ini;
  ReadSettings(ini);  // one that cannot be read gives the fallbacks
  return ini.Has(section, key) ? ini.Get(section, key) : fallback;
}

std::optional<std::string> ProgramTable::KindOfMissing(const std::string& baseName, DWORD* error) const {
  Ini ini;
  const DWORD code = ReadSettings(ini);
  if (error) *error = code;
  // When the file cannot be used, ini stays empty, so no kind is found and the code goes to
  // *error.
  for (const std::string& pattern : ini.Keys("programs"))
    if (MatchesName(pattern, baseName)) return ini.Get("programs", pattern);
  return std::nullopt;
}

ProgramTable& Programs() {
  // The table is heap-allocated and never destroyed.
  static ProgramTable* const table = new ProgramTable;
  return *table;
}

}  // namespace winplat
