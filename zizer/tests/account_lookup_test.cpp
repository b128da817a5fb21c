// Account names, lookups and the domain search on a fresh machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "testing/child_case.h"
#include "win/win.h"
#include "winplat/testing.h"
#include "zizer/account_lookup.h"
#include "zizer/account_sid.h"
#include "zizer/win_security.h"

namespace account_lookup_test {

namespace {

using winplat::testing::FreshMachine;

// Each UTF-16 unit is converted to one char, so the result reads right only for ASCII; it is used
// only to label failure messages.
std::string Narrow(const WString& text) { return std::string(text.begin(), text.end()); }

// The listed domains of a search.
class ListedDomains : public DomainSource {
 public:
  // Hands out the given domains in order, one per NextDomain call. It is never rewound, so each
  // instance serves one search, and the tests build a new one for every search.
  explicit ListedDomains(std::vector<WString> domains) : m_domains(std::move(domains)) {}
  bool NextDomain(WString& domain) override {
    // Once every domain has been handed out, each later call returns false and leaves `domain`
    // unchanged. An empty list ends the search at once.
    if (m_next == m_domains.size()) return false;
    domain = m_domains[m_next++];
    return true;
  }

 private:
  std::vector<WString> m_domains;
  // Index of the next domain to hand out.
  size_t m_next = 0;
};

TEST(AccountNames, Split) {
  // Both "DOMAIN\\alice" and "alice@DOMAIN" split into the same parts. The explicit length of 8
  // keeps the text after the embedded zero. The expected "ali" with an empty domain shows the
  // split stops at the first zero, so "@x" is never seen. A leading '@', two separators, mixed
  // separators and an empty account after '\\' are refused.
  struct Case {
    WString name;
    bool ok;
    const char16_t* account;
    const char16_t* domain;
  } cases[] = {
      {u"DOMAIN\\alice", true, u"alice", u"DOMAIN"},
      {u"alice@DOMAIN", true, u"alice", u"DOMAIN"},
      {u"alice@", true, u"alice", u""},
      {u"\\alice", true, u"alice", u""},
      {u"alice", true, u"alice", u""},
      {WString(u"ali\0ce@x", 8), true, u"ali", u""},
      {u"@alice", false, nullptr, nullptr},
      {u"a@b@c", false, nullptr, nullptr},
      {u"a@b\\c", false, nullptr, nullptr},
      {u"DOMAIN\\", false, nullptr, nullptr},
      {u"a\\b\\c", false, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    // The outputs start as "x" and "y", so an expected empty domain proves that SplitAccountName
    // cleared it rather than leaving it alone.
    WString account = u"x", domain = u"y";
    ASSERT_EQ(SplitAccountName(c.name, account, domain), c.ok) << Narrow(c.name);
    // Refused names are checked only for the result. What they leave in account and domain is not
    // pinned down here.
    if (!c.ok) continue;
    EXPECT_EQ(account, c.account) << Narrow(c.name);
    EXPECT_EQ(domain, c.domain) << Narrow(c.name);
  }
}

// SetParts joins domain and account with a backslash, or gives the nonempty part alone. It refuses
// two empty parts, and a separator or control character in either part, with a message that quotes
// that part. For "a@b" with "c\\d" only the domain is reported, so the domain is checked first.
TEST(AccountNames, PartsAndFullNames) {
  struct Case {
    WString domain;
    WString account;
    const char16_t* fullOrError;
    bool ok;
  } parts[] = {
      {u"DOMAIN", u"alice", u"DOMAIN\\alice", true},
      {u"", u"alice", u"alice", true},
      {u"DOMAIN", u"", u"DOMAIN", true},
      {u"", u"", u"The specified domain name and account name are both empty", false},
      {u"a@b", u"c\\d", u"The domain name 'a@b' contains disallowed characters", false},
      {u"DOMAIN", u"c\\d", u"The account name 'c\\d' contains disallowed characters", false},
      {u"DOMAIN", u"line\n", u"The account name 'line\n' contains disallowed characters", false},
  };
  for (const Case& c : parts) {
    AccountNameParts name;
    WString error;
    ASSERT_EQ(name.SetParts(c.domain, c.account, error), c.ok) << Narrow(c.fullOrError);
    // One column serves both outcomes: the full name is compared on success, the error text on
    // failure.
    EXPECT_EQ(c.ok ? name.FullName() : error, c.fullOrError);
  }
  AccountNameParts name;
  WString error;
  // A leading '@' cannot be split, which gives the decoding message. The empty text gets past the
  // split as two empty parts and then fails the both-empty check instead.
  EXPECT_FALSE(name.SetFromText(u"@x", error));
  EXPECT_EQ(error, u"The account name cannot be unambiguously decoded");
  EXPECT_FALSE(name.SetFromText(u"@", error));
  EXPECT_FALSE(name.SetFromText(u"", error));
  EXPECT_EQ(error, u"The parsed domain name and account name are both empty");
  // The '@' form is stored as parts, so FullName writes it back in DOMAIN\\account form.
  ASSERT_TRUE(name.SetFromText(u"alice@CORP", error));
  EXPECT_EQ(name.FullName(), u"CORP\\alice");
  // SetDomain applies the same character check as SetParts, here to a carriage return. Clearing
  // the domain while an account is set is allowed, and FullName then drops the backslash.
  EXPECT_FALSE(name.SetDomain(u"C\rORP", error));
  EXPECT_EQ(error, u"The domain name 'C\rORP' contains disallowed characters");
  ASSERT_TRUE(name.SetDomain(u"", error));
  EXPECT_EQ(name.FullName(), u"alice");
}

// A count of zero with a null list accepts any type. Otherwise the type must be in the list. The
// message gives the actual type in lowercase, then "user" alone for a one-entry list, or the
// entries joined with commas and a final "or" for three.
TEST(AccountNames, SidTypeChecks) {
  const SID_NAME_USE user[] = {SidTypeUser};
  const SID_NAME_USE three[] = {SidTypeUser, SidTypeAlias, SidTypeComputer};
  WString error;
  EXPECT_TRUE(AccountLookup::CheckSidType(SidTypeGroup, 0, nullptr, error));
  EXPECT_TRUE(AccountLookup::CheckSidType(SidTypeAlias, 3, three, error));
  EXPECT_FALSE(AccountLookup::CheckSidType(SidTypeGroup, 1, user, error));
  EXPECT_EQ(error, u"SID type is group, expected SID type is user");
  EXPECT_FALSE(AccountLookup::CheckSidType(SidTypeGroup, 3, three, error));
  EXPECT_EQ(error, u"SID type is group, expected SID types are user, alias or computer");
}

// Name lookups return the name and SID that the system reports. "Everyone" comes back with an
// empty domain, so its full name starts with a backslash. The account part of "nt
// authority\\system" keeps the case of the input, while the domain is uppercase. The computer's
// own name resolves to a domain-type SID whose full name repeats the name.
TEST(AccountLookups, ByNameAndBySid) {
  FreshMachine machine;
  struct Case {
    const char16_t* name;
    const char16_t* fullName;
    SID_NAME_USE type;
    const char16_t* sid;
  } cases[] = {
      {u"Administrators", u"BUILTIN\\Administrators", SidTypeAlias, u"S-1-5-32-544"},
      {u"Everyone", u"\\Everyone", SidTypeWellKnownGroup, u"S-1-1-0"},
      {u"nt authority\\system", u"NT AUTHORITY\\system", SidTypeWellKnownGroup, u"S-1-5-18"},
      {u"XP-WORKSTATION", u"XP-WORKSTATION\\XP-WORKSTATION", SidTypeDomain,
       u"S-1-5-21-1957994488-492894223-1801674531"},
  };
  for (const Case& c : cases) {
    AccountNameParts name;
    WString error;
    ASSERT_TRUE(name.SetFromText(c.name, error));
    AccountLookup result;
    // Zero and null accept any SID type, as CheckSidType shows above.
    ASSERT_TRUE(result.LookupByName(name, 0, nullptr, error)) << Narrow(error);
    EXPECT_EQ(result.FullName(), c.fullName);
    EXPECT_EQ(result.SidType(), c.type);
    EXPECT_EQ(SidToText(result.Sid()), c.sid);
  }

  Sid system;
  // Builds the local system SID, S-1-5-18. The by-SID lookup must then give the uppercase
  // "SYSTEM", which comes from the system because there is no input text to copy.
  system.Set(SECURITY_NT_AUTHORITY, 1, SECURITY_LOCAL_SYSTEM_RID);
  AccountLookup bySid;
  WString error;
  ASSERT_TRUE(bySid.LookupBySid(system.Ptr(), 0, nullptr, error));
  EXPECT_EQ(bySid.FullName(), u"NT AUTHORITY\\SYSTEM");
  EXPECT_EQ(CompareSids(bySid.Sid(), system.Ptr()), 0);
  const SID_NAME_USE user[] = {SidTypeUser};
  // With a user-only list the well-known-group SID is refused after the lookup. The check below
  // shows that a refused by-SID lookup keeps the earlier result.
  EXPECT_FALSE(bySid.LookupBySid(system.Ptr(), 1, user, error));
  EXPECT_EQ(error, u"SID type is well-known group, expected SID type is user");
  EXPECT_EQ(bySid.FullName(), u"NT AUTHORITY\\SYSTEM");  // untouched
  Sid unknown;
  // A SID with sub-authorities 21 and 99 matches no account. The message names the
  // LookupAccountSid call and appends Windows error 1332 with its system text.
  unknown.Set(SECURITY_NT_AUTHORITY, 2, 21, 99);
  EXPECT_FALSE(bySid.LookupBySid(unknown.Ptr(), 0, nullptr, error));
  EXPECT_EQ(error,
            u"First LookupAccountSid() failed with the following error: Windows error 1332: "
            u"No account name matches the security ID.");

  // A group where a user is expected, and an unknown name, leave the result reset.
  AccountNameParts none;
  // Unlike the by-SID case, a by-name lookup that fails resets the result to a null SID and the
  // unknown type. This holds whether it fails the type check or the name is unknown.
  ASSERT_TRUE(none.SetFromText(u"None", error));
  AccountLookup result;
  EXPECT_FALSE(result.LookupByName(none, 1, user, error));
  EXPECT_EQ(error, u"SID type is group, expected SID type is user");
  EXPECT_EQ(result.Sid(), nullptr);
  EXPECT_EQ(result.SidType(), SidTypeUnknown);
  AccountNameParts nosuch;
  ASSERT_TRUE(nosuch.SetFromText(u"nosuch", error));
  // The error quotes the name as given, with no domain added.
  EXPECT_FALSE(result.LookupByName(nosuch, 0, nullptr, error));
  EXPECT_EQ(error,
            u"First LookupAccountName() for 'nosuch' failed with the following error: Windows error 1332: "
            u"No account name matches the security ID.");
}

// These two classes report failure only through the last error, not through an error text. An
// empty name or a null SID gives ERROR_BAD_ARGUMENTS, and an unknown name gives ERROR_NONE_MAPPED.
TEST(AccountLookups, SidOfAccountAndNameOfSid) {
  FreshMachine machine;
  SidOfAccount account;
  // Clears the last error first so that a stale code cannot satisfy the check.
  SetLastError(0);
  EXPECT_FALSE(account.Lookup(u"", u""));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_ARGUMENTS));
  ASSERT_TRUE(account.Lookup(u"Administrators", u""));
  EXPECT_EQ(SidToText(account.Sid()), u"S-1-5-32-544");
  EXPECT_EQ(account.Domain(), u"BUILTIN");
  EXPECT_EQ(account.Type(), SidTypeAlias);
  EXPECT_FALSE(account.Lookup(u"nosuch", u""));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NONE_MAPPED));

  AccountNameOfSid name;
  EXPECT_FALSE(name.Lookup(nullptr, u""));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_ARGUMENTS));
  // The computer's name is passed as the system to ask, and the administrators alias still reports
  // the BUILTIN domain.
  ASSERT_TRUE(name.Lookup(account.Sid(), u"XP-WORKSTATION"));
  EXPECT_EQ(name.Name(), u"Administrators");
  EXPECT_EQ(name.Domain(), u"BUILTIN");
}

// ResolveAccountName tries the bare name under each listed domain in order, then under the
// computer's name. It adds one "Account lookup failed: ..." line per attempt, joined by newlines,
// so two listed domains give three lines.
TEST(AccountSearch, ListedDomainsThenTheComputer) {
  FreshMachine machine;
  const SID_NAME_USE types[] = {SidTypeUser, SidTypeAlias, SidTypeComputer};
  AccountLookup result;
  WString error;
  ListedDomains two({u"CORP", u"LAB"});
  EXPECT_FALSE(ResolveAccountName(u"nosuch", two, 3, types, result, error));
  const WString failure =
      u"failed with the following error: Windows error 1332: No account name matches the security ID.";
  EXPECT_EQ(error, u"Account lookup failed: First LookupAccountName() for 'CORP\\nosuch' " + failure +
                       u"\nAccount lookup failed: First LookupAccountName() for 'LAB\\nosuch' " + failure +
                       u"\nAccount lookup failed: First LookupAccountName() for 'XP-WORKSTATION\\nosuch' " + failure);

  // A bare name found under the computer's name; a name with a domain is tried once.
  ListedDomains corp({u"CORP"});
  // The CORP attempt fails and the computer attempt succeeds, so the result carries the
  // computer-qualified name and the user type.
  ASSERT_TRUE(ResolveAccountName(u"Administrator", corp, 3, types, result, error)) << Narrow(error);
  EXPECT_EQ(result.FullName(), u"XP-WORKSTATION\\Administrator");
  EXPECT_EQ(result.SidType(), SidTypeUser);
  ListedDomains unused({u"CORP"});
  // A name that already carries a domain is tried under that domain alone. The error therefore has
  // a single line, and the listed domains are never asked.
  EXPECT_FALSE(ResolveAccountParts(u"OTHER", u"Administrator", unused, 0, nullptr, result, error));
  EXPECT_EQ(std::count(error.begin(), error.end(), u'\n'), 0);
  // Two empty parts fail before any lookup. The error is the SetParts message behind an "Invalid
  // account name format:" prefix.
  EXPECT_FALSE(ResolveAccountParts(u"", u"", unused, 0, nullptr, result, error));
  EXPECT_EQ(error, u"Invalid account name format: The specified domain name and account name are both empty");
  // An empty listed domain stands for the computer, tried once.
  ListedDomains empties({u"", u""});
  // Both empty entries mean the computer, and it is tried only once, so the error has no newline.
  EXPECT_FALSE(ResolveAccountName(u"nosuch", empties, 0, nullptr, result, error));
  EXPECT_EQ(std::count(error.begin(), error.end(), u'\n'), 0);
}

// The parent reruns this case in a child process and checks only its exit code. The body runs only
// in the child, so the failed computer-name call, and the name cached after it, stay out of the
// process that runs the other cases.
TEST(AccountSearch, ComputerNameFailure) {
  if (!qtest::IsChildCase()) {
    EXPECT_EQ(qtest::RunChild("AccountSearch.ComputerNameFailure"), 0);
    return;
  }
  FreshMachine machine;
  // The fault must hit only the first GetComputerNameW call, because the call further down
  // succeeds.
  winplat::Faults().Add("GetComputerNameW", ERROR_NOT_ENOUGH_MEMORY, 1);
  ListedDomains none({});
  AccountLookup result;
  WString error;
  // With no listed domains the search goes straight to the computer step. rfind at position 0
  // checks only that the error starts with the computer-name prefix.
  EXPECT_FALSE(ResolveAccountName(u"nosuch", none, 0, nullptr, result, error));
  EXPECT_EQ(error.rfind(u"Error getting local computer name: GetComputerName() failed: ", 0), 0u) << Narrow(error);
  // The next search asks again and caches the name.
  WString name;
  // The failure left nothing cached, so this call asks the system again and gets the machine's
  // name.
  ASSERT_TRUE(GetLocalComputerName(name));
  EXPECT_EQ(name, u"XP-WORKSTATION");
}

}  // namespace

}  // namespace account_lookup_test
