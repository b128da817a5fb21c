// SidOfAccount and AccountNameOfSid.
#include "zizer/account_sid.h"
#include "win/advapi.h"
#include "win/errors.h"
#include "win/kernel.h"

#include <vector>

namespace {

// An empty system name becomes null, which LookupAccountNameW and LookupAccountSidW take as the
// local system.
LPCWSTR SystemArg(const WString& systemName) { return systemName.empty() ? nullptr : systemName.c_str(); }

}  // namespace

bool SidOfAccount::Lookup(const WString& accountName, const WString& systemName) {
  if (accountName.empty()) {
    SetLastError(ERROR_BAD_ARGUMENTS);
    return false;
  }
  DWORD sidSize = 0, domainSize = 0;
  SID_NAME_USE type = SidTypeUnknown;
  // This first call passes no buffers and zero sizes only to learn the sizes needed, so
  // ERROR_INSUFFICIENT_BUFFER is its expected failure; any other error ends the lookup with that
  // error as last error.
  if (!LookupAccountNameW(SystemArg(systemName), accountName.c_str(), nullptr, &sidSize, nullptr, &domainSize, &type) &&
      GetLastError() != ERROR_INSUFFICIENT_BUFFER)
    return false;
  // Room for twice what the probe asked, and a little more.
  sidSize = 2 * sidSize + 2;
  domainSize = 2 * domainSize + 2;
  // For example, a probe asking 28 bytes gets 58 here; m_sid keeps that size even after the second
  // call writes back the smaller real size.
  m_sid.Resize(sidSize);
  std::vector<WCHAR> domain(domainSize);
  if (!LookupAccountNameW(SystemArg(systemName), accountName.c_str(), m_sid.Begin(), &sidSize, domain.data(),
                          &domainSize, &type))
    return false;
  if (!IsValidSid(m_sid.Begin())) {
    SetLastError(ERROR_INVALID_DATA);
    return false;
  }
  UCHAR* count = GetSidSubAuthorityCount(m_sid.Begin());
  // For a domain's SID ending in 0xFFFFFFFF, the sub-authority count is lowered in place, so a
  // count of 5 becomes 4 while the buffer keeps its size.
  if (type == SidTypeDomain && *count > 0 && *GetSidSubAuthority(m_sid.Begin(), *count - 1) == 0xFFFFFFFF) --*count;
  m_domain = domain.data();
  m_type = type;
  return true;
}

bool AccountNameOfSid::Lookup(PSID sid, const WString& systemName) {
  if (sid == nullptr) {
    SetLastError(ERROR_BAD_ARGUMENTS);
    return false;
  }
  DWORD nameSize = 0, domainSize = 0;
  SID_NAME_USE type = SidTypeUnknown;
  // The probe's result is not checked: if it leaves both sizes at 0, the buffers get 2 characters
  // each and the second call reports the failure.
  LookupAccountSidW(SystemArg(systemName), sid, nullptr, &nameSize, nullptr, &domainSize, &type);
  nameSize = 2 * nameSize + 2;
  domainSize = 2 * domainSize + 2;
  std::vector<WCHAR> name(nameSize), domain(domainSize);
  if (!LookupAccountSidW(SystemArg(systemName), sid, name.data(), &nameSize, domain.data(), &domainSize, &type))
    return false;
  m_name = name.data();
  m_domain = domain.data();
  m_type = type;
  return true;
}
