// Privileges of the process token, counted per holder.
#include "zizer/privilege.h"

#include <cstring>
#include <vector>

#include "VoRarEzu/assertion.h"
#include "win/advapi.h"
#include "win/errors.h"
#include "win/kernel.h"

TokenHandle::~TokenHandle() {
  if (!m_owns) return;
  // The last error is kept across CloseHandle, so a failure being reported by the caller is not
  // overwritten.
  LastErrorKeeper keep;
  if (CloseHandle(m_handle)) m_handle = nullptr;
}

// Each privilege is named here; its LUID is looked up only in ReadState.
Privilege Privilege::Security("SeSecurityPrivilege");
Privilege Privilege::Backup("SeBackupPrivilege");
Privilege Privilege::Restore("SeRestorePrivilege");
Privilege Privilege::TakeOwnership("SeTakeOwnershipPrivilege");
Privilege Privilege::Tcb("SeTcbPrivilege");

CriticalSection& Privilege::Lock() {
  // Allocated once and never deleted, so the lock stays usable while other statics are destroyed.
  static CriticalSection* const lock = new CriticalSection;
  return *lock;
}

int Privilege::Unavailable(DWORD error) {
  // Callers store the returned kNotAvailable in m_state, so this error is replayed by every later
  // Acquire.
  m_error = error;
  return kNotAvailable;
}

int Privilege::ReadState(HANDLE token) {
  if (!LookupPrivilegeValueA(nullptr, m_name, &m_luid)) return Unavailable(GetLastError());
  DWORD size = 0;
  if (!GetTokenInformation(token, TokenPrivileges, nullptr, 0, &size) && GetLastError() != ERROR_INSUFFICIENT_BUFFER)
    return Unavailable(GetLastError());
  if (size == 0) return Unavailable(ERROR_INSUFFICIENT_BUFFER);
  // DWORD elements keep the list aligned.
  std::vector<DWORD> buffer((2 * size + sizeof(DWORD) - 1) / sizeof(DWORD));
  if (!GetTokenInformation(token, TokenPrivileges, buffer.data(), 2 * size, &size)) return Unavailable(GetLastError());
  const auto* list = reinterpret_cast<const TOKEN_PRIVILEGES*>(buffer.data());
  for (DWORD i = 0; i < list->PrivilegeCount; ++i) {
    LUID_AND_ATTRIBUTES entry;
    // Entries are copied from byte offsets rather than indexed as Privileges[i], which is declared
    // with one element.
    std::memcpy(&entry, reinterpret_cast<const BYTE*>(list->Privileges) + i * sizeof entry, sizeof entry);
    if (std::memcmp(&entry.Luid, &m_luid, sizeof m_luid) != 0) continue;
    // A removed privilege is one the token no longer holds.
    if (entry.Attributes & SE_PRIVILEGE_REMOVED) return Unavailable(ERROR_PRIVILEGE_NOT_HELD);
    return (entry.Attributes & SE_PRIVILEGE_ENABLED) ? kEnabled : kDisabled;
  }
  // A privilege not in the token's list is treated as not held.
  return Unavailable(ERROR_PRIVILEGE_NOT_HELD);
}

bool Privilege::Adjust(HANDLE token, DWORD attributes) {
  TOKEN_PRIVILEGES change;
  change.PrivilegeCount = 1;
  change.Privileges[0].Luid = m_luid;
  change.Privileges[0].Attributes = attributes;
  // Only this one privilege is changed, and its previous state is not asked for.
  return AdjustTokenPrivileges(token, FALSE, &change, 0, nullptr, nullptr) != FALSE;
}

int Privilege::QueryState() {
  CriticalSectionLock lock(Lock());
  // Once examined, the state is answered from the cache under the lock without opening the token.
  if (m_state != kNotExamined) return m_state;
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
    m_state = Unavailable(GetLastError());
    return m_state;
  }
  TokenHandle holder(token);
  m_state = ReadState(token);
  return m_state;
}

bool Privilege::Acquire() {
  CriticalSectionLock lock(Lock());
  if (m_state == kEnabled) {
    // Already enabled: another holder is only counted, with no token call.
    ++m_count;
    return true;
  }
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return false;
  TokenHandle holder(token);
  if (m_state == kNotExamined) m_state = ReadState(token);
  // An unavailable privilege fails with the error recorded when it was first examined.
  if (m_state == kNotAvailable) {
    SetLastError(m_error);
    return false;
  }
  if (!Adjust(token, SE_PRIVILEGE_ENABLED)) return false;
  m_state = kEnabled;
  // The state was not enabled, so there were no holders and this one is the first.
  m_count = 1;
  return true;
}

void Privilege::Release() {
  CriticalSectionLock lock(Lock());
  if (!m_count) AssertionFailed("!!m_count", "zizer\\WinSecurity", 406);
  // Only the last holder's release disables the privilege in the token.
  if (--m_count != 0) return;
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return;
  TokenHandle holder(token);
  if (Adjust(token, 0)) m_state = kDisabled;
}

PrivilegeEnabler::~PrivilegeEnabler() {
  // Only an enabler whose Acquire succeeded releases, and the last error survives the release.
  if (!m_enabled) return;
  LastErrorKeeper keep;
  m_privilege->Release();
}

bool PrivilegeEnabler::Enable() {
  // Acquire is tried at most once per enabler; a repeated Enable replays the result and, on
  // failure, the saved error.
  if (m_tried) {
    if (!m_enabled) SetLastError(m_error);
    return m_enabled;
  }
  m_tried = true;
  m_enabled = m_privilege->Acquire();
  if (!m_enabled) m_error = GetLastError();
  return m_enabled;
}
