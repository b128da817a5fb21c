// The registry's open keys: what each HKEY stands for. Internal to the advapi library.
#pragma once

#include <string>

#include "win/win.h"
#include "winplat/registry.h"

namespace winplat::regkeys {

// A key a handle stands for: its hive and path, and what the handle may do.
struct OpenKey {
  std::string hive;
  std::string path;
  DWORD granted = 0;
  bool predefined = false;
};

// HKEY_CLASSES_ROOT .. HKEY_DYN_DATA.
bool IsPredefined(HKEY key);
// The key `key` stands for; 6 for a handle that is not open or not supported.
LONG KeyOf(HKEY key, OpenKey& out);
// The key below `base` that `subKey` (null or "" for `base` itself) names.
LONG Target(const OpenKey& base, LPCSTR subKey, OpenKey& out);
// A new handle for the key.
HKEY AddHandle(const OpenKey& key);
// Drops an open handle; false when it is not one.
bool ForgetHandle(HKEY key);
// True when the handle may do `right` on its key: a predefined key asks the key's DACL.
bool HandleAllows(const OpenKey& key, DWORD right);

// Runs a registry call; a hive the store cannot use or change gives the store's code
// (1015 for a damaged hive file).
template <class Body>
LONG Guarded(Body body) {
  try {
    return body();
  } catch (const winplat::HiveError& error) {
    return static_cast<LONG>(error.Code());
  }
}

}  // namespace winplat::regkeys
