// The built-in module table behind GetModuleHandleA, LoadLibraryA, GetProcAddress
// and FreeLibrary. Layer-only: product code never includes this header.
//
// An area adds its module in a function of its own file and names that function
// in its WINPLAT_PROVIDERS (platform/CMakeLists.txt); the table runs the providers
// of the areas the program links on first use, so start-up code may load modules
// before main in any order.
//
//   void RegisterAdvapiModules() {
//     winplat::RegisterModule("advapi32.dll", {{"RegOpenKeyExA", winplat::Export(&RegOpenKeyExA)}});
//   }
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "win/kernel.h"

namespace winplat {

struct ModuleExport {
  std::string name;
  FARPROC proc;
  std::function<bool()> present = {};  // unset: always there; else only while it holds
};

// Any function as the FARPROC GetProcAddress hands out.
template <typename Function>
FARPROC Export(Function* function) {
  return reinterpret_cast<FARPROC>(function);
}

// Adds a built-in module by base name ("advapi32.dll"; matched in any case, also by
// its path in the system folder), or adds exports to one already registered.
// Export names are matched exactly; a later registration of a name replaces it, and
// a null function hides it (127), as on a system that lacks the entry point; so does
// an export's presence test while it fails (a call of a later version of Windows).
// Modules are loaded from the start, as a program's imports are, so
// GetModuleHandleA finds them without LoadLibraryA.
void RegisterModule(const std::string& name, const std::vector<ModuleExport>& exports);

// Adds a product module: a DLL of the system's products that the layer plays. It
// answers only to LoadLibraryA of a path outside the system folder whose base name is
// `name` and whose file exists (a missing file gives 126; an existing file that no
// module claims, 193); GetModuleFileNameA of its handle gives that path.
void RegisterProductModule(const std::string& name, const std::vector<ModuleExport>& exports);
// The path a product module was last loaded from ("" before its first load).
std::string LoadedModulePath(const std::string& name);
// The file a module handle stands for: the main module's, a loaded product module's.
std::optional<std::string> ModuleFileName(HMODULE module);

// Makes a registered module (registered here when it is not yet) present only while
// `present()` holds, such as a module the profile may lack; an absent module is not
// found by name (126).
void SetModulePresence(const std::string& name, std::function<bool()> present);

// Runs `hook` at the process's first LoadLibraryA of a registered module (registered
// here when it is not yet), outside the table's lock; later loads, also on a fresh
// machine, do not run it again.
void SetModuleLoadHook(const std::string& name, std::function<void()> hook);

// The handle a built-in module has (0x10000000 + 0x10000 x its rank); NULL when the
// name is not a built-in module.
HMODULE BuiltinModuleHandle(const std::string& name);

// LoadLibraryA references of a module not yet given back by FreeLibrary.
unsigned ModuleReferences(HMODULE module);

// Runs the providers of the areas the program links, once per process (the table does
// it on first use); a call that serves what providers register (COM classes) makes sure
// of them first.
void EnsureModuleProviders();

// The system folder in which the built-in modules also answer by path.
extern const char* const kSystemFolder;

}  // namespace winplat
