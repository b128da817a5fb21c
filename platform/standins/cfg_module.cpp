// The in-process server the server installer registers, "HalvernCfgManip.dll": a
// module of the layer that answers to LoadLibraryA of an installed file of that name.
// DllRegisterServer writes its class key below HKLM\SOFTWARE\Classes\CLSID through the
// registry calls (so a user who may not write there gets 0x80070005, and nothing is
// written). Every site of the server registers the same class, the last one wins; the
// modules it replaced are kept with it, latest last ("Replaced" of InprocServer32).
// DllUnregisterServer deals with the key only while it names the module: it goes back to
// the latest replaced module still on disk, else it goes; a key that names another
// module stays, and that module only leaves the replaced ones. ROOT/programs.ini
// [HalvernCfgManip.dll] may give either entry a result to return instead ("0x80004005")
// or hide it ("hidden": GetProcAddress fails with 127).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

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
const char* const kServerKey = "SOFTWARE\\Classes\\CLSID\\{6F1C2B4E-93A7-4D8E-B5F0-2C7A9E41D3B8}\\InprocServer32";
const char* const kReplaced = "Replaced";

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

bool OnDisk(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The server key's state: the module it names ("" for none) and the modules it replaced.
struct Servers {
  std::string current;
  std::vector<std::string> replaced;
};

Servers ReadServers(HKEY key) {
  Servers servers;
  char data[8192] = {};
  DWORD size = sizeof data - 2, type = 0;
  if (RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(data), &size) == ERROR_SUCCESS &&
      type == REG_SZ)
    servers.current = data;
  std::fill(std::begin(data), std::end(data), '\0');
  size = sizeof data - 2;
  if (RegQueryValueExA(key, kReplaced, nullptr, &type, reinterpret_cast<BYTE*>(data), &size) == ERROR_SUCCESS &&
      type == REG_MULTI_SZ)
    for (const char* item = data; *item; item += std::char_traits<char>::length(item) + 1)
      servers.replaced.emplace_back(item);
  return servers;
}

// The list as REG_MULTI_SZ; an empty list takes the value away.
LONG WriteReplaced(HKEY key, const std::vector<std::string>& replaced) {
  if (replaced.empty()) {
    const LONG code = RegDeleteValueA(key, kReplaced);
    return code == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : code;
  }
  std::string data;
  for (const std::string& path : replaced) data += path + '\0';
  data += '\0';
  return RegSetValueExA(key, kReplaced, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(data.data()),
                        static_cast<DWORD>(data.size()));
}

LONG WriteCurrent(HKEY key, const std::string& path) {
  return RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                        static_cast<DWORD>(path.size() + 1));
}

// The class key gone: 0 also when it was not there.
LONG DeleteClassKey() {
  const DWORD code = DeleteKeyTree(std::string("HKLM\\") + kClassKey);
  return FromWin32(code == ERROR_FILE_NOT_FOUND ? 0 : code);
}

void Forget(std::vector<std::string>& replaced, const std::string& path) {
  std::erase_if(replaced, [&](const std::string& item) { return SamePath(item, path); });
}

// The class key naming `path`, the module it named joining the replaced ones; a
// registration that fails half way takes back what it wrote.
LONG Register(const std::string& path) {
  const bool existed = ClassKeyExists();
  HKEY key;
  LONG code = RegCreateKeyExA(HKEY_LOCAL_MACHINE, kServerKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key, nullptr);
  if (code != ERROR_SUCCESS) return FromWin32(static_cast<DWORD>(code));
  const Servers before = ReadServers(key);
  std::vector<std::string> replaced = before.replaced;
  Forget(replaced, path);
  if (!before.current.empty() && !SamePath(before.current, path)) {
    Forget(replaced, before.current);
    replaced.push_back(before.current);
  }
  const bool listChanged = replaced != before.replaced;
  if (listChanged) code = WriteReplaced(key, replaced);
  if (code == ERROR_SUCCESS) code = WriteCurrent(key, path);
  if (code != ERROR_SUCCESS && listChanged) WriteReplaced(key, before.replaced);
  RegCloseKey(key);
  if (code != ERROR_SUCCESS && !existed) DeleteClassKey();
  return FromWin32(static_cast<DWORD>(code));
}

// While the class key names `path`, it goes back to the latest replaced module still on
// disk, else it goes; `path` leaves the replaced ones.
LONG Unregister(const std::string& path) {
  HKEY key;
  LONG code = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kServerKey, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key);
  if (code == ERROR_FILE_NOT_FOUND) return DeleteClassKey();
  if (code != ERROR_SUCCESS) return FromWin32(static_cast<DWORD>(code));
  const Servers before = ReadServers(key);
  std::vector<std::string> replaced = before.replaced;
  Forget(replaced, path);
  const bool ours = before.current.empty() || SamePath(before.current, path);
  if (ours) std::erase_if(replaced, [](const std::string& item) { return !OnDisk(item); });
  if (ours && replaced.empty()) {
    RegCloseKey(key);
    return DeleteClassKey();
  }
  code = ERROR_SUCCESS;
  if (ours) {
    code = WriteCurrent(key, replaced.back());
    replaced.pop_back();
  }
  if (code == ERROR_SUCCESS && replaced != before.replaced) code = WriteReplaced(key, replaced);
  RegCloseKey(key);
  return FromWin32(static_cast<DWORD>(code));
}

LONG WINAPI CfgDllRegisterServer() {
  const std::string path = LoadedModulePath(kModule);
  if (auto result = Configured("DllRegisterServer")) return Report("DllRegisterServer", path, *result);
  return Report("DllRegisterServer", path, Register(path));
}

LONG WINAPI CfgDllUnregisterServer() {
  const std::string path = LoadedModulePath(kModule);
  if (auto result = Configured("DllUnregisterServer")) return Report("DllUnregisterServer", path, *result);
  return Report("DllUnregisterServer", path, Unregister(path));
}

bool Shown(const char* entry) { return !EqualNoCase(Programs().Setting(kModule, entry), "hidden"); }

}  // namespace

void RegisterCfgModule() {
  RegisterProductModule(
      kModule, {{"DllRegisterServer", Export(&CfgDllRegisterServer), [] { return Shown("DllRegisterServer"); }},
                {"DllUnregisterServer", Export(&CfgDllUnregisterServer), [] { return Shown("DllUnregisterServer"); }}});
}

}  // namespace winplat
