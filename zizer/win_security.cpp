// SIDs, trustees, explicit access, ACLs, descriptors and security attributes.
#include "zizer/win_security.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "VoRarEzu/exceptions.h"
#include "VoRarEzu/scoped_handle.h"
#include "win/advapi.h"
#include "win/errors.h"
#include "win/kernel.h"
#include "win/user_text.h"
#include "zizer/dll_loader.h"
#include "zizer/os_version.h"

namespace {

const DWORD kMaxSetCount = 8;

// "<what>" followed by the text of the Windows error `code`.
[[noreturn]] void Throw(const std::u16string& what, DWORD code) {
  throw WException(Utf16Text(what + SystemError(code).WideText().Str()));
}

const BYTE* AuthorityOf(PSID sid) { return GetSidIdentifierAuthority(sid)->Value; }

SID_IDENTIFIER_AUTHORITY NtAuthority() {
  SID_IDENTIFIER_AUTHORITY authority = SECURITY_NT_AUTHORITY;
  return authority;
}

}  // namespace

void Sid::Set(SID_IDENTIFIER_AUTHORITY authority, DWORD count, DWORD sub0, DWORD sub1, DWORD sub2, DWORD sub3,
              DWORD sub4, DWORD sub5, DWORD sub6, DWORD sub7) {
  if (count == 0 || count > kMaxSetCount) {
    std::string digits = std::to_string(count);
    throw WException(
        Utf16Text(u"Sid::Set() - invalid subauthority count (" + std::u16string(digits.begin(), digits.end()) + u")"));
  }
  const DWORD subs[kMaxSetCount] = {sub0, sub1, sub2, sub3, sub4, sub5, sub6, sub7};
  m_bytes.Resize(GetSidLengthRequired(static_cast<UCHAR>(count)));
  InitializeSid(m_bytes.Begin(), &authority, static_cast<BYTE>(count));
  for (DWORD i = 0; i < count; ++i) *GetSidSubAuthority(m_bytes.Begin(), i) = subs[i];
}

void Sid::Copy(PSID sid) {
  if (sid == nullptr) {
    m_bytes.Resize(0);
    return;
  }
  DWORD length = GetLengthSid(sid);
  m_bytes.Resize(length);
  if (!CopySid(length, length ? m_bytes.Begin() : nullptr, sid)) {
    DWORD code = GetLastError();
    m_bytes.Resize(0);
    Throw(u"CopySid() failed: ", code);
  }
}

LocalSystemSid::LocalSystemSid() { Set(NtAuthority(), 1, 18); }

AdministratorsSid::AdministratorsSid() { Set(NtAuthority(), 2, 32, 544); }

CurrentUserSid::CurrentUserSid() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
    Throw(u"OpenProcessToken() failed: ", GetLastError());
  const ScopedKernelHandle closeToken(token);
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  datavect<BYTE> buffer;
  DWORD code = ERROR_SUCCESS;
  if (size == 0)
    code = GetLastError();
  else if (buffer.Resize(size) != 0)
    code = ERROR_NOT_ENOUGH_MEMORY;
  else if (!GetTokenInformation(token, TokenUser, buffer.Begin(), size, &size))
    code = GetLastError();
  if (code != ERROR_SUCCESS || size == 0)
    Throw(u"GetTokenInformation() failed: ", code ? code : ERROR_INVALID_PARAMETER);
  // The SID must lie whole within what the call wrote: its second byte, which counts its
  // parts, then the length that count gives.
  const uintptr_t begin = reinterpret_cast<uintptr_t>(buffer.Begin());
  const uintptr_t end = begin + std::min<size_t>(size, buffer.Size());
  PSID sid = size >= sizeof(TOKEN_USER) ? reinterpret_cast<TOKEN_USER*>(buffer.Begin())->User.Sid : nullptr;
  const uintptr_t at = reinterpret_cast<uintptr_t>(sid);
  if (sid == nullptr || at < begin || at > end || end - at < 2 ||
      end - at < GetSidLengthRequired(static_cast<const BYTE*>(sid)[1]) || !IsValidSid(sid))
    Throw(u"GetTokenInformation() failed: ", ERROR_INVALID_SID);
  Copy(sid);
}

WString SidToText(PSID sid) {
  if (!IsValidSid(sid)) return u"<invalid>";
  DWORD count = *GetSidSubAuthorityCount(sid);
  std::u16string text(count * 12 + 28, u'\0');
  WCHAR* out = text.data();
  out += wsprintfW(out, u"S-%lu-", 1u);
  const BYTE* a = AuthorityOf(sid);
  if (a[0] != 0 || a[1] != 0) {
    out += wsprintfW(out, u"0x%02hx%02hx%02hx%02hx%02hx%02hx", a[0], a[1], a[2], a[3], a[4], a[5]);
  } else {
    DWORD value = (DWORD(a[2]) << 24) | (DWORD(a[3]) << 16) | (DWORD(a[4]) << 8) | DWORD(a[5]);
    out += wsprintfW(out, u"%lu", value);
  }
  for (DWORD i = 0; i < count; ++i) out += wsprintfW(out, u"-%lu", *GetSidSubAuthority(sid, i));
  text.resize(static_cast<size_t>(out - text.data()));
  return text;
}

int CompareSids(PSID a, PSID b) {
  if (a == nullptr || b == nullptr) return (b == nullptr ? 1 : 0) - (a == nullptr ? 1 : 0);
  bool validA = IsValidSid(a), validB = IsValidSid(b);
  if (!validA || !validB) return (validB ? 0 : 1) - (validA ? 0 : 1);
  const BYTE* authorityA = AuthorityOf(a);
  const BYTE* authorityB = AuthorityOf(b);
  for (int i = 0; i < 6; ++i)
    if (authorityA[i] != authorityB[i]) return int(authorityA[i]) - int(authorityB[i]);
  DWORD countA = *GetSidSubAuthorityCount(a), countB = *GetSidSubAuthorityCount(b);
  for (DWORD i = 0; i < countA && i < countB; ++i) {
    DWORD subA = *GetSidSubAuthority(a, i), subB = *GetSidSubAuthority(b, i);
    if (subA != subB) return subA < subB ? -1 : 1;
  }
  if (countA != countB) return countA < countB ? -1 : 1;
  return 0;
}

void SetLastRid(PSID sid, DWORD rid) {
  if (sid == nullptr) throw WException(Utf16Text(u"SetLastRid(): the specified SID is null"));
  DWORD count = *GetSidSubAuthorityCount(sid);
  if (count == 0) throw WException(Utf16Text(u"SetLastRid(): the specified SID has no subauthorities"));
  PDWORD last = GetSidSubAuthority(sid, count - 1);
  if (last == nullptr) throw WException(Utf16Text(u"SetLastRid(): address of last RID is null"));
  *last = rid;
}

WString SidTypeName(SID_NAME_USE type) {
  switch (type) {
    case SidTypeUser:
      return u"user";
    case SidTypeGroup:
      return u"group";
    case SidTypeDomain:
      return u"domain";
    case SidTypeAlias:
      return u"alias";
    case SidTypeWellKnownGroup:
      return u"well-known group";
    case SidTypeDeletedAccount:
      return u"deleted account";
    case SidTypeInvalid:
      return u"invalid";
    case SidTypeUnknown:
      return u"unknown";
    case SidTypeComputer:
      return u"computer";
  }
  return u"unrecognized";
}

TrusteeEntry::TrusteeEntry(DWORD trusteeType, PSID sid) : TRUSTEE_A() {
  pMultipleTrustee = nullptr;
  MultipleTrusteeOperation = NO_MULTIPLE_TRUSTEE;
  TrusteeForm = TRUSTEE_IS_SID;
  TrusteeType = static_cast<TRUSTEE_TYPE>(trusteeType);
  ptstrName = static_cast<LPSTR>(sid);
}

TrusteeEntry::TrusteeEntry(DWORD trusteeType, const char* name) : TRUSTEE_A() {
  pMultipleTrustee = nullptr;
  MultipleTrusteeOperation = NO_MULTIPLE_TRUSTEE;
  TrusteeForm = TRUSTEE_IS_NAME;
  TrusteeType = static_cast<TRUSTEE_TYPE>(trusteeType);
  ptstrName = const_cast<LPSTR>(name);
}

ExplicitAccess::ExplicitAccess(DWORD accessMode, DWORD accessPermissions, DWORD inheritance,
                               const TrusteeEntry& trustee)
    : EXPLICIT_ACCESS_A() {
  grfAccessPermissions = accessPermissions;
  grfAccessMode = static_cast<ACCESS_MODE>(accessMode);
  grfInheritance = inheritance;
  Trustee = trustee;
}

void Acl::Free() {
  if (m_acl) LocalFree(reinterpret_cast<HLOCAL>(m_acl));
  m_acl = nullptr;
}

void Acl::SetEntries(ULONG count, PEXPLICIT_ACCESS_A entries) {
  Free();
  DWORD code = SetEntriesInAclA(count, entries, nullptr, &m_acl);
  if (code != ERROR_SUCCESS) {
    m_acl = nullptr;
    Throw(u"SetEntriesInAcl() failed: ", code);
  }
}

SecurityDescriptor::~SecurityDescriptor() {
  if (m_descriptor) LocalFree(static_cast<HLOCAL>(m_descriptor));
}

void SecurityDescriptor::Init() {
  if (m_descriptor) {
    LocalFree(static_cast<HLOCAL>(m_descriptor));
    m_descriptor = nullptr;
  }
  HLOCAL block = LocalAlloc(LMEM_ZEROINIT, SECURITY_DESCRIPTOR_MIN_LENGTH);
  if (block == nullptr) Throw(u"SecurityDescriptor: LocalAlloc() failed: ", GetLastError());
  if (!InitializeSecurityDescriptor(block, SECURITY_DESCRIPTOR_REVISION)) {
    DWORD code = GetLastError();
    LocalFree(block);
    Throw(u"InitializeSecurityDescriptor() failed: ", code);
  }
  m_descriptor = block;
}

void SecurityDescriptor::SetDacl(BOOL present, PACL acl, BOOL defaulted) {
  if (!SetSecurityDescriptorDacl(m_descriptor, present, acl, defaulted))
    Throw(u"SetSecurityDescriptorDacl() failed: ", GetLastError());
}

void SecurityDescriptor::SetSacl(BOOL present, PACL acl, BOOL defaulted) {
  if (!SetSecurityDescriptorSacl(m_descriptor, present, acl, defaulted))
    Throw(u"SetSecurityDescriptorSacl() failed: ", GetLastError());
}

void SecurityDescriptor::GetDacl(BOOL* present, PACL* acl, BOOL* defaulted) const {
  if (!GetSecurityDescriptorDacl(m_descriptor, present, acl, defaulted))
    Throw(u"GetSecurityDescriptorDacl() failed: ", GetLastError());
}

void SecurityDescriptor::GetSacl(BOOL* present, PACL* acl, BOOL* defaulted) const {
  if (!GetSecurityDescriptorSacl(m_descriptor, present, acl, defaulted))
    Throw(u"GetSecurityDescriptorSacl() failed: ", GetLastError());
}

BOOL SecurityDescriptor::SetControl(WORD bitsOfInterest, WORD bitsToSet) {
  if (!IsNt5OrLater()) return 0;
  auto set = reinterpret_cast<SetSecurityDescriptorControlProc>(
      DllLoader::GetProc(Advapi32Library().Module(), "SetSecurityDescriptorControl", false));
  if (!set(m_descriptor, bitsOfInterest, bitsToSet)) Throw(u"SetSecurityDescriptorControl() failed: ", GetLastError());
  return TRUE;
}

BOOL SecurityDescriptor::GetControl(WORD* control, DWORD* revision) const {
  if (!IsNt5OrLater()) return 0;
  auto get = reinterpret_cast<GetSecurityDescriptorControlProc>(
      DllLoader::GetProc(Advapi32Library().Module(), "GetSecurityDescriptorControl", false));
  DWORD ignored = 0;
  if (!get(m_descriptor, control, revision ? revision : &ignored))
    Throw(u"GetSecurityDescriptorControl() failed: ", GetLastError());
  return TRUE;
}

WORD SecurityDescriptor::GetControl() const {
  WORD control = 0;
  GetControl(&control, nullptr);
  return control;
}

SecurityAttributes::SecurityAttributes(PSECURITY_DESCRIPTOR descriptor, BOOL inheritHandle) : SECURITY_ATTRIBUTES() {
  nLength = sizeof(SECURITY_ATTRIBUTES);
  lpSecurityDescriptor = descriptor;
  bInheritHandle = inheritHandle;
}

bool IsNt5OrLater() {
  OsVersion* version = OsVersionCache::Instance();
  return version->IsNt() && version->Get().IsAtLeast(2, 5, 0);
}
