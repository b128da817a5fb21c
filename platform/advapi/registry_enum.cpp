// Listing and deleting registry keys and values.
#include <cstring>

#include "platform/advapi/open_keys.h"
#include "win/win.h"
#include "winplat/faults.h"
#include "winplat/registry.h"

namespace {

using winplat::regkeys::Guarded;
using winplat::regkeys::HandleAllows;
using winplat::regkeys::KeyOf;
using winplat::regkeys::OpenKey;
using winplat::regkeys::Target;

// The open key behind `key` with `right`, or its code; HKEY_USERS itself lists nothing.
LONG OpenWith(HKEY key, DWORD right, OpenKey& open) {
  if (LONG code = KeyOf(key, open)) return code;
  if (open.predefined && open.hive.empty()) return ERROR_INVALID_PARAMETER;
  if (!HandleAllows(open, right)) return ERROR_ACCESS_DENIED;
  return ERROR_SUCCESS;
}

// Copies a name into a caller's buffer of `*size` characters with the terminator;
// `*size` becomes its length. 234 when it does not fit.
LONG PutName(const std::string& text, LPSTR name, LPDWORD size) {
  if (text.size() + 1 > *size) return ERROR_MORE_DATA;
  std::memcpy(name, text.c_str(), text.size() + 1);
  *size = static_cast<DWORD>(text.size());
  return ERROR_SUCCESS;
}

}  // namespace

LONG WINAPI RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD reserved, LPSTR keyClass,
                          LPDWORD classSize, PFILETIME lastWriteTime) {
  return Guarded([&]() -> LONG {
    (void)reserved;
    if (auto code = winplat::Faults().Check("RegEnumKeyExA")) return static_cast<LONG>(*code);
    if (name == nullptr || nameSize == nullptr || (keyClass && !classSize)) return ERROR_INVALID_PARAMETER;
    OpenKey open;
    if (LONG code = OpenWith(key, KEY_ENUMERATE_SUB_KEYS, open)) return code;
    auto listing = winplat::hive::List(open.hive, open.path);
    if (!listing) return ERROR_FILE_NOT_FOUND;
    if (index >= listing->subkeys.size()) return ERROR_NO_MORE_ITEMS;
    if (LONG code = PutName(listing->subkeys[index], name, nameSize)) return code;
    // Keys have no class here; their time of writing is not kept.
    if (keyClass && *classSize > 0) keyClass[0] = '\0';
    if (classSize) *classSize = 0;
    if (lastWriteTime) *lastWriteTime = FILETIME();
    return ERROR_SUCCESS;
  });
}

LONG WINAPI RegEnumValueA(HKEY key, DWORD index, LPSTR valueName, LPDWORD valueNameSize, LPDWORD reserved, LPDWORD type,
                          LPBYTE data, LPDWORD dataSize) {
  return Guarded([&]() -> LONG {
    (void)reserved;
    if (auto code = winplat::Faults().Check("RegEnumValueA")) return static_cast<LONG>(*code);
    if (valueName == nullptr || valueNameSize == nullptr || (data && !dataSize)) return ERROR_INVALID_PARAMETER;
    OpenKey open;
    if (LONG code = OpenWith(key, KEY_QUERY_VALUE, open)) return code;
    auto listing = winplat::hive::List(open.hive, open.path);
    if (!listing) return ERROR_FILE_NOT_FOUND;
    if (index >= listing->values.size()) return ERROR_NO_MORE_ITEMS;
    const winplat::HiveValue& value = listing->values[index];
    if (LONG code = PutName(value.name, valueName, valueNameSize)) return code;
    if (type) *type = value.type;
    const DWORD size = static_cast<DWORD>(value.data.size());
    if (data && *dataSize < size) {
      *dataSize = size;
      return ERROR_MORE_DATA;
    }
    if (data && size) std::memcpy(data, value.data.data(), size);
    if (dataSize) *dataSize = size;
    return ERROR_SUCCESS;
  });
}

LONG WINAPI RegDeleteKeyA(HKEY key, LPCSTR subKey) {
  return Guarded([&]() -> LONG {
    if (auto code = winplat::Faults().Check("RegDeleteKeyA", subKey ? subKey : "")) return static_cast<LONG>(*code);
    if (subKey == nullptr) return ERROR_INVALID_PARAMETER;
    OpenKey base, target;
    if (LONG code = KeyOf(key, base)) return code;
    if (LONG code = Target(base, subKey, target)) return code;
    if (target.path.empty()) return ERROR_ACCESS_DENIED;  // a hive's root stays
    auto listing = winplat::hive::List(target.hive, target.path);
    if (!listing) return ERROR_FILE_NOT_FOUND;
    auto security = winplat::hive::KeySecurityOf(target.hive, target.path);
    if (!security || !winplat::KeyAccessAllowed(*security, DELETE)) return ERROR_ACCESS_DENIED;
    if (!listing->subkeys.empty()) return ERROR_ACCESS_DENIED;
    winplat::hive::DeleteKey(target.hive, target.path);
    return ERROR_SUCCESS;
  });
}

LONG WINAPI RegDeleteValueA(HKEY key, LPCSTR valueName) {
  return Guarded([&]() -> LONG {
    std::string name = valueName ? valueName : "";
    if (auto code = winplat::Faults().Check("RegDeleteValueA", name)) return static_cast<LONG>(*code);
    OpenKey open;
    if (LONG code = OpenWith(key, KEY_SET_VALUE, open)) return code;
    if (!winplat::hive::DeleteValue(open.hive, open.path, name)) return ERROR_FILE_NOT_FOUND;
    return ERROR_SUCCESS;
  });
}
