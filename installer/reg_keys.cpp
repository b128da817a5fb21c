/*
 * Wraps the base library's registry key objects so that every registry call records its result in
 * the key object's error state and throws RegException when it fails. OpenRegKey opens a key with
 * the access asked for. RegKeyLister opens the key with the access its flags need and fills a
 * vector with sub-key and value names. DeleteRegKey uses listers to walk a key's sub-keys, deletes
 * them before the key itself, and copies any exception's code into the caller's key. A key object
 * whose state already holds a failure skips opening and listing.
 */
#include "installer/reg_keys.h"

namespace RUDuv {

namespace {

// Room for a listed name: 261 bytes with the terminator, in a buffer of 262.
const DWORD kNameRoom = 261;

// Maps the listing flags to access rights: 3 gives KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE, and 0
// gives no access at all.
REGSAM ListingAccess(int flags) {
  REGSAM access = 0;
  if (flags & RegKeyLister::kSubKeys) access |= KEY_ENUMERATE_SUB_KEYS;
  if (flags & RegKeyLister::kValues) access |= KEY_QUERY_VALUE;
  return access;
}

}  // namespace

void ThrowIfFailed(const WinErrorInfo& state) {
  if (state.Failed()) throw RegException(state);
}

void RecordRegCall(WinErrorInfo& state, const char16_t* callName, LONG code) {
  state.SetState(Utf16Text(callName), static_cast<DWORD>(code));
  ThrowIfFailed(state);
}

OpenRegKey::OpenRegKey(HKEY root, const char* subKey, REGSAM access) : RegKey(root, subKey) { Open(access); }

OpenRegKey::OpenRegKey(HKEY parent, REGSAM access) : RegKey(parent, "") { Open(access); }

void OpenRegKey::Open(REGSAM access) {
  // An earlier failure is kept as it is, and nothing is opened or thrown here.
  if (Failed()) return;
  HKEY key = nullptr;
  // An empty sub-key passes null, so RegOpenKeyExA returns a new handle to m_root itself; the
  // (parent, access) constructor relies on this.
  RecordRegCall(*this, u"RegOpenKeyExA()",
                RegOpenKeyExA(m_root, m_subKey.empty() ? nullptr : m_subKey.c_str(), 0, access, &key));
  // Reached only on success, because RecordRegCall throws first on any failure.
  m_key.Reset(key);
}

void CreateRegKey::Create(REGSAM access, const SECURITY_ATTRIBUTES* security) {
  RegKeyCreator::Create(access, security);
  ThrowIfFailed(*this);
}

RegKeyLister::RegKeyLister(const char* path, std::vector<RegKeyListEntry>& out, int flags) : OpenRegKey(path) {
  List(out, flags);
}

RegKeyLister::RegKeyLister(HKEY root, const char* subKey, std::vector<RegKeyListEntry>& out, int flags)
    : OpenRegKey(root, subKey) {
  List(out, flags);
}

void RegKeyLister::List(std::vector<RegKeyListEntry>& out, int flags) {
  Open(ListingAccess(flags));
  // Cleared after Open, so a throwing Open leaves `out` untouched, while a key that had already
  // failed ends with an empty `out`.
  out.clear();
  if (flags & kSubKeys) ListSubKeys(out);
  if (flags & kValues) ListValues(out);
}

void RegKeyLister::ListSubKeys(std::vector<RegKeyListEntry>& out) {
  if (Failed()) return;
  char name[kNameRoom + 1];
  for (DWORD i = 0;; ++i) {
    // Reset on each pass because the call overwrites it with the name's length; kNameRoom counts
    // the terminator.
    DWORD size = kNameRoom;
    LONG code = RegEnumKeyExA(m_key.Get(), i, name, &size, nullptr, nullptr, nullptr, nullptr);
    // This code ends the listing normally; any other failure, such as a name too long for the
    // buffer, throws.
    if (code == ERROR_NO_MORE_ITEMS) return;
    RecordRegCall(*this, u"RegEnumKeyExA()", code);
    out.push_back({name, RegKeyListEntry::kSubKey, 0});
  }
}

void RegKeyLister::ListValues(std::vector<RegKeyListEntry>& out) {
  if (Failed()) return;
  char name[kNameRoom + 1];
  for (DWORD i = 0;; ++i) {
    DWORD size = kNameRoom;
    DWORD type = 0;
    LONG code = RegEnumValueA(m_key.Get(), i, name, &size, nullptr, &type, nullptr, nullptr);
    if (code == ERROR_NO_MORE_ITEMS) return;
    RecordRegCall(*this, u"RegEnumValueA()", code);
    out.push_back({name, RegKeyListEntry::kValue, type});
  }
}

void DeleteRegKey(RegKey& key, bool recursive) {
  if (key.Failed()) return;
  try {
    std::vector<RegKeyListEntry> subKeys;
    // The lister opens the key itself, so a missing key throws from RegOpenKeyExA at this point.
    RegKeyLister lister(key.Root(), key.SubKey().c_str(), subKeys, RegKeyLister::kSubKeys);
    if (recursive || subKeys.empty()) {
      for (const RegKeyListEntry& entry : subKeys) {
        // Each child is named relative to the lister's open handle, and the recursion opens it
        // through that handle.
        RegKey child(lister.Handle(), entry.name.c_str());
        DeleteRegKey(child, true);
      }
      // Runs only after every child is gone, so the key has no sub-keys left when it is deleted.
      RecordRegCall(key, u"RegDeleteKeyA()", RegDeleteKeyA(key.Root(), key.SubKey().c_str()));
      return;
    }
    // The key keeps its sub-keys and loses its values.
    std::vector<RegKeyListEntry> values;
    RegKeyLister valueLister(key.Root(), key.SubKey().c_str(), values, RegKeyLister::kValues);
    for (const RegKeyListEntry& value : values) {
      // A writable handle is opened for each value, because the lister's handle holds only
      // KEY_QUERY_VALUE.
      OpenRegKey writable(valueLister.Handle(), KEY_SET_VALUE);
      RecordRegCall(writable, u"RegDeleteValueA()", RegDeleteValueA(writable.Handle(), value.name.c_str()));
    }
  } catch (const RegException& e) {
    // Keeps the key's call name and takes the exception's code, then rethrows the same exception.
    key.SetState(key.CallName(), e.GetCode());
    throw;
  }
}

}  // namespace RUDuv
