// PrivateSecurity.
#include "zizer/private_security.h"
#include "win/advapi.h"
#include "win/kernel.h"

#include <vector>

// The descriptor pointer in m_attributes is set only at the end, once the access list and
// descriptor are built.
PrivateSecurity::PrivateSecurity(std::span<const FileTrustee> trustees) : m_attributes(nullptr, FALSE) {
  std::vector<ExplicitAccess> entries;
  entries.reserve(trustees.size());
  for (FileTrustee trustee : trustees) {
    // Each entry starts as SYSTEM, a well-known group, which kSystem keeps.
    TrusteeEntry entry(TRUSTEE_IS_WELL_KNOWN_GROUP, m_system.Ptr());
    if (trustee == FileTrustee::kAdministrators) {
      entry = TrusteeEntry(TRUSTEE_IS_ALIAS, m_administrators.Ptr());
    } else if (trustee == FileTrustee::kCurrentUser) {
      // The current user's SID is read only once, even if the list names the user twice.
      if (m_user.Empty()) m_user.Copy(CurrentUserSid().Ptr());
      entry = TrusteeEntry(TRUSTEE_IS_USER, m_user.Ptr());
    }
    entries.emplace_back(SET_ACCESS, GENERIC_ALL, NO_INHERITANCE, entry);
  }
  m_acl.SetEntries(static_cast<ULONG>(entries.size()), entries.data());
  m_descriptor.Init();
  m_descriptor.SetDacl(TRUE, m_acl.Ptr(), FALSE);
  // Setting SE_DACL_PROTECTED keeps entries inherited from the parent out of the access list.
  m_descriptor.SetControl(SE_DACL_PROTECTED, SE_DACL_PROTECTED);
  // The SIDs, access list and descriptor are members, so this pointer stays valid for the object's
  // lifetime.
  m_attributes.lpSecurityDescriptor = m_descriptor.Ptr();
}
