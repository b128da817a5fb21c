// The built-in module table: the system's DLLs as export tables of our functions.
// Nothing is ever loaded from disk.
#include "winplat/modules.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <mutex>

#include "winplat/faults.h"
#include "winplat/machine.h"
#include "winplat/paths.h"

namespace winplat {

void RunModuleProviders();
std::string MainModulePath();

const char* const kSystemFolder = "C:\\WINDOWS\\system32";

namespace {

// Fixed ranks, so handles do not depend on the order in which areas register.
const char* const kRanked[] = {"kernel32.dll", "advapi32.dll", "user32.dll",  "gdi32.dll",
                               "comctl32.dll", "comdlg32.dll", "shell32.dll", "ole32.dll",
                               "riched20.dll", "uxtheme.dll",  "ws2_32.dll"};
constexpr ULONG_PTR kFirstModule = 0x10000000;
constexpr ULONG_PTR kModuleStep = 0x10000;
constexpr ULONG_PTR kMainModule = 0x00400000;

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

struct Module {
  std::string name;  // lower case
  HMODULE handle;
  std::vector<ModuleExport> exports;
  unsigned references = 0;            // LoadLibraryA calls not yet matched by FreeLibrary
  std::function<bool()> present;      // unset: always there
  bool product = false;               // answers only to a path outside the system folder
  std::string path;                   // where a product module was loaded from
  std::function<void()> onFirstLoad;  // run by the process's first LoadLibraryA of it
  bool loadedOnce = false;            // kept across machine resets, as in one process
};

struct ModuleTable {
  std::recursive_mutex lock;
  std::vector<Module> modules;
  bool providersRun = false;
};

ModuleTable& RawTable() {
  static ModuleTable* const table = [] {
    auto* t = new ModuleTable;
    RegisterReset("modules", [t] {
      std::lock_guard<std::recursive_mutex> guard(t->lock);
      for (Module& m : t->modules) m.references = 0;
    });
    return t;
  }();
  return *table;
}

// The table with every area's modules in it. The lock is recursive because the
// providers call RegisterModule.
ModuleTable& Table() {
  ModuleTable& t = RawTable();
  std::lock_guard<std::recursive_mutex> guard(t.lock);
  if (!t.providersRun) {
    t.providersRun = true;
    RunModuleProviders();
  }
  return t;
}

HMODULE HandleForRank(size_t rank) { return reinterpret_cast<HMODULE>(kFirstModule + kModuleStep * rank); }

HMODULE NewHandle(const ModuleTable& t, const std::string& lowerName) {
  const size_t ranked = sizeof kRanked / sizeof kRanked[0];
  for (size_t i = 0; i < ranked; ++i)
    if (lowerName == kRanked[i]) return HandleForRank(i);
  size_t rank = ranked;
  for (const Module& m : t.modules)
    rank = std::max(rank, (reinterpret_cast<ULONG_PTR>(m.handle) - kFirstModule) / kModuleStep + 1);
  return HandleForRank(rank);
}

// The registered base name a module argument stands for: a bare name, ".dll"
// assumed without an extension (a trailing dot means none), or a path whose folder
// is the system folder. Empty when it cannot name a built-in module.
std::string BaseNameOf(const std::string& argument) {
  std::string text = argument;
  std::replace(text.begin(), text.end(), '/', '\\');
  size_t slash = text.rfind('\\');
  if (slash != std::string::npos) {
    if (Lower(text.substr(0, slash)) != Lower(kSystemFolder)) return "";
    text = text.substr(slash + 1);
  }
  if (text.empty()) return "";
  if (text.back() == '.')
    text.pop_back();
  else if (text.find('.') == std::string::npos)
    text += ".dll";
  return Lower(text);
}

bool Present(const Module& m) { return !m.present || m.present(); }

Module* FindByName(ModuleTable& t, const std::string& argument) {
  std::string base = BaseNameOf(argument);
  for (Module& m : t.modules)
    if (!m.product && m.name == base) return Present(m) ? &m : nullptr;
  return nullptr;
}

// A path outside the system folder: the product module named like its file, when the
// file exists; else 126 or 193 in `error`.
Module* FindProduct(ModuleTable& t, const std::string& argument, DWORD& error) {
  HostPath host = MapToHost(AnsiToWide(argument.c_str()));
  error =
      host.error == ERROR_INVALID_NAME || host.error == ERROR_FILENAME_EXCED_RANGE ? host.error : ERROR_MOD_NOT_FOUND;
  struct stat st;
  if (host.error || !host.exists || stat(host.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  std::string base = Lower(argument.substr(argument.find_last_of("\\/") + 1));
  for (Module& m : t.modules) {
    if (m.product && m.name == base && Present(m)) {
      m.path = WideToAnsi(FullWindowsPath(AnsiToWide(argument.c_str())));
      return &m;
    }
  }
  error = ERROR_BAD_EXE_FORMAT;
  return nullptr;
}

Module* FindByHandle(ModuleTable& t, HMODULE handle) {
  for (Module& m : t.modules)
    if (m.handle == handle) return &m;
  return nullptr;
}

bool IsMainModule(HMODULE handle) { return reinterpret_cast<ULONG_PTR>(handle) == kMainModule; }

}  // namespace

void RegisterModule(const std::string& name, const std::vector<ModuleExport>& exports) {
  // The providers come first, so that a later registration replaces theirs.
  ModuleTable& t = Table();
  std::lock_guard<std::recursive_mutex> guard(t.lock);
  std::string lower = Lower(name);
  auto it = std::find_if(t.modules.begin(), t.modules.end(), [&](const Module& m) { return m.name == lower; });
  if (it == t.modules.end()) {
    Module added;
    added.name = lower;
    added.handle = NewHandle(t, lower);
    t.modules.push_back(added);
    it = t.modules.end() - 1;
  }
  for (const ModuleExport& e : exports) {
    auto old =
        std::find_if(it->exports.begin(), it->exports.end(), [&](const ModuleExport& x) { return x.name == e.name; });
    if (old != it->exports.end())
      *old = e;
    else
      it->exports.push_back(e);
  }
}

void RegisterProductModule(const std::string& name, const std::vector<ModuleExport>& exports) {
  ModuleTable& t = RawTable();
  std::lock_guard<std::recursive_mutex> guard(t.lock);
  RegisterModule(name, exports);
  for (Module& m : t.modules)
    if (m.name == Lower(name)) m.product = true;
}

std::string LoadedModulePath(const std::string& name) {
  ModuleTable& t = Table();
  std::lock_guard<std::recursive_mutex> guard(t.lock);
  for (const Module& m : t.modules)
    if (m.product && m.name == Lower(name)) return m.path;
  return "";
}

std::optional<std::string> ModuleFileName(HMODULE module) {
  if (module == nullptr || IsMainModule(module)) return MainModulePath();
  ModuleTable& t = Table();
  std::lock_guard<std::recursive_mutex> guard(t.lock);
  Module* m = FindByHandle(t, module);
  if (m == nullptr || !m->product || m->path.empty()) return std::nullopt;
  return m->path;
}

void EnsureModuleProviders() { Table(); }

void SetModuleLoadHook(const std::string& name, std::function<void()> hook) {
  ModuleTable& t = RawTable();
  std::lock_guard<std::recursive_mutex> guard(t.lock);
  RegisterModule(name, {});
  for (Module& m : t.modules)
    if (m.name == Lower(name)) m.onFirstLoad = std::move(hook);
}

void SetModulePresence(const std::string& name, std::function<bool()> present) {
  ModuleTable& t = RawTable();
  std::lock_guard<std::recursive_mutex> guard(t.lock);
  RegisterModule(name, {});
  for (Module& m : t.modules)
    if (m.name == Lower(name)) m.present = std::move(present);
}

HMODULE BuiltinModuleHandle(const std::string& name) {
  ModuleTable& t = Table();
  std::lock_guard<std::recursive_mutex> guard(t.lock);
  Module* m = FindByName(t, name);
  return m ? m->handle : nullptr;
}

unsigned ModuleReferences(HMODULE module) {
  ModuleTable& t = Table();
  std::lock_guard<std::recursive_mutex> guard(t.lock);
  Module* m = FindByHandle(t, module);
  return m ? m->references : 0;
}

}  // namespace winplat

using winplat::Module;
using winplat::ModuleTable;

HMODULE WINAPI GetModuleHandleA(LPCSTR moduleName) {
  if (moduleName == nullptr) return reinterpret_cast<HMODULE>(winplat::kMainModule);
  ModuleTable& t = winplat::Table();
  std::lock_guard<std::recursive_mutex> guard(t.lock);
  if (Module* m = winplat::FindByName(t, moduleName)) return m->handle;
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

HMODULE WINAPI LoadLibraryA(LPCSTR fileName) {
  if (fileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (auto code = winplat::Faults().Check("LoadLibraryA", fileName)) {
    SetLastError(*code);
    return nullptr;
  }
  ModuleTable& t = winplat::Table();
  std::unique_lock<std::recursive_mutex> guard(t.lock);
  Module* m = winplat::FindByName(t, fileName);
  DWORD error = ERROR_MOD_NOT_FOUND;
  const std::string name = fileName;
  if (!m && name.find_first_of("\\/") != std::string::npos && winplat::BaseNameOf(name).empty())
    m = winplat::FindProduct(t, name, error);
  if (!m) {
    SetLastError(error);
    return nullptr;
  }
  ++m->references;
  HMODULE handle = m->handle;
  std::function<void()> hook;
  if (!m->loadedOnce) {
    m->loadedOnce = true;
    hook = m->onFirstLoad;
  }
  guard.unlock();
  if (hook) hook();
  return handle;
}

FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR procName) {
  ModuleTable& t = winplat::Table();
  std::lock_guard<std::recursive_mutex> guard(t.lock);
  Module* m = winplat::FindByHandle(t, module);
  if (m == nullptr && !winplat::IsMainModule(module)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // Ordinals (values below 0x10000) are not exported by the built-in modules.
  if (m != nullptr && reinterpret_cast<ULONG_PTR>(procName) > 0xFFFF) {
    for (const winplat::ModuleExport& e : m->exports)
      if (e.name == procName && e.proc != nullptr && (!e.present || e.present())) return e.proc;
  }
  SetLastError(ERROR_PROC_NOT_FOUND);
  return nullptr;
}

BOOL WINAPI FreeLibrary(HMODULE module) {
  if (winplat::IsMainModule(module)) return TRUE;
  ModuleTable& t = winplat::Table();
  std::lock_guard<std::recursive_mutex> guard(t.lock);
  Module* m = winplat::FindByHandle(t, module);
  if (m == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The system's modules stay loaded once the program's own references are gone.
  if (m->references > 0) --m->references;
  return TRUE;
}
