// Security attributes that give full access to the current user only, with the access
// list protected from inheritance: for files that hold private keys.
#pragma once

#include "VoRarEzu/containers/datavect.h"
#include "win/win.h"
#include "zizer/win_security.h"

class CurrentUserOnlySecurity {
 public:
  // Throws WException naming the failed call (OpenProcessToken(), GetTokenInformation()
  // or a security step).
  CurrentUserOnlySecurity();
  CurrentUserOnlySecurity(const CurrentUserOnlySecurity&) = delete;
  CurrentUserOnlySecurity& operator=(const CurrentUserOnlySecurity&) = delete;

  LPSECURITY_ATTRIBUTES Attributes() { return &m_attributes; }

 private:
  Sid m_user;
  Acl m_acl;
  SecurityDescriptor m_descriptor;
  SecurityAttributes m_attributes;
};

// Creates `fileName` for writing (replacing any file there), accessible to the current
// user only. -> the handle, or INVALID_HANDLE_VALUE: with `securityError` set to
// `errorPrefix` and the exception's text when the security could not be built, else with
// CreateFileA's last error.
HANDLE CreateCurrentUserOnlyFile(const char* fileName, const WCHAR* errorPrefix, WString& securityError);
