/*
 * Decides whether the process token holds an enabled, not deny-only membership in a builtin group,
 * Administrators or Power Users. The Windows calls are looked up by name through an
 * Advapi32Loader. The built SID is freed by SidHolder, the token is closed by a scoped handle, and
 * the group list lives in a GlobalAlloc buffer freed on every exit. Failures throw InstallError.
 * IsAdministrator and IsPowerUser turn any std::exception into the caller's default answer.
 */
#include "installer/account_tests.h"

#include <memory>
#include <string>

#include "VoRarEzu/bad_alloc.h"
#include "VoRarEzu/scoped_handle.h"
#include "VoRarEzu/win_error_message.h"
#include "installer/install_errors.h"
#include "win/win.h"
#include "zizer/dll_loader.h"
#include "zizer/os_version.h"

namespace {

typedef BOOL(WINAPI* AllocateAndInitializeSidProc)(PSID_IDENTIFIER_AUTHORITY, BYTE, DWORD, DWORD, DWORD, DWORD, DWORD,
                                                   DWORD, DWORD, DWORD, PSID*);
typedef BOOL(WINAPI* OpenProcessTokenProc)(HANDLE, DWORD, HANDLE*);
typedef BOOL(WINAPI* GetTokenInformationProc)(HANDLE, TOKEN_INFORMATION_CLASS, LPVOID, DWORD, PDWORD);
typedef BOOL(WINAPI* SidProc)(PSID);
typedef BOOL(WINAPI* EqualSidProc)(PSID, PSID);

// Builds "<call> failed: " plus the Windows error text and throws it as InstallError.
[[noreturn]] void Fail(const char* callName, DWORD code) {
  throw InstallError(std::string(callName) + " failed: " + FormatWindowsError(code).Str());
}

// Frees the built SID on every way out; a missing FreeSid leaves it allocated.
class SidHolder {
 public:
  explicit SidHolder(const Advapi32Loader& loader) : m_loader(loader) {}
  // Swallows any exception because this can run during unwinding from a later Fail, where a second
  // throw would end the process.
  ~SidHolder() {
    if (!m_sid) return;
    try {
      m_loader.FreeSid(m_sid);
    } catch (...) {
    }
  }
  SidHolder(const SidHolder&) = delete;
  SidHolder& operator=(const SidHolder&) = delete;
  // Handed to AllocateAndInitializeSid as its output slot; a non-null result is freed by the
  // destructor.
  PSID* Out() { return &m_sid; }
  PSID Get() const { return m_sid; }

 private:
  // A reference, so the loader must outlive the holder. In TokenHasBuiltinGroup, loader is
  // declared first and destroyed last.
  const Advapi32Loader& m_loader;
  PSID m_sid = nullptr;
};

struct GlobalMemoryTraits {
  using Handle = HGLOBAL;
  static Handle Null() { return nullptr; }
  static bool IsValid(Handle memory) { return memory != nullptr; }
  static void Close(Handle memory) { GlobalFree(memory); }
};

// The test of both groups; `checkSids` adds the checks of the built SID and of each
// group's SID that the administrators test makes.
bool TokenHasBuiltinGroup(DWORD rid, bool checkSids) {
  // Off NT the answer is always yes.
  if (!OsVersionCache::Instance()->IsNt()) return true;
  std::unique_ptr<Advapi32Loader> loader;
  AllocateAndInitializeSidProc allocateSid;
  OpenProcessTokenProc openProcessToken;
  GetTokenInformationProc getTokenInformation;
  SidProc isValidSid;
  EqualSidProc equalSid;
  try {
    loader = std::make_unique<Advapi32Loader>();
    allocateSid = reinterpret_cast<AllocateAndInitializeSidProc>(loader->GetProc("AllocateAndInitializeSid", false));
    openProcessToken = reinterpret_cast<OpenProcessTokenProc>(loader->GetProc("OpenProcessToken", false));
    getTokenInformation = reinterpret_cast<GetTokenInformationProc>(loader->GetProc("GetTokenInformation", false));
    isValidSid = reinterpret_cast<SidProc>(loader->GetProc("IsValidSid", false));
    equalSid = reinterpret_cast<EqualSidProc>(loader->GetProc("EqualSid", false));
  } catch (const DllLoader::Err& e) {
    // Loader errors are rethrown as InstallError, so callers see the same error type as for failed
    // calls.
    throw InstallError(CodePageText(e));
  }

  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  SidHolder group(*loader);
  // Two subauthorities, the builtin domain and the group's RID, make the well-known builtin group
  // SID to look for.
  if (!allocateSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, rid, 0, 0, 0, 0, 0, 0, group.Out()))
    Fail("AllocateAndInitializeSid()", GetLastError());
  // Only the administrators test (checkSids) checks the built SID and each group's SID.
  if (checkSids && group.Get() == nullptr)
    throw InstallError(std::string("AllocateAndInitializeSid() failed: NULL SID returned."));
  if (checkSids && !isValidSid(group.Get()))
    throw InstallError(std::string("AllocateAndInitializeSid() failed: Invalid SID returned."));

  HANDLE rawToken = nullptr;
  if (!openProcessToken(GetCurrentProcess(), TOKEN_QUERY, &rawToken)) Fail("OpenProcessToken()", GetLastError());
  ScopedKernelHandle token(rawToken);

  DWORD size = 0;
  // The first call has no buffer and is expected to fail with ERROR_INSUFFICIENT_BUFFER while
  // reporting the needed size. Any other failure throws.
  if (!getTokenInformation(token.Get(), TokenGroups, nullptr, 0, &size) && GetLastError() != ERROR_INSUFFICIENT_BUFFER)
    Fail("GetTokenInformation()", GetLastError());
  ScopedHandle<GlobalMemoryTraits> memory(GlobalAlloc(GMEM_ZEROINIT, size));
  // A failed allocation throws NoCrtBadAlloc rather than being passed to the second call.
  if (!memory.IsValid()) throw NoCrtBadAlloc();
  if (!getTokenInformation(token.Get(), TokenGroups, static_cast<void*>(memory.Get()), size, &size))
    Fail("GetTokenInformation()", GetLastError());

  const auto* groups = static_cast<const TOKEN_GROUPS*>(static_cast<void*>(memory.Get()));
  for (DWORD i = 0; i < groups->GroupCount; ++i) {
    const SID_AND_ATTRIBUTES& entry = groups->Groups[i];
    // A disabled group, or one held only for deny, does not grant membership.
    if (!(entry.Attributes & SE_GROUP_ENABLED) || (entry.Attributes & SE_GROUP_USE_FOR_DENY_ONLY)) continue;
    if (checkSids && (entry.Sid == nullptr || !isValidSid(entry.Sid))) continue;
    // The first matching enabled group answers yes; the loop ends false when none matches.
    if (equalSid(entry.Sid, group.Get())) return true;
  }
  return false;
}

}  // namespace

// The administrators test also checks the SIDs; the power users test does not.
bool TokenHasAdministratorsGroup() { return TokenHasBuiltinGroup(DOMAIN_ALIAS_RID_ADMINS, true); }

bool TokenHasPowerUsersGroup() { return TokenHasBuiltinGroup(DOMAIN_ALIAS_RID_POWER_USERS, false); }

// Any std::exception from the test yields defaultAnswer instead of propagating.
bool IsAdministrator(bool defaultAnswer) {
  try {
    return TokenHasAdministratorsGroup();
  } catch (const std::exception&) {
    return defaultAnswer;
  }
}

bool IsPowerUser(bool defaultAnswer) {
  try {
    return TokenHasPowerUsersGroup();
  } catch (const std::exception&) {
    return defaultAnswer;
  }
}
