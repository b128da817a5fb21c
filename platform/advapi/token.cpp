// The process token: the current user, groups and privileges from the profile.
#include <cstring>

#include "win/win.h"
#include "winplat/faults.h"
#include "winplat/handles.h"
#include "winplat/security.h"

namespace {

struct TokenObject : winplat::KernelObject {
  DWORD granted = 0;
};

BOOL Fail(DWORD code) {
  SetLastError(code);
  return FALSE;
}

std::shared_ptr<TokenObject> Token(HANDLE handle) { return winplat::KernelHandleAs<TokenObject>(handle); }

// TOKEN_GROUPS: the count, the records, then the SIDs they point to.
BOOL PutGroups(const std::vector<winplat::TokenGroup>& groups, LPVOID info, DWORD length, PDWORD returnLength) {
  const size_t records = offsetof(TOKEN_GROUPS, Groups) + groups.size() * sizeof(SID_AND_ATTRIBUTES);
  size_t needed = records;
  for (const auto& group : groups) needed += group.sid.size();
  *returnLength = static_cast<DWORD>(needed);
  if (info == nullptr || length < needed) return Fail(ERROR_INSUFFICIENT_BUFFER);
  BYTE* base = static_cast<BYTE*>(info);
  auto* out = static_cast<TOKEN_GROUPS*>(info);
  out->GroupCount = static_cast<DWORD>(groups.size());
  BYTE* sidBytes = base + records;
  for (size_t i = 0; i < groups.size(); ++i) {
    std::memcpy(sidBytes, groups[i].sid.data(), groups[i].sid.size());
    SID_AND_ATTRIBUTES entry = {sidBytes, groups[i].attributes};
    std::memcpy(base + offsetof(TOKEN_GROUPS, Groups) + i * sizeof entry, &entry, sizeof entry);
    sidBytes += groups[i].sid.size();
  }
  return TRUE;
}

}  // namespace

BOOL WINAPI OpenProcessToken(HANDLE process, DWORD desired, HANDLE* token) {
  if (auto code = winplat::Faults().Check("OpenProcessToken")) return Fail(*code);
  if (process != GetCurrentProcess()) return Fail(ERROR_INVALID_HANDLE);
  if (token == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  auto object = std::make_shared<TokenObject>();
  object->granted = desired;
  *token = winplat::AddKernelHandle(object);
  return TRUE;
}

BOOL WINAPI GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS infoClass, LPVOID info, DWORD length,
                                PDWORD returnLength) {
  auto object = Token(token);
  if (!object) return Fail(ERROR_INVALID_HANDLE);
  if (!(object->granted & TOKEN_QUERY)) return Fail(ERROR_ACCESS_DENIED);
  if ((infoClass != TokenPrivileges && infoClass != TokenUser && infoClass != TokenGroups) || returnLength == nullptr)
    return Fail(ERROR_INVALID_PARAMETER);
  if (auto code = winplat::Faults().Check("GetTokenInformation")) return Fail(*code);
  std::lock_guard<std::mutex> guard(winplat::TokenLock());
  if (infoClass == TokenGroups) return PutGroups(winplat::ProcessToken().groups, info, length, returnLength);
  if (infoClass == TokenUser) {
    const auto& sid = winplat::ProcessToken().user;
    // Never a structure that points at no SID: the profile always names an account.
    if (sid.empty()) return Fail(ERROR_INVALID_SID);
    const DWORD needed = static_cast<DWORD>(sizeof(TOKEN_USER) + sid.size());
    *returnLength = needed;
    if (info == nullptr || length < needed) return Fail(ERROR_INSUFFICIENT_BUFFER);
    auto* out = static_cast<TOKEN_USER*>(info);
    BYTE* sidBytes = static_cast<BYTE*>(info) + sizeof(TOKEN_USER);
    std::memcpy(sidBytes, sid.data(), sid.size());
    out->User.Sid = sidBytes;
    out->User.Attributes = 0;
    return TRUE;
  }
  const auto& privileges = winplat::ProcessToken().privileges;
  DWORD needed =
      static_cast<DWORD>(offsetof(TOKEN_PRIVILEGES, Privileges) + privileges.size() * sizeof(LUID_AND_ATTRIBUTES));
  *returnLength = needed;
  if (info == nullptr || length < needed) return Fail(ERROR_INSUFFICIENT_BUFFER);
  auto* out = static_cast<TOKEN_PRIVILEGES*>(info);
  out->PrivilegeCount = static_cast<DWORD>(privileges.size());
  for (size_t i = 0; i < privileges.size(); ++i) {
    LUID_AND_ATTRIBUTES entry = {{privileges[i].luid, 0}, privileges[i].attributes};
    std::memcpy(reinterpret_cast<BYTE*>(out->Privileges) + i * sizeof entry, &entry, sizeof entry);
  }
  return TRUE;
}

BOOL WINAPI AdjustTokenPrivileges(HANDLE token, BOOL disableAll, PTOKEN_PRIVILEGES newState, DWORD length,
                                  PTOKEN_PRIVILEGES previousState, PDWORD returnLength) {
  (void)length;
  (void)previousState;
  (void)returnLength;
  auto object = Token(token);
  if (!object) return Fail(ERROR_INVALID_HANDLE);
  if (!(object->granted & TOKEN_ADJUST_PRIVILEGES)) return Fail(ERROR_ACCESS_DENIED);
  if (!disableAll && newState == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::mutex> guard(winplat::TokenLock());
  auto& privileges = winplat::ProcessToken().privileges;
  const DWORD kChangeable = SE_PRIVILEGE_ENABLED;
  if (disableAll) {
    for (auto& p : privileges) p.attributes &= ~kChangeable;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  }
  bool allAssigned = true;
  for (DWORD i = 0; i < newState->PrivilegeCount; ++i) {
    LUID_AND_ATTRIBUTES entry;
    std::memcpy(&entry, reinterpret_cast<const BYTE*>(newState->Privileges) + i * sizeof entry, sizeof entry);
    bool found = false;
    for (auto it = privileges.begin(); it != privileges.end(); ++it) {
      if (entry.Luid.HighPart != 0 || it->luid != entry.Luid.LowPart) continue;
      found = true;
      if (entry.Attributes & SE_PRIVILEGE_REMOVED) {
        privileges.erase(it);
      } else {
        it->attributes = (it->attributes & ~kChangeable) | (entry.Attributes & kChangeable);
      }
      break;
    }
    if (!found) allAssigned = false;
  }
  SetLastError(allAssigned ? ERROR_SUCCESS : ERROR_NOT_ALL_ASSIGNED);
  return TRUE;
}

BOOL WINAPI LookupPrivilegeValueA(LPCSTR systemName, LPCSTR name, PLUID luid) {
  (void)systemName;
  if (name == nullptr || luid == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  DWORD value = winplat::PrivilegeLuid(name);
  if (value == 0) return Fail(ERROR_NO_SUCH_PRIVILEGE);
  luid->LowPart = value;
  luid->HighPart = 0;
  return TRUE;
}
