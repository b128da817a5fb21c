// The registry API over the hive store, with access checks against the process token.
#include <cstring>
#include <map>
#include <mutex>

#include "platform/advapi/open_keys.h"
#include "win/win.h"
#include "winplat/faults.h"
#include "winplat/machine.h"
#include "winplat/registry.h"

namespace winplat::regkeys {

namespace {

// Handle values 0x80000000 through 0x80000006 stand for the predefined keys and are never stored
// in the table.
const ULONG_PTR kFirstPredefined = 0x80000000u;
const ULONG_PTR kLastPredefined = 0x80000006u;

// Maps each opened handle's value to the key it stands for. Every access goes through `lock`.
struct KeyTable {
  std::mutex lock;
  std::map<ULONG_PTR, OpenKey> keys;
};

// Built on first use. It registers a "registry-handles" reset that clears every opened handle, so
// handles from before a reset no longer resolve.
KeyTable& Table() {
  static KeyTable* const table = [] {
    auto* t = new KeyTable;
    winplat::RegisterReset("registry-handles", [t] {
      std::lock_guard<std::mutex> guard(t->lock);
      t->keys.clear();
    });
    return t;
  }();
  return *table;
}

// An empty side yields the other unchanged: "Software" and "App" give "Software\App", and "" and
// "App" give "App".
std::string Join(const std::string& base, const std::string& sub) {
  if (base.empty()) return sub;
  if (sub.empty()) return base;
  return base + "\\" + sub;
}

}  // namespace

bool IsPredefined(HKEY key) {
  ULONG_PTR value = reinterpret_cast<ULONG_PTR>(key);
  return value >= kFirstPredefined && value <= kLastPredefined;
}

// A predefined key is rebuilt on each call with KEY_ALL_ACCESS, though HandleAllows asks the DACL
// for such keys instead. Opened handles are copied out of the table under the lock.
// HKEY_PERFORMANCE_DATA, HKEY_DYN_DATA and unknown values give ERROR_INVALID_HANDLE.
LONG KeyOf(HKEY key, OpenKey& out) {
  ULONG_PTR value = reinterpret_cast<ULONG_PTR>(key);
  if (value >= kFirstPredefined && value <= kLastPredefined) {
    out = OpenKey();
    out.predefined = true;
    out.granted = KEY_ALL_ACCESS;
    if (key == HKEY_LOCAL_MACHINE) {
      out.hive = "HKLM";
    } else if (key == HKEY_CURRENT_USER) {
      out.hive = winplat::CurrentUserSidText();
    } else if (key == HKEY_CLASSES_ROOT) {
      out.hive = "HKLM";
      out.path = "SOFTWARE\\Classes";
    } else if (key == HKEY_CURRENT_CONFIG) {
      out.hive = "HKLM";
      out.path = "SYSTEM\\CurrentControlSet\\Hardware Profiles\\Current";
    } else if (key == HKEY_USERS) {
      out.hive = "";  // the first name of a sub-key picks the user's hive
    } else {
      return ERROR_INVALID_HANDLE;  // HKEY_PERFORMANCE_DATA, HKEY_DYN_DATA
    }
    return ERROR_SUCCESS;
  }
  KeyTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.keys.find(value);
  if (it == t.keys.end()) return ERROR_INVALID_HANDLE;
  out = it->second;
  return ERROR_SUCCESS;
}

// The result is never predefined, so a handle made from it is checked against its granted rights.
// Under HKEY_USERS, the first path component must parse as SID text: "<sid>\Software" gives hive
// <sid> and path "Software". An unparsable first component gives ERROR_FILE_NOT_FOUND. Elsewhere
// the sub-key is joined to the base path.
LONG Target(const OpenKey& base, LPCSTR subKey, OpenKey& out) {
  out = base;
  out.predefined = false;
  std::string sub = subKey ? subKey : "";
  if (base.predefined && base.hive.empty()) {  // HKEY_USERS
    size_t slash = sub.find('\\');
    std::string sid = sub.substr(0, slash);
    if (winplat::SidFromText(sid).empty()) return ERROR_FILE_NOT_FOUND;
    out.hive = sid;
    out.path = slash == std::string::npos ? "" : sub.substr(slash + 1);
    return ERROR_SUCCESS;
  }
  out.path = Join(base.path, sub);
  return ERROR_SUCCESS;
}

// Gives the smallest free value from 0x40 in steps of 4. The map is ordered, so the walk stops at
// the first gap: with 0x40, 0x44 and 0x4C taken, the new handle is 0x48. Closed values are reused.
HKEY AddHandle(const OpenKey& key) {
  KeyTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  ULONG_PTR value = 0x40;
  for (const auto& entry : t.keys) {
    if (entry.first != value) break;
    value += 4;
  }
  t.keys.emplace(value, key);
  return reinterpret_cast<HKEY>(value);
}

// An opened handle must hold every bit of `right` among its granted rights. A predefined key asks
// its DACL at call time, and a key with no security information denies.
bool HandleAllows(const OpenKey& key, DWORD right) {
  if (!key.predefined) return (key.granted & right) == right;
  auto security = winplat::hive::KeySecurityOf(key.hive, key.path);
  return security && winplat::KeyAccessAllowed(*security, right);
}

bool ForgetHandle(HKEY key) {
  KeyTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  return t.keys.erase(reinterpret_cast<ULONG_PTR>(key)) != 0;
}

}  // namespace winplat::regkeys

namespace {

using winplat::KeySecurity;
using winplat::regkeys::AddHandle;
using winplat::regkeys::Guarded;
using winplat::regkeys::HandleAllows;
using winplat::regkeys::KeyOf;
using winplat::regkeys::OpenKey;
using winplat::regkeys::Target;

// The descriptor a caller gave for a new key; false for one that is not a descriptor.
bool SecurityOfAttributes(const SECURITY_ATTRIBUTES* attributes, std::optional<KeySecurity>& out) {
  // Null attributes pass a null descriptor, which SecurityOfDescriptor is left to judge.
  return winplat::SecurityOfDescriptor(attributes ? attributes->lpSecurityDescriptor : nullptr, out);
}

}  // namespace

// `options` is ignored. The key must exist and its DACL must allow `desired`. The new handle keeps
// MapKeyAccess(desired) as its rights, and each successful open makes a new handle, even for the
// same key.
LONG WINAPI RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM desired, PHKEY result) {
  return Guarded([&]() -> LONG {
    (void)options;
    if (result == nullptr) return ERROR_INVALID_PARAMETER;
    OpenKey base, target;
    if (LONG code = KeyOf(key, base)) return code;
    if (LONG code = Target(base, subKey, target)) return code;
    if (!winplat::hive::FindKey(target.hive, target.path)) return ERROR_FILE_NOT_FOUND;
    auto security = winplat::hive::KeySecurityOf(target.hive, target.path);
    if (!security) return ERROR_FILE_NOT_FOUND;
    if (!winplat::KeyAccessAllowed(*security, desired)) return ERROR_ACCESS_DENIED;
    target.granted = winplat::MapKeyAccess(desired);
    *result = AddHandle(target);
    return ERROR_SUCCESS;
  });
}

// Only REG_OPTION_NON_VOLATILE is accepted, and subKey must not be null. A key that is missing
// needs KEY_CREATE_SUB_KEY on the deepest existing key. A key that exists is opened as
// RegOpenKeyExA would open it, checked against `desired`.
LONG WINAPI RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options, REGSAM desired,
                            const SECURITY_ATTRIBUTES* security, PHKEY result, LPDWORD disposition) {
  return Guarded([&]() -> LONG {
    (void)reserved;
    (void)keyClass;
    if (result == nullptr || subKey == nullptr || options != REG_OPTION_NON_VOLATILE) return ERROR_INVALID_PARAMETER;
    OpenKey base, target;
    if (LONG code = KeyOf(key, base)) return code;
    if (LONG code = Target(base, subKey, target)) return code;
    std::optional<KeySecurity> given;
    if (!SecurityOfAttributes(security, given)) return ERROR_INVALID_SECURITY_DESCR;

    bool created = false;
    if (!winplat::hive::FindKey(target.hive, target.path)) {
      // Creating needs KEY_CREATE_SUB_KEY on the deepest key that exists.
      std::string parent = winplat::hive::DeepestExisting(target.hive, target.path);
      // When the deepest existing key is the one the handle names, the handle's granted rights
      // decide. Keys are compared as FindKey finds them, not by path text. With a handle on
      // "Software" and neither part of "App\Sub" present, the handle must hold KEY_CREATE_SUB_KEY.
      // Otherwise that key's DACL decides.
      auto parentSpelled = winplat::hive::FindKey(base.hive, base.path);
      bool parentIsHandle = !base.predefined && base.hive == target.hive && parentSpelled &&
                            winplat::hive::FindKey(target.hive, parent) == parentSpelled;
      if (parentIsHandle) {
        if (!HandleAllows(base, KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
      } else {
        auto parentSecurity = winplat::hive::KeySecurityOf(target.hive, parent);
        if (!parentSecurity || !winplat::KeyAccessAllowed(*parentSecurity, KEY_CREATE_SUB_KEY))
          return ERROR_ACCESS_DENIED;
      }
      // When CreateKey reports false, the key is checked below like an existing one, and the
      // disposition reports it as opened.
      created = winplat::hive::CreateKey(target.hive, target.path, given ? &*given : nullptr);
    }
    if (!created) {
      auto existing = winplat::hive::KeySecurityOf(target.hive, target.path);
      if (!existing) return ERROR_FILE_NOT_FOUND;
      if (!winplat::KeyAccessAllowed(*existing, desired)) return ERROR_ACCESS_DENIED;
    }
    // The creator of a key is granted what it asked for.
    target.granted = winplat::MapKeyAccess(desired);
    *result = AddHandle(target);
    if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
  });
}

// The root of HKEY_USERS has no values. With a null buffer only the type and size are reported. A
// short buffer gets the needed size and ERROR_MORE_DATA: a 10-byte value with *dataSize 4 sets it
// to 10. A null or empty name reads the key's unnamed value.
LONG WINAPI RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                             LPDWORD dataSize) {
  return Guarded([&]() -> LONG {
    (void)reserved;
    if (auto code = winplat::Faults().Check("RegQueryValueExA", valueName ? valueName : ""))
      return static_cast<LONG>(*code);
    OpenKey open;
    if (LONG code = KeyOf(key, open)) return code;
    if (open.predefined && open.hive.empty()) return ERROR_FILE_NOT_FOUND;
    if (data && !dataSize) return ERROR_INVALID_PARAMETER;
    if (!HandleAllows(open, KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    auto value = winplat::hive::GetValue(open.hive, open.path, valueName ? valueName : "");
    if (!value) return ERROR_FILE_NOT_FOUND;
    DWORD size = static_cast<DWORD>(value->data.size());
    if (type) *type = value->type;
    if (data == nullptr) {
      if (dataSize) *dataSize = size;
      return ERROR_SUCCESS;
    }
    if (*dataSize < size) {
      *dataSize = size;
      return ERROR_MORE_DATA;
    }
    if (size) std::memcpy(data, value->data.data(), size);
    *dataSize = size;
    return ERROR_SUCCESS;
  });
}

// The root of HKEY_USERS refuses writes with ERROR_ACCESS_DENIED. A size of 0 stores empty data
// even when `data` is null, while a null buffer with a nonzero size is a parameter error.
LONG WINAPI RegSetValueExA(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD dataSize) {
  return Guarded([&]() -> LONG {
    (void)reserved;
    std::string name = valueName ? valueName : "";
    if (auto code = winplat::Faults().Check("RegSetValueExA", name)) return static_cast<LONG>(*code);
    OpenKey open;
    if (LONG code = KeyOf(key, open)) return code;
    if (open.predefined && open.hive.empty()) return ERROR_ACCESS_DENIED;
    if (data == nullptr && dataSize > 0) return ERROR_INVALID_PARAMETER;
    if (!HandleAllows(open, KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    winplat::HiveValue value;
    value.name = name;
    value.type = type;
    if (dataSize) value.data.assign(data, data + dataSize);
    if (!winplat::hive::SetValue(open.hive, open.path, value)) return ERROR_FILE_NOT_FOUND;
    return ERROR_SUCCESS;
  });
}

// Predefined handles always close successfully and stay usable. Other handles leave the table, so
// closing one twice gives ERROR_INVALID_HANDLE the second time.
LONG WINAPI RegCloseKey(HKEY key) {
  if (winplat::regkeys::IsPredefined(key)) return ERROR_SUCCESS;
  return winplat::regkeys::ForgetHandle(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}
