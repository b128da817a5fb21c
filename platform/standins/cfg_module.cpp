// The in-process server the server installer registers, "HalvernCfgManip.dll": a
// module of the layer that answers to LoadLibraryA of an installed file of that name.
// DllRegisterServer writes its class key below HKLM\SOFTWARE\Classes\CLSID through the
// registry calls (so a user who may not write there gets 0x80070005, and nothing is
// written). Every site of the server registers the same class, the last one wins; the
// modules it replaced are kept with it, latest last ("Replaced" of InprocServer32, read
// whole however long; a registration that cannot read it fails and writes nothing).
// DllUnregisterServer deals with the key only while it names the module: it goes back to
// the latest replaced module still on disk, else it goes; a key that names another
// module stays, and that module only leaves the replaced ones (server_class.h).
// ROOT/programs.ini [HalvernCfgManip.dll] may give either entry a result to return
// instead ("0x80004005") or hide it ("hidden": GetProcAddress fails with 127).
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/standins/server_class.h"
#include "platform/standins/standins.h"
#include "win/win.h"
#include "winplat/ini.h"
#include "winplat/modules.h"
#include "winplat/transcript.h"

namespace winplat {

namespace {

const char* const kModule = "HalvernCfgManip.dll";

LONG Report(const char* entry, const std::string& path, LONG result) {
  char text[16];
  std::snprintf(text, sizeof text, " 0x%08X", static_cast<unsigned>(result));
  Transcript().Append(entry, path + text);
  return result;
}

std::optional<LONG> Configured(const char* entry) {
  std::string value = Programs().Setting(kModule, entry);
  if (value.empty() || EqualNoCase(value, "hidden")) return std::nullopt;
  return static_cast<LONG>(std::strtoul(value.c_str(), nullptr, 0));
}

LONG WINAPI CfgDllRegisterServer() {
  const std::string path = LoadedModulePath(kModule);
  if (auto result = Configured("DllRegisterServer")) return Report("DllRegisterServer", path, *result);
  return Report("DllRegisterServer", path, RegisterServerClass(path));
}

LONG WINAPI CfgDllUnregisterServer() {
  const std::string path = LoadedModulePath(kModule);
  if (auto result = Configured("DllUnregisterServer")) return Report("DllUnregisterServer", path, *result);
  return Report("DllUnregisterServer", path, UnregisterServerClass(path));
}

bool Shown(const char* entry) { return !EqualNoCase(Programs().Setting(kModule, entry), "hidden"); }

}  // namespace

void RegisterCfgModule() {
  RegisterProductModule(
      kModule, {{"DllRegisterServer", Export(&CfgDllRegisterServer), [] { return Shown("DllRegisterServer"); }},
                {"DllUnregisterServer", Export(&CfgDllUnregisterServer), [] { return Shown("DllUnregisterServer"); }}});
}

}  // namespace winplat
