// The in-process server the server installer registers, "HalvernCfgManip.dll": a
// module of the layer that answers to LoadLibraryA of an installed file of that name.
// DllRegisterServer writes its class key below HKLM\SOFTWARE\Classes\CLSID through the
// registry calls (so a user who may not write there gets 0x80070005, and nothing is
// written); DllUnregisterServer deletes it. ROOT/programs.ini [HalvernCfgManip.dll]
// may give either entry a result to return instead ("0x80004005") or hide it
// ("hidden": GetProcAddress fails with 127).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/standins/standins.h"
#include "win/win.h"
#include "winplat/ini.h"
#include "winplat/modules.h"
#include "winplat/registry.h"
#include "winplat/transcript.h"

namespace winplat {

namespace {

const char* const kModule = "HalvernCfgManip.dll";
const char* const kClassKey = "SOFTWARE\\Classes\\CLSID\\{6F1C2B4E-93A7-4D8E-B5F0-2C7A9E41D3B8}";

LONG FromWin32(DWORD code) { return code == 0 ? 0 : static_cast<LONG>(0x80070000u | (code & 0xFFFF)); }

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

bool ClassKeyExists() {
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kClassKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// The class key and its server's path; a registration that fails half way takes back
// the key it made.
LONG WriteClassKey(const std::string& path) {
  const bool existed = ClassKeyExists();
  HKEY key;
  std::string server = std::string(kClassKey) + "\\InprocServer32";
  LONG code = RegCreateKeyExA(HKEY_LOCAL_MACHINE, server.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                              nullptr, &key, nullptr);
  if (code != ERROR_SUCCESS) return FromWin32(static_cast<DWORD>(code));
  code = RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                        static_cast<DWORD>(path.size() + 1));
  RegCloseKey(key);
  if (code != ERROR_SUCCESS && !existed) DeleteKeyTree(std::string("HKLM\\") + kClassKey);
  return FromWin32(static_cast<DWORD>(code));
}

LONG WINAPI CfgDllRegisterServer() {
  const std::string path = LoadedModulePath(kModule);
  if (auto result = Configured("DllRegisterServer")) return Report("DllRegisterServer", path, *result);
  return Report("DllRegisterServer", path, WriteClassKey(path));
}

LONG WINAPI CfgDllUnregisterServer() {
  const std::string path = LoadedModulePath(kModule);
  if (auto result = Configured("DllUnregisterServer")) return Report("DllUnregisterServer", path, *result);
  DWORD code = DeleteKeyTree(std::string("HKLM\\") + kClassKey);
  return Report("DllUnregisterServer", path, FromWin32(code == ERROR_FILE_NOT_FOUND ? 0 : code));
}

bool Shown(const char* entry) { return !EqualNoCase(Programs().Setting(kModule, entry), "hidden"); }

}  // namespace

void RegisterCfgModule() {
  RegisterProductModule(
      kModule, {{"DllRegisterServer", Export(&CfgDllRegisterServer), [] { return Shown("DllRegisterServer"); }},
                {"DllUnregisterServer", Export(&CfgDllUnregisterServer), [] { return Shown("DllUnregisterServer"); }}});
}

}  // namespace winplat
