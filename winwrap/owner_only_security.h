// Security attributes for files that hold private keys: access for SYSTEM and the
// Administrators only.
#pragma once

#include "win/win.h"

namespace RUDuv {

class OwnerOnlySecurity {
 public:
  // Throws FileException ("SetEntriesInAcl()", "InitializeSecurityDescriptor()" or
  // "SetSecurityDescriptorDacl()") when the descriptor cannot be built.
  OwnerOnlySecurity();
  OwnerOnlySecurity(const OwnerOnlySecurity&) = delete;
  OwnerOnlySecurity& operator=(const OwnerOnlySecurity&) = delete;
  ~OwnerOnlySecurity();

  LPSECURITY_ATTRIBUTES Attributes() { return &m_attributes; }

 private:
  PACL m_acl = nullptr;
  SECURITY_DESCRIPTOR m_descriptor;
  SECURITY_ATTRIBUTES m_attributes;
};

}  // namespace RUDuv
