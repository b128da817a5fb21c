// The installer's registry keys: the base library's key objects, but every failed
// registry call throws RUDuv::RegException at once (its text "<call> failed: Windows
// error: N: <text>"). A key object that already holds a failure skips every later
// call. Names and paths are narrow text in the ANSI code page; a path is
// "<root name>\<sub-key>" as RegKey reads it.
#pragma once

#include <string>
#include <vector>

#include "win/win.h"
#include "winwrap/registry.h"

namespace RUDuv {

// Throws RegException built from `state` when it holds a failure.
void ThrowIfFailed(const WinErrorInfo& state);
// Records a registry call's result in `state` and throws when it failed.
void RecordRegCall(WinErrorInfo& state, const char16_t* callName, LONG code);

class OpenRegKey : public RegKey {
 public:
  // RegOpenKeyExA of the sub-key of `root` with `access`.
  OpenRegKey(HKEY root, const char* subKey, REGSAM access);
  // Opens the open key `parent` itself once more, with `access`.
  OpenRegKey(HKEY parent, REGSAM access);

  // RegOpenKeyExA ("RegOpenKeyExA()") of this key object with `access`.
  void Open(REGSAM access);

 protected:
  // The key object only; nothing is opened.
  explicit OpenRegKey(const char* path) : RegKey(path) {}
  OpenRegKey(HKEY root, const char* subKey) : RegKey(root, subKey) {}
};

class CreateRegKey : public RegKeyCreator {
 public:
  explicit CreateRegKey(const char* path) : RegKeyCreator(path) {}
  CreateRegKey(HKEY root, const char* subKey) : RegKeyCreator(root, subKey) {}

  // RegCreateKeyExA ("RegCreateKeyExA()"): creates the key, or opens it, with `access`
  // and the security of `security` (null: inherited) for a new key.
  void Create(REGSAM access, const SECURITY_ATTRIBUTES* security);
};

// An entry of a key listing.
struct RegKeyListEntry {
  enum Kind { kSubKey = 1, kValue = 2 };
  std::string name;
  int kind = kSubKey;
  DWORD type = 0;  // the value's type; 0 for a sub-key
};

// Lists a key: with flag 1 its sub-keys (in the registry's order), with flag 2 then its
// values. Names must fit in 261 bytes with their terminator; a longer one throws with
// the layer's 234.
class RegKeyLister : public OpenRegKey {
 public:
  enum { kSubKeys = 1, kValues = 2 };
  // Opens the key (KEY_ENUMERATE_SUB_KEYS for sub-keys, KEY_QUERY_VALUE for values)
  // and sets `out` to the listing.
  RegKeyLister(const char* path, std::vector<RegKeyListEntry>& out, int flags);
  RegKeyLister(HKEY root, const char* subKey, std::vector<RegKeyListEntry>& out, int flags);

  // Append the sub-keys ("RegEnumKeyExA()") or the values ("RegEnumValueA()").
  void ListSubKeys(std::vector<RegKeyListEntry>& out);
  void ListValues(std::vector<RegKeyListEntry>& out);

 private:
  void List(std::vector<RegKeyListEntry>& out, int flags);
};

// Deletes the key that `key` names (its root and sub-key; it need not be open).
// Recursive: the key with every sub-key, deepest first. Not recursive: a key without
// sub-keys, or else only the key's values. A missing key throws (2). The code of any
// RegException on the way is copied into `key` before it goes on to the caller.
void DeleteRegKey(RegKey& key, bool recursive);

}  // namespace RUDuv
