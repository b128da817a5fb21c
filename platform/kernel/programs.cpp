// The program table: in-process stand-ins, stand-in kinds and ROOT/programs.ini.
#include "winplat/programs.h"

#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "winplat/ini.h"
#include "winplat/machine.h"
#include "winplat/modules.h"
#include "winplat/paths.h"

namespace winplat {

namespace {

struct Registered {
  std::string pattern;
  ProgramBody body;
};

struct ProgramState {
  std::mutex lock;
  std::vector<Registered> inProcess;
  std::map<std::string, ProgramBody> kinds;
};

ProgramState& State() {
  static ProgramState* const state = [] {
    auto* s = new ProgramState;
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

Ini ReadSettings() {
  std::ifstream in(RootFile("programs.ini"), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  Ini ini;
  ini.Parse(text.str());
  return ini;
}

}  // namespace

bool ProgramContext::Reaches(HANDLE handle) const {
  for (HANDLE h : inherited)
    if (h == handle) return true;
  return false;
}

void RegisterProgramKind(const std::string& kind, ProgramBody body) {
  ProgramState& st = State();
  std::lock_guard<std::mutex> guard(st.lock);
  st.kinds[kind] = std::move(body);
}

std::optional<ProgramBody> ProgramKind(const std::string& kind) {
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
    if (EqualNoCase(r.pattern, pattern)) {
      r.body = std::move(body);
      return;
    }
  }
  st.inProcess.push_back({pattern, std::move(body)});
}

void ProgramTable::Register(const std::string& pattern, const std::string& kind) {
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
  for (const Registered& r : st.inProcess)
    if (MatchesName(r.pattern, baseName)) return r.body;
  return std::nullopt;
}

void ProgramTable::Set(const std::string& section, const std::string& key, const std::string& value) {
  Ini ini = ReadSettings();
  ini.Set(section, key, value);
  WriteFileWhole(RootFile("programs.ini"), ini.Format());
}

std::string ProgramTable::Setting(const std::string& section, const std::string& key,
                                  const std::string& fallback) const {
  Ini ini = ReadSettings();
  return ini.Has(section, key) ? ini.Get(section, key) : fallback;
}

std::optional<std::string> ProgramTable::KindOfMissing(const std::string& baseName) const {
  Ini ini = ReadSettings();
  for (const std::string& pattern : ini.Keys("programs"))
    if (MatchesName(pattern, baseName)) return ini.Get("programs", pattern);
  return std::nullopt;
}

ProgramTable& Programs() {
  static ProgramTable* const table = new ProgramTable;
  return *table;
}

}  // namespace winplat
