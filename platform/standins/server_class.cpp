/*
 * Keeps a class key's InprocServer32 default value and its "Replaced" REG_MULTI_SZ list in step as
 * modules register and unregister. Both entry points open the server key, read its whole state
 * through ReadServers and write nothing when that read fails. RegisterServerClass moves the module
 * named so far to the end of the list and names the new one. UnregisterServerClass acts only while
 * the key names the given module or none, naming the last listed module still on disk or deleting
 * the class key. Results are Win32 codes turned into HRESULTs by FromWin32.
 */
#include "platform/standins/server_class.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/standins/standins.h"
#include "win/win.h"
#include "winplat/registry.h"

namespace winplat {

namespace {

const char* const kClassKey = "SOFTWARE\\Classes\\CLSID\\{6F1C2B4E-93A7-4D8E-B5F0-2C7A9E41D3B8}";
const char* const kServerKey = "SOFTWARE\\Classes\\CLSID\\{6F1C2B4E-93A7-4D8E-B5F0-2C7A9E41D3B8}\\InprocServer32";
const char* const kReplaced = "Replaced";

// Puts a Win32 code under facility 7: 5 gives 0x80070005, and 0 stays 0.
LONG FromWin32(DWORD code) { return code == 0 ? 0 : static_cast<LONG>(0x80070000u | (code & 0xFFFF)); }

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

// A value's bytes, however long, with two zeros after them; a value that is not there
// has none. The code of a read that failed otherwise.
LONG ReadValue(HKEY key, const char* name, DWORD& type, std::vector<char>& data) {
  // The first query asks only for the size. The buffer gets two extra zeros, so a string or
  // multi-string stored without its terminators still ends in zeros.
  DWORD size = 0;
  LONG code = RegQueryValueExA(key, name, nullptr, &type, nullptr, &size);
  while (code == ERROR_SUCCESS || code == ERROR_MORE_DATA) {
    data.assign(size + 2, '\0');
    DWORD read = size;
    code = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &read);
    if (code == ERROR_SUCCESS) {
      data.resize(read + 2);  // a value written meanwhile may be shorter
      return ERROR_SUCCESS;
    }
    // On ERROR_MORE_DATA, `read` holds the size now needed, so the loop retries with a larger
    // buffer.
    size = read;  // ERROR_MORE_DATA: the value grew meanwhile
  }
  data.clear();
  // A missing value counts as success with empty data, so a key without "Replaced" reads as an
  // empty list.
  return code == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : code;
}

std::optional<Servers> ReadServers(HKEY key, LONG& code) {
  Servers servers;
  DWORD type = 0;
  std::vector<char> data;
  if ((code = ReadValue(key, nullptr, type, data)) != ERROR_SUCCESS) return std::nullopt;
  // A default value of another type is treated as naming no module.
  if (!data.empty() && type == REG_SZ) servers.current = data.data();
  if ((code = ReadValue(key, kReplaced, type, data)) != ERROR_SUCCESS) return std::nullopt;
  // The walk stops at the first empty string, which the two added zeros guarantee lies inside the
  // buffer.
  if (!data.empty() && type == REG_MULTI_SZ)
    for (const char* item = data.data(); *item; item += std::char_traits<char>::length(item) + 1)
      servers.replaced.emplace_back(item);
  return servers;
}

// The list as REG_MULTI_SZ; an empty list takes the value away.
LONG WriteReplaced(HKEY key, const std::vector<std::string>& replaced) {
  // An empty list deletes the value instead of writing one, and a value already absent counts as
  // success.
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
  // SamePath compares full Windows paths without case, so every spelling of the same module is
  // removed.
  std::erase_if(replaced, [&](const std::string& item) { return SamePath(item, path); });
}

}  // namespace

LONG RegisterServerClass(const std::string& path) {
  // Checked before RegCreateKeyExA creates the key, so a failed registration deletes only a class
  // key it made itself.
  const bool existed = ClassKeyExists();
  HKEY key;
  LONG code = RegCreateKeyExA(HKEY_LOCAL_MACHINE, kServerKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key, nullptr);
  if (code != ERROR_SUCCESS) return FromWin32(static_cast<DWORD>(code));
  // A list that cannot be read is not written over by a shorter one.
  const std::optional<Servers> before = ReadServers(key, code);
  if (!before) {
    RegCloseKey(key);
    if (!existed) DeleteClassKey();
    return FromWin32(static_cast<DWORD>(code));
  }
  std::vector<std::string> replaced = before->replaced;
  // Example: the key names B and lists [A]; registering A gives [] after this line, then [B], and
  // the key names A.
  Forget(replaced, path);
  if (!before->current.empty() && !SamePath(before->current, path)) {
    Forget(replaced, before->current);
    replaced.push_back(before->current);
  }
  const bool listChanged = replaced != before->replaced;
  // The list is written first and restored if either write fails, so a half-done registration
  // leaves the old pair.
  if (listChanged) code = WriteReplaced(key, replaced);
  if (code == ERROR_SUCCESS) code = WriteCurrent(key, path);
  if (code != ERROR_SUCCESS && listChanged) WriteReplaced(key, before->replaced);
  RegCloseKey(key);
  if (code != ERROR_SUCCESS && !existed) DeleteClassKey();
  return FromWin32(static_cast<DWORD>(code));
}

LONG UnregisterServerClass(const std::string& path) {
  HKEY key;
  LONG code = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kServerKey, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key);
  // With no server key, any class key left without it is deleted; no class key at all still
  // returns 0.
  if (code == ERROR_FILE_NOT_FOUND) return DeleteClassKey();
  if (code != ERROR_SUCCESS) return FromWin32(static_cast<DWORD>(code));
  const std::optional<Servers> before = ReadServers(key, code);
  if (!before) {
    RegCloseKey(key);
    return FromWin32(static_cast<DWORD>(code));
  }
  std::vector<std::string> replaced = before->replaced;
  Forget(replaced, path);
  // The key names another module: only `path` leaves the list, and the named module stays.
  const bool ours = before->current.empty() || SamePath(before->current, path);
  if (ours) std::erase_if(replaced, [](const std::string& item) { return !OnDisk(item); });
  if (ours && replaced.empty()) {
    RegCloseKey(key);
    return DeleteClassKey();
  }
  code = ERROR_SUCCESS;
  if (ours) {
    // Example: the key names A, the list is [B, C] and C is gone from disk; unregistering A names
    // B and deletes "Replaced".
    code = WriteCurrent(key, replaced.back());
    replaced.pop_back();
  }
  // Nothing more is written when naming the successor failed.
  if (code == ERROR_SUCCESS && replaced != before->replaced) code = WriteReplaced(key, replaced);
  RegCloseKey(key);
  return FromWin32(static_cast<DWORD>(code));
}

}  // namespace winplat
