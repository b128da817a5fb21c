// The hive store: the machine's registry keys in one file per hive, shared by every
// process of the machine. Layer-only.
#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "win/types.h"
#include "winplat/security.h"

namespace winplat {

// A hive: "HKLM" (registry/HKLM.hive) or a user's SID text (registry/users/<SID>.hive).
// Paths are backslash-separated key names below the hive's root ("" is the root);
// names compare without case and keep the spelling they were created with.
struct HiveValue {
  std::string name;  // "" is the default value
  DWORD type = 0;
  std::vector<BYTE> data;
};

// A hive the store cannot use or change. `Code()` is the Windows code the registry
// calls give for it: ERROR_REGISTRY_CORRUPT (1015) for a damaged hive file, which the
// store neither uses nor writes over; the host's error (112 ...) when a change cannot be
// written.
class HiveError : public std::runtime_error {
 public:
  HiveError(DWORD code, const std::string& what) : std::runtime_error(what), m_code(code) {}
  DWORD Code() const { return m_code; }

 private:
  DWORD m_code;
};

// A key's values (in creation order) and the names of its sub-keys (as first spelled,
// in the order of their upper-cased names).
struct KeyListing {
  std::vector<HiveValue> values;
  std::vector<std::string> subkeys;
};

// Every function below throws HiveError when the hive cannot be used or changed.
namespace hive {

// The path with each name as first spelled, or nullopt when the key is missing.
std::optional<std::string> FindKey(const std::string& hive, const std::string& path);
std::optional<KeySecurity> KeySecurityOf(const std::string& hive, const std::string& path);
// Replaces the key's security; false when the key is missing.
bool SetKeySecurity(const std::string& hive, const std::string& path, const KeySecurity& security);
// The deepest existing key on the path (the root at worst), as a path.
std::string DeepestExisting(const std::string& hive, const std::string& path);
// Creates the key and its missing parents; a new last key takes `security` when given,
// else, like new parents, its parent's inheritable entries. True when the key is new.
bool CreateKey(const std::string& hive, const std::string& path, const KeySecurity* security);
std::optional<HiveValue> GetValue(const std::string& hive, const std::string& path, const std::string& name);
// Adds or replaces a value (keeping a replaced value's spelling); false when the key is missing.
bool SetValue(const std::string& hive, const std::string& path, const HiveValue& value);
// A read-modify-write of one value in one change of the hive, under the machine's lock,
// so that no other process's change comes between: `change` gets the value as it is
// (nullopt when missing) and returns true with the new value (nullopt removes it), or
// false to leave the hive as it is. False when the key is missing.
bool ChangeValue(const std::string& hive, const std::string& path, const std::string& name,
                 const std::function<bool(std::optional<HiveValue>&)>& change);
// Removes a key with its sub-keys; false when it is missing.
bool DeleteKey(const std::string& hive, const std::string& path);
// Removes a value; false when the key or the value is missing.
bool DeleteValue(const std::string& hive, const std::string& path, const std::string& name);
// Names of the sub-keys, in enumeration order (upper-cased names).
std::vector<std::string> SubKeys(const std::string& hive, const std::string& path);
// The key's values and sub-key names; nullopt when the key is missing.
std::optional<KeyListing> List(const std::string& hive, const std::string& path);
// The key and its sub-keys in the hive file's text form.
std::string Dump(const std::string& hive, const std::string& path);
// How many times this process has read a hive file, for tests: a hive no other process
// replaced is not read again.
size_t FileReads();

}  // namespace hive

// Test access to the registry by full path ("HKLM\SOFTWARE\x", "HKEY_CURRENT_USER\x",
// "HKCR\x"), without access checks.
class RegistryAccess {
 public:
  bool CreateKey(const std::string& path, const KeySecurity* security = nullptr);
  bool SetValue(const std::string& path, const std::string& name, DWORD type, const std::vector<BYTE>& data);
  bool SetString(const std::string& path, const std::string& name, const std::string& text);  // REG_SZ with NUL
  bool SetDword(const std::string& path, const std::string& name, DWORD value);
  std::optional<HiveValue> GetValue(const std::string& path, const std::string& name);
  std::optional<KeySecurity> Security(const std::string& path);
  bool Exists(const std::string& path);
  bool DeleteKey(const std::string& path);
  std::string Dump(const std::string& path);
};
RegistryAccess& Registry();

// Deletes a key with its sub-keys as the current token may: 0; 2 when the key or the
// root is unknown; 5 when DELETE is denied on any of them (nothing is deleted then); the
// store's code when the hive cannot be used or written (1015, 112 ...).
DWORD DeleteKeyTree(const std::string& fullPath);

// The strings of a REG_MULTI_SZ value's bytes: each ends in a zero and one more zero
// ends the list; an empty string inside the list is kept. Zeros alone ("\0", "\0\0",
// as programs write an emptied list) hold no string.
std::vector<std::string> MultiStrings(const std::vector<BYTE>& data);
// The bytes of a REG_MULTI_SZ value holding `strings`.
std::vector<BYTE> MultiData(const std::vector<std::string>& strings);

// The hive and path a full path names; nullopt for an unknown root.
std::optional<std::pair<std::string, std::string>> HiveOfPath(const std::string& fullPath);

}  // namespace winplat
