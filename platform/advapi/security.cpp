// SIDs, SetEntriesInAclA and security descriptors.
#include <cstring>

#include "win/win.h"
#include "winplat/faults.h"
#include "winplat/modules.h"
#include "winplat/security.h"

namespace {

const size_t kSidHeader = 8;

BOOL Fail(DWORD code) {
  SetLastError(code);
  return FALSE;
}

SECURITY_DESCRIPTOR* Descriptor(PSECURITY_DESCRIPTOR descriptor) {
  auto* sd = static_cast<SECURITY_DESCRIPTOR*>(descriptor);
  if (sd == nullptr || sd->Revision != SECURITY_DESCRIPTOR_REVISION) return nullptr;
  return sd;
}

// UTF-8 of a trustee name given in the ANSI code page.
std::string TrusteeName(LPCSTR name) {
  int wide = MultiByteToWideChar(CP_ACP, 0, name, -1, nullptr, 0);
  if (wide <= 0) return name;
  WString text(static_cast<size_t>(wide), u'\0');
  MultiByteToWideChar(CP_ACP, 0, name, -1, text.data(), wide);
  int bytes = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(bytes > 0 ? bytes : 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), bytes, nullptr, nullptr);
  out.resize(std::strlen(out.c_str()));
  return out;
}

// "Advapi32.dll" entry points reached only by name.
BOOL WINAPI SetSecurityDescriptorControl(PSECURITY_DESCRIPTOR descriptor, SECURITY_DESCRIPTOR_CONTROL bitsOfInterest,
                                         SECURITY_DESCRIPTOR_CONTROL bitsToSet) {
  SECURITY_DESCRIPTOR* sd = Descriptor(descriptor);
  if (!sd) return Fail(ERROR_INVALID_SECURITY_DESCR);
  const WORD settable = SE_DACL_AUTO_INHERIT_REQ | SE_SACL_AUTO_INHERIT_REQ | SE_DACL_AUTO_INHERITED |
                        SE_SACL_AUTO_INHERITED | SE_DACL_PROTECTED | SE_SACL_PROTECTED;
  if ((bitsOfInterest | bitsToSet) & ~settable) return Fail(ERROR_INVALID_PARAMETER);
  sd->Control = static_cast<WORD>((sd->Control & ~bitsOfInterest) | (bitsToSet & bitsOfInterest));
  return TRUE;
}

BOOL WINAPI GetSecurityDescriptorControl(PSECURITY_DESCRIPTOR descriptor, PSECURITY_DESCRIPTOR_CONTROL control,
                                         LPDWORD revision) {
  SECURITY_DESCRIPTOR* sd = Descriptor(descriptor);
  if (!sd) return Fail(ERROR_INVALID_SECURITY_DESCR);
  if (!control || !revision) return Fail(ERROR_INVALID_PARAMETER);
  *control = sd->Control;
  *revision = sd->Revision;
  return TRUE;
}

}  // namespace

namespace winplat {

void RegisterAdvapiSecurityModule() {
  RegisterModule("advapi32.dll", {{"SetSecurityDescriptorControl", Export(&SetSecurityDescriptorControl)},
                                  {"GetSecurityDescriptorControl", Export(&GetSecurityDescriptorControl)},
                                  {"AllocateAndInitializeSid", Export(&AllocateAndInitializeSid)},
                                  {"FreeSid", Export(&FreeSid)},
                                  {"OpenProcessToken", Export(&OpenProcessToken)},
                                  {"GetTokenInformation", Export(&GetTokenInformation)},
                                  {"IsValidSid", Export(&IsValidSid)},
                                  {"EqualSid", Export(&EqualSid)}});
}

}  // namespace winplat

DWORD WINAPI GetSidLengthRequired(UCHAR subAuthorityCount) {
  return static_cast<DWORD>(kSidHeader + 4u * subAuthorityCount);
}

BOOL WINAPI InitializeSid(PSID sid, PSID_IDENTIFIER_AUTHORITY authority, BYTE subAuthorityCount) {
  if (!sid || !authority || subAuthorityCount > SID_MAX_SUB_AUTHORITIES) return Fail(ERROR_INVALID_PARAMETER);
  BYTE* p = static_cast<BYTE*>(sid);
  p[0] = SID_REVISION;
  p[1] = subAuthorityCount;
  std::memcpy(p + 2, authority->Value, sizeof authority->Value);
  return TRUE;
}

PDWORD WINAPI GetSidSubAuthority(PSID sid, DWORD index) {
  return reinterpret_cast<PDWORD>(static_cast<BYTE*>(sid) + kSidHeader + 4u * index);
}

UCHAR* WINAPI GetSidSubAuthorityCount(PSID sid) { return static_cast<UCHAR*>(sid) + 1; }

PSID_IDENTIFIER_AUTHORITY WINAPI GetSidIdentifierAuthority(PSID sid) {
  return reinterpret_cast<PSID_IDENTIFIER_AUTHORITY>(static_cast<BYTE*>(sid) + 2);
}

BOOL WINAPI AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY authority, BYTE subAuthorityCount, DWORD sub0,
                                     DWORD sub1, DWORD sub2, DWORD sub3, DWORD sub4, DWORD sub5, DWORD sub6, DWORD sub7,
                                     PSID* sid) {
  if (auto code = winplat::Faults().Check("AllocateAndInitializeSid")) return Fail(*code);
  if (!authority || !sid || subAuthorityCount > 8) return Fail(ERROR_INVALID_PARAMETER);
  HLOCAL block = LocalAlloc(LPTR, GetSidLengthRequired(subAuthorityCount));
  if (!block) return FALSE;
  InitializeSid(block, authority, subAuthorityCount);
  const DWORD subs[8] = {sub0, sub1, sub2, sub3, sub4, sub5, sub6, sub7};
  for (BYTE i = 0; i < subAuthorityCount; ++i) *GetSidSubAuthority(block, i) = subs[i];
  *sid = block;
  return TRUE;
}

PVOID WINAPI FreeSid(PSID sid) { return LocalFree(static_cast<HLOCAL>(sid)); }

BOOL WINAPI IsValidSid(PSID sid) { return winplat::ValidSidLength(sid) != 0; }

DWORD WINAPI GetLengthSid(PSID sid) { return static_cast<DWORD>(winplat::ValidSidLength(sid)); }

BOOL WINAPI CopySid(DWORD length, PSID destination, PSID source) {
  size_t size = winplat::ValidSidLength(source);
  if (size == 0) return Fail(ERROR_INVALID_SID);
  if (length < size || destination == nullptr) return Fail(ERROR_INSUFFICIENT_BUFFER);
  std::memmove(destination, source, size);
  return TRUE;
}

BOOL WINAPI EqualSid(PSID a, PSID b) {
  size_t size = winplat::ValidSidLength(a);
  if (size == 0 || winplat::ValidSidLength(b) == 0) return Fail(ERROR_INVALID_SID);
  SetLastError(ERROR_SUCCESS);
  return winplat::ValidSidLength(b) == size && std::memcmp(a, b, size) == 0;
}

DWORD WINAPI SetEntriesInAclA(ULONG count, PEXPLICIT_ACCESS_A entries, PACL oldAcl, PACL* newAcl) {
  if (auto code = winplat::Faults().Check("SetEntriesInAclA")) return *code;
  if (newAcl == nullptr || oldAcl != nullptr || (count && entries == nullptr)) return ERROR_INVALID_PARAMETER;
  std::vector<winplat::Ace> aces;
  for (ULONG i = 0; i < count; ++i) {
    const EXPLICIT_ACCESS_A& entry = entries[i];
    winplat::Ace ace;
    switch (entry.grfAccessMode) {
      case GRANT_ACCESS:
      case SET_ACCESS:
        ace.type = ACCESS_ALLOWED_ACE_TYPE;
        break;
      case DENY_ACCESS:
        ace.type = ACCESS_DENIED_ACE_TYPE;
        break;
      default:
        return ERROR_INVALID_PARAMETER;
    }
    if (entry.Trustee.pMultipleTrustee || entry.Trustee.ptstrName == nullptr) return ERROR_INVALID_PARAMETER;
    if (entry.Trustee.TrusteeForm == TRUSTEE_IS_SID) {
      size_t size = winplat::ValidSidLength(entry.Trustee.ptstrName);
      if (size == 0) return ERROR_INVALID_SID;
      const BYTE* sid = reinterpret_cast<const BYTE*>(entry.Trustee.ptstrName);
      ace.sid.assign(sid, sid + size);
    } else if (entry.Trustee.TrusteeForm == TRUSTEE_IS_NAME) {
      auto account = winplat::FindAccountByName(TrusteeName(entry.Trustee.ptstrName));
      if (!account) return ERROR_NONE_MAPPED;
      ace.sid = account->sid;
    } else {
      return ERROR_INVALID_PARAMETER;
    }
    ace.flags = static_cast<BYTE>(entry.grfInheritance & (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE |
                                                          NO_PROPAGATE_INHERIT_ACE | INHERIT_ONLY_ACE));
    ace.mask = entry.grfAccessPermissions;
    aces.push_back(std::move(ace));
  }
  std::vector<BYTE> bytes = winplat::BuildAcl(aces);
  HLOCAL block = LocalAlloc(LMEM_FIXED, bytes.size());
  if (block == nullptr) return GetLastError();
  std::memcpy(block, bytes.data(), bytes.size());
  *newAcl = reinterpret_cast<PACL>(block);
  return ERROR_SUCCESS;
}

BOOL WINAPI InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR descriptor, DWORD revision) {
  if (descriptor == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  if (revision != SECURITY_DESCRIPTOR_REVISION) return Fail(ERROR_UNKNOWN_REVISION);
  auto* sd = static_cast<SECURITY_DESCRIPTOR*>(descriptor);
  std::memset(sd, 0, sizeof *sd);
  sd->Revision = SECURITY_DESCRIPTOR_REVISION;
  return TRUE;
}

BOOL WINAPI SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR descriptor, BOOL present, PACL dacl, BOOL defaulted) {
  SECURITY_DESCRIPTOR* sd = Descriptor(descriptor);
  if (!sd) return Fail(ERROR_INVALID_SECURITY_DESCR);
  WORD control = sd->Control & ~static_cast<WORD>(SE_DACL_PRESENT | SE_DACL_DEFAULTED);
  if (present) {
    control |= SE_DACL_PRESENT;
    if (defaulted) control |= SE_DACL_DEFAULTED;
  }
  sd->Control = control;
  sd->Dacl = present ? dacl : nullptr;
  return TRUE;
}

BOOL WINAPI GetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR descriptor, LPBOOL present, PACL* dacl, LPBOOL defaulted) {
  SECURITY_DESCRIPTOR* sd = Descriptor(descriptor);
  if (!sd) return Fail(ERROR_INVALID_SECURITY_DESCR);
  if (!present || !dacl) return Fail(ERROR_INVALID_PARAMETER);
  *present = (sd->Control & SE_DACL_PRESENT) ? TRUE : FALSE;
  *dacl = *present ? sd->Dacl : nullptr;
  if (defaulted) *defaulted = (sd->Control & SE_DACL_DEFAULTED) ? TRUE : FALSE;
  return TRUE;
}

BOOL WINAPI SetSecurityDescriptorSacl(PSECURITY_DESCRIPTOR descriptor, BOOL present, PACL sacl, BOOL defaulted) {
  SECURITY_DESCRIPTOR* sd = Descriptor(descriptor);
  if (!sd) return Fail(ERROR_INVALID_SECURITY_DESCR);
  WORD control = sd->Control & ~static_cast<WORD>(SE_SACL_PRESENT | SE_SACL_DEFAULTED);
  if (present) {
    control |= SE_SACL_PRESENT;
    if (defaulted) control |= SE_SACL_DEFAULTED;
  }
  sd->Control = control;
  sd->Sacl = present ? sacl : nullptr;
  return TRUE;
}

BOOL WINAPI GetSecurityDescriptorSacl(PSECURITY_DESCRIPTOR descriptor, LPBOOL present, PACL* sacl, LPBOOL defaulted) {
  SECURITY_DESCRIPTOR* sd = Descriptor(descriptor);
  if (!sd) return Fail(ERROR_INVALID_SECURITY_DESCR);
  if (!present || !sacl) return Fail(ERROR_INVALID_PARAMETER);
  *present = (sd->Control & SE_SACL_PRESENT) ? TRUE : FALSE;
  *sacl = *present ? sd->Sacl : nullptr;
  if (defaulted) *defaulted = (sd->Control & SE_SACL_DEFAULTED) ? TRUE : FALSE;
  return TRUE;
}
