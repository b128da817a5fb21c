// Account names, lookups with expected types and the domain search.
#include "zizer/account_lookup.h"

#include <vector>

#include "VoRarEzu/critical_section.h"
#include "VoRarEzu/exceptions.h"
#include "win/advapi.h"
#include "win/kernel.h"
#include "zizer/win_security.h"

namespace {

// Any backslash, at sign, CR, LF or embedded NUL rejects the whole part; an empty string passes.
bool HasDisallowed(const WString& text) {
  for (WCHAR c : text)
    if (c == u'\\' || c == u'@' || c == u'\r' || c == u'\n' || c == 0) return true;
  return false;
}

// The text of a Windows error code alone.
WString ErrorText(DWORD code) { return SystemError(code).WideText().Str(); }

}  // namespace

bool SplitAccountName(const WString& fullName, WString& account, WString& domain) {
  WString name = fullName.substr(0, fullName.find(u'\0'));
  size_t at = name.find(u'@');
  size_t slash = name.find(u'\\');
  if (at != WString::npos) {
    if (slash != WString::npos || at == 0 || name.find(u'@', at + 1) != WString::npos) return false;
    account = name.substr(0, at);
    domain = name.substr(at + 1);
    return true;
  }
  if (slash == WString::npos) {
    account = name;
    domain.clear();
    return true;
  }
  if (slash + 1 == name.size() || name.find(u'\\', slash + 1) != WString::npos) return false;
  domain = name.substr(0, slash);
  account = name.substr(slash + 1);
  return true;
}

void AccountNameParts::Clear() {
  m_account.clear();
  m_domain.clear();
  m_fullName.clear();
}

// The full name is "domain\account", or whichever part is non-empty on its own when the other is
// empty.
void AccountNameParts::Rebuild() {
  m_fullName = m_domain;
  if (!m_account.empty()) {
    if (!m_fullName.empty()) m_fullName += u'\\';
    m_fullName += m_account;
  }
}

// The split already refuses a second separator, and the both-empty case is refused here, so a
// stored pair always has at least one part.
bool AccountNameParts::SetFromText(const WString& name, WString& error) {
  Clear();
  WString account, domain;
  if (!SplitAccountName(name, account, domain)) {
    error = u"The account name cannot be unambiguously decoded";
    return false;
  }
  if (account.empty() && domain.empty()) {
    error = u"The parsed domain name and account name are both empty";
    return false;
  }
  m_account = account;
  m_domain = domain;
  Rebuild();
  return true;
}

// Unlike SetFromText, each part is checked for separators and line breaks itself, because no split
// has looked at them.
bool AccountNameParts::SetParts(const WString& domain, const WString& account, WString& error) {
  Clear();
  if (domain.empty() && account.empty()) {
    error = u"The specified domain name and account name are both empty";
    return false;
  }
  if (HasDisallowed(domain)) {
    error = u"The domain name '" + domain + u"' contains disallowed characters";
    return false;
  }
  if (HasDisallowed(account)) {
    error = u"The account name '" + account + u"' contains disallowed characters";
    return false;
  }
  m_domain = domain;
  m_account = account;
  Rebuild();
  return true;
}

// Only the domain changes, and the account is kept. ResolveAccount calls this once per candidate
// domain on its private copy of the name.
bool AccountNameParts::SetDomain(const WString& domain, WString& error) {
  if (HasDisallowed(domain)) {
    error = u"The domain name '" + domain + u"' contains disallowed characters";
    return false;
  }
  m_domain = domain;
  Rebuild();
  return true;
}

void AccountLookup::Reset() {
  m_account.clear();
  m_domain.clear();
  m_fullName.clear();
  m_sid.Resize(0);
  m_type = SidTypeUnknown;
}

// A count of zero accepts any type. With expected types A, B, C, the message reads "SID type is X,
// expected SID types are A, B or C".
bool AccountLookup::CheckSidType(SID_NAME_USE type, DWORD typeCount, const SID_NAME_USE* types, WString& error) {
  if (typeCount == 0) return true;
  for (DWORD i = 0; i < typeCount; ++i)
    if (types[i] == type) return true;
  error = u"SID type is " + SidTypeName(type);
  if (typeCount == 1) {
    error += u", expected SID type is " + SidTypeName(types[0]);
  } else {
    error += u", expected SID types are ";
    for (DWORD i = 0; i + 1 < typeCount; ++i) error += (i ? u", " : u"") + SidTypeName(types[i]);
    error += u" or " + SidTypeName(types[typeCount - 1]);
  }
  return false;
}

// The first call passes no buffers and only learns the sizes; a zero SID size means it failed
// outright. Every failure after the SID buffer is sized calls Reset(), so no partial result
// remains.
bool AccountLookup::LookupByName(const AccountNameParts& name, DWORD typeCount, const SID_NAME_USE* types,
                                 WString& error) {
  Reset();
  if (name.Domain().empty() && name.Account().empty()) {
    error = u"The domain and account name to look up are empty";
    return false;
  }
  const WString& full = name.FullName();
  DWORD sidSize = 0, domainSize = 0;
  SID_NAME_USE type = SidTypeUnknown;
  LookupAccountNameW(nullptr, full.c_str(), nullptr, &sidSize, nullptr, &domainSize, &type);
  if (sidSize == 0) {
    error =
        u"First LookupAccountName() for '" + full + u"' failed with the following error: " + ErrorText(GetLastError());
    return false;
  }
  // The second call is given twice the sizes the first one reported.
  sidSize *= 2;
  domainSize *= 2;
  m_sid.Resize(sidSize);
  std::vector<WCHAR> domain(domainSize ? domainSize : 1);
  if (!LookupAccountNameW(nullptr, full.c_str(), m_sid.Begin(), &sidSize, domain.data(), &domainSize, &type)) {
    DWORD code = GetLastError();
    Reset();
    error = u"Second LookupAccountName() for '" + full + u"' failed with the following error: " + ErrorText(code);
    return false;
  }
  if (!CheckSidType(type, typeCount, types, error)) {
    Reset();
    return false;
  }
  if (!IsValidSid(m_sid.Begin())) {
    Reset();
    error = u"LookupAccountName() for '" + full + u"' succeeded but IsValidSid() returns false";
    return false;
  }
  UCHAR* count = GetSidSubAuthorityCount(m_sid.Begin());
  // For a domain SID whose last sub-authority is 0xFFFFFFFF, the count is lowered by one. The
  // Resize below then trims the buffer to the shorter length GetLengthSid reports.
  if (type == SidTypeDomain && *count > 0 && *GetSidSubAuthority(m_sid.Begin(), *count - 1) == 0xFFFFFFFF) --*count;
  m_sid.Resize(GetLengthSid(m_sid.Begin()));
  m_domain = domain.data();
  m_account = name.Account();
  // The full name pairs the domain Windows returned with the account as the caller gave it.
  m_fullName = m_domain + u"\\" + m_account;
  m_type = type;
  return true;
}

// This method does not call Reset() first, so a failure before the copy leaves the earlier result
// in place. The SID copied is the caller's own, not one returned by the lookup.
bool AccountLookup::LookupBySid(PSID sid, DWORD typeCount, const SID_NAME_USE* types, WString& error) {
  DWORD nameSize = 0, domainSize = 0;
  SID_NAME_USE type = SidTypeUnknown;
  LookupAccountSidW(nullptr, sid, nullptr, &nameSize, nullptr, &domainSize, &type);
  if (nameSize == 0) {
    error = u"First LookupAccountSid() failed with the following error: " + ErrorText(GetLastError());
    return false;
  }
  nameSize *= 2;
  domainSize *= 2;
  std::vector<WCHAR> name(nameSize), domain(domainSize ? domainSize : 1);
  if (!LookupAccountSidW(nullptr, sid, name.data(), &nameSize, domain.data(), &domainSize, &type)) {
    error = u"Second LookupAccountSid() failed with the following error: " + ErrorText(GetLastError());
    return false;
  }
  if (!CheckSidType(type, typeCount, types, error)) return false;
  DWORD length = GetLengthSid(sid);
  m_sid.Resize(length);
  if (!CopySid(length, m_sid.Begin(), sid)) {
    DWORD code = GetLastError();
    Reset();
    error = u"CopySid() failed with the following error: " + ErrorText(code);
    return false;
  }
  m_account = name.data();
  m_domain = domain.data();
  m_fullName = m_domain + u"\\" + m_account;
  m_type = type;
  return true;
}

bool GetLocalComputerName(WString& name) {
  // The lock and the cache are created on the first call and are never destroyed. Every later call
  // shares them.
  static CriticalSection* const lock = new CriticalSection;
  static WString* const cached = new WString;
  CriticalSectionLock hold(*lock);
  // Only a successful query fills the cache. A failure leaves it empty, so the next call asks
  // Windows again.
  if (cached->empty()) {
    WCHAR buffer[80];
    // The size is in characters. On success it is set to the name's length without the terminator,
    // which is what assign() takes.
    DWORD size = sizeof buffer / sizeof buffer[0];
    if (!GetComputerNameW(buffer, &size)) return false;
    cached->assign(buffer, size);
  }
  name = *cached;
  return true;
}

// A name that carries its own domain is looked up once, in that domain only. Otherwise each listed
// domain is tried in turn, and an empty entry or the end of the list stands in for the local
// computer name, at most once. With the list "A", "": A is tried, then the computer name, then the
// list ends and the loop stops. Each failure adds one line to the error text.
bool ResolveAccount(const AccountNameParts& input, DomainSource& domains, DWORD typeCount, const SID_NAME_USE* types,
                    AccountLookup& result, WString& error) {
  AccountNameParts name = input;
  WString collected;
  auto addLine = [&collected](const WString& text) {
    if (!collected.empty()) collected += u'\n';
    collected += text;
  };
  // 0: not started; 1: the name's own domain; 2: a listed domain; 3: the list is done.
  int mode = 0;
  bool computerTried = false;
  do {
    WString candidate, lookupError;
    bool attempt = true;
    if (mode == 0 && !name.Domain().empty()) mode = 1;
    if (mode != 1) {
      // Once mode is 2 the loop keeps going, so after the computer name has been tried, later
      // empty entries are skipped rather than ending the search.
      mode = domains.NextDomain(candidate) ? 2 : 3;
      if (mode == 3 || candidate.empty()) {
        if (computerTried) {
          attempt = false;
        } else {
          computerTried = true;
          if (!GetLocalComputerName(candidate)) {
            addLine(u"Error getting local computer name: " +
                    SystemError(Utf16Text(u"GetComputerName()"), GetLastError()).WideText().Str());
            attempt = false;
          } else if (candidate.empty()) {
            addLine(u"Local computer name as returned by GetComputerName() is empty");
            attempt = false;
          }
        }
      }
      WString setError;
      if (attempt && !name.SetDomain(candidate, setError)) {
        addLine(u"Error setting domain name '" + candidate + u"' to try for lookup: " + setError);
        attempt = false;
      }
    }
    if (attempt) {
      if (result.LookupByName(name, typeCount, types, lookupError)) return true;
      addLine(u"Account lookup failed: " + lookupError);
    }
  } while (mode == 2);
  error = collected;
  return false;
}

// Any text SetFromText accepts has at least one non-empty part, so the resolver never gets an
// empty name from here.
bool ResolveAccountName(const WString& text, DomainSource& domains, DWORD typeCount, const SID_NAME_USE* types,
                        AccountLookup& result, WString& error) {
  AccountNameParts name;
  WString partsError;
  if (!name.SetFromText(text, partsError)) {
    error = u"Invalid account name format: " + partsError;
    return false;
  }
  return ResolveAccount(name, domains, typeCount, types, result, error);
}

bool ResolveAccountParts(const WString& domain, const WString& account, DomainSource& domains, DWORD typeCount,
                         const SID_NAME_USE* types, AccountLookup& result, WString& error) {
  AccountNameParts name;
  WString partsError;
  if (!name.SetParts(domain, account, partsError)) {
    error = u"Invalid account name format: " + partsError;
    return false;
  }
  return ResolveAccount(name, domains, typeCount, types, result, error);
}
