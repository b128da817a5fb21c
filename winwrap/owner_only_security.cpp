// OwnerOnlySecurity.
#include "winwrap/owner_only_security.h"

#include <cstring>

#include "winwrap/win_error_info.h"

namespace RUDuv {

namespace {

// S-1-5-18 and S-1-5-32-544 in the Windows layout.
struct SystemSid {
  // Fields laid out as a SID: revision, sub-authority count, six-byte identifier authority ending
  // in 5, then the sub-authorities, so its address can stand as the trustee's SID.
  BYTE revision = SID_REVISION;
  BYTE count = 1;
  BYTE authority[6] = {0, 0, 0, 0, 0, 5};
  DWORD subAuthority[1] = {SECURITY_LOCAL_SYSTEM_RID};
};
struct AdministratorsSid {
  BYTE revision = SID_REVISION;
  BYTE count = 2;
  BYTE authority[6] = {0, 0, 0, 0, 0, 5};
  DWORD subAuthority[2] = {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS};
};

// A call that failed but left code 0 is reported as ERROR_INVALID_PARAMETER, so the thrown state
// is a failure.
[[noreturn]] void Throw(const char16_t* callName, DWORD code) {
  Win32ErrorInfo state(code ? code : ERROR_INVALID_PARAMETER);
  state.SetState(Utf16Text(callName), state.GetCode());
  throw FileException(state);
}

EXPLICIT_ACCESS_A FullAccess(void* sid, TRUSTEE_TYPE type) {
  EXPLICIT_ACCESS_A entry;
  std::memset(&entry, 0, sizeof entry);
  entry.grfAccessPermissions = GENERIC_ALL;
  entry.grfAccessMode = SET_ACCESS;
  entry.grfInheritance = NO_INHERITANCE;
  entry.Trustee.MultipleTrusteeOperation = NO_MULTIPLE_TRUSTEE;
  entry.Trustee.TrusteeForm = TRUSTEE_IS_SID;
  entry.Trustee.TrusteeType = type;
  entry.Trustee.ptstrName = static_cast<LPSTR>(sid);
  return entry;
}

}  // namespace

OwnerOnlySecurity::OwnerOnlySecurity() {
  static SystemSid system;
  static AdministratorsSid administrators;
  EXPLICIT_ACCESS_A entries[2] = {FullAccess(&system, TRUSTEE_IS_WELL_KNOWN_GROUP),
                                  FullAccess(&administrators, TRUSTEE_IS_ALIAS)};
  // With no old ACL the new one holds just the two entries; the code comes back as the return
  // value, not as the last error.
  DWORD code = SetEntriesInAclA(2, entries, nullptr, &m_acl);
  if (code != ERROR_SUCCESS) Throw(u"SetEntriesInAcl()", code);
  if (!InitializeSecurityDescriptor(&m_descriptor, SECURITY_DESCRIPTOR_REVISION)) {
    DWORD error = GetLastError();
    // The destructor does not run for a constructor that throws, so the ACL is freed here first.
    LocalFree(reinterpret_cast<HLOCAL>(m_acl));
    Throw(u"InitializeSecurityDescriptor()", error);
  }
  // TRUE marks the DACL present, so only the two entries grant access; FALSE marks it as not
  // defaulted.
  if (!SetSecurityDescriptorDacl(&m_descriptor, TRUE, m_acl, FALSE)) {
    DWORD error = GetLastError();
    LocalFree(reinterpret_cast<HLOCAL>(m_acl));
    Throw(u"SetSecurityDescriptorDacl()", error);
  }
  // The attributes point into this object's descriptor, so Attributes() stays usable only while
  // the object lives.
  m_attributes = SECURITY_ATTRIBUTES{sizeof(SECURITY_ATTRIBUTES), &m_descriptor, FALSE};
}

OwnerOnlySecurity::~OwnerOnlySecurity() { LocalFree(reinterpret_cast<HLOCAL>(m_acl)); }

}  // namespace RUDuv
