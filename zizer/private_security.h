// Security attributes for files that hold secrets: full access for the listed
// trustees and no one else, the access list protected from inheritance.
#pragma once

#include <span>

#include "win/types.h"
#include "zizer/win_security.h"

// Who may open a private file.
enum class FileTrustee { kSystem, kAdministrators, kCurrentUser };

// The two lists in use: owner-only key files (SYSTEM and the Administrators) and the
// configuration store's files (the user who saves them).
inline constexpr FileTrustee kSystemAndAdministrators[] = {FileTrustee::kSystem, FileTrustee::kAdministrators};
inline constexpr FileTrustee kCurrentUserOnly[] = {FileTrustee::kCurrentUser};

class PrivateSecurity {
 public:
  // GENERIC_ALL for each trustee, in list order, without inheritance. Throws
  // WException naming the failed call (the token's for the current user, then the
  // security steps').
  explicit PrivateSecurity(std::span<const FileTrustee> trustees);
  PrivateSecurity(const PrivateSecurity&) = delete;
  PrivateSecurity& operator=(const PrivateSecurity&) = delete;

  LPSECURITY_ATTRIBUTES Attributes() { return &m_attributes; }

 private:
  LocalSystemSid m_system;
  AdministratorsSid m_administrators;
  Sid m_user;
  Acl m_acl;
  SecurityDescriptor m_descriptor;
  SecurityAttributes m_attributes;
};
