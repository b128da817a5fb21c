// Windows account names as the settings give them ("DOMAIN\account",
// "account@domain" or a bare account), their lookup with expected SID types, and
// the search of a bare name through candidate domains. Nothing here throws for a
// bad name or a Windows failure: each operation returns false with one message.
#pragma once

#include "VoRarEzu/containers/datavect.h"
#include "win/advapi.h"
#include "win/types.h"

// Splits at the first at sign (account@domain) or backslash (domain\account), after
// cutting the name at a NUL; false when the name is ambiguous.
bool SplitAccountName(const WString& name, WString& account, WString& domain);

// Account, domain and the full name "domain\account" (rebuilt after every change).
class AccountNameParts {
 public:
  void Clear();
  bool SetFromText(const WString& name, WString& error);
  // The domain is tested first for backslash, at sign, CR, LF and NUL, then the account.
  bool SetParts(const WString& domain, const WString& account, WString& error);
  bool SetDomain(const WString& domain, WString& error);

  const WString& Account() const { return m_account; }
  const WString& Domain() const { return m_domain; }
  const WString& FullName() const { return m_fullName; }

 private:
  void Rebuild();

  WString m_account;
  WString m_domain;
  WString m_fullName;
};

// The result of a lookup: names, SID and SID type (SidTypeUnknown before success).
class AccountLookup {
 public:
  void Reset();
  // A failure after the first probe leaves the result reset.
  bool LookupByName(const AccountNameParts& name, DWORD typeCount, const SID_NAME_USE* types, WString& error);
  // A failure leaves the result untouched, unless copying the SID failed.
  bool LookupBySid(PSID sid, DWORD typeCount, const SID_NAME_USE* types, WString& error);
  // True when `typeCount` is 0 or `type` is among `types`.
  static bool CheckSidType(SID_NAME_USE type, DWORD typeCount, const SID_NAME_USE* types, WString& error);

  const WString& Account() const { return m_account; }
  const WString& Domain() const { return m_domain; }
  const WString& FullName() const { return m_fullName; }
  PSID Sid() const { return m_sid.Size() ? static_cast<PSID>(m_sid.Begin()) : nullptr; }
  SID_NAME_USE SidType() const { return m_type; }

 private:
  WString m_account;
  WString m_domain;
  WString m_fullName;
  datavect<unsigned char> m_sid;
  SID_NAME_USE m_type = SidTypeUnknown;
};

// The candidate domains of a search.
class DomainSource {
 public:
  virtual ~DomainSource() = default;
  // True with the next candidate (possibly empty); false when there is none left.
  virtual bool NextDomain(WString& domain) = 0;
};

// The computer's name, cached once read; false (last error set) when GetComputerNameW fails.
bool GetLocalComputerName(WString& name);

// A name with a domain is looked up once; a bare name with every listed domain,
// then with the computer's name. On failure `error` holds one line per attempt.
bool ResolveAccount(const AccountNameParts& name, DomainSource& domains, DWORD typeCount, const SID_NAME_USE* types,
                    AccountLookup& result, WString& error);
bool ResolveAccountName(const WString& text, DomainSource& domains, DWORD typeCount, const SID_NAME_USE* types,
                        AccountLookup& result, WString& error);
bool ResolveAccountParts(const WString& domain, const WString& account, DomainSource& domains, DWORD typeCount,
                         const SID_NAME_USE* types, AccountLookup& result, WString& error);
