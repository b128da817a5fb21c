// Account lookups by name and by SID on the local or a named system. They return
// false with the thread's last error set on failure and never throw.
#pragma once

#include "VoRarEzu/containers/datavect.h"
#include "win/advapi.h"
#include "win/types.h"

class SidOfAccount {
 public:
  // An empty account name fails with ERROR_BAD_ARGUMENTS without a system call; an
  // empty system name is the local system. A domain's SID loses a last
  // sub-authority of 0xFFFFFFFF.
  bool Lookup(const WString& accountName, const WString& systemName);

  PSID Sid() const { return m_sid.Size() ? static_cast<PSID>(m_sid.Begin()) : nullptr; }
  const WString& Domain() const { return m_domain; }
  SID_NAME_USE Type() const { return m_type; }

 private:
  datavect<unsigned char> m_sid;
  WString m_domain;
  SID_NAME_USE m_type = SidTypeUnknown;
};

class AccountNameOfSid {
 public:
  // A null SID fails with ERROR_BAD_ARGUMENTS.
  bool Lookup(PSID sid, const WString& systemName);

  const WString& Name() const { return m_name; }
  const WString& Domain() const { return m_domain; }
  SID_NAME_USE Type() const { return m_type; }

 private:
  WString m_name;
  WString m_domain;
  SID_NAME_USE m_type = SidTypeUnknown;
};
