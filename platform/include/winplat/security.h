// The security model of the machine: SIDs as bytes, access lists, the current
// user's token and the account database. Layer-only.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "win/types.h"

namespace winplat {

typedef std::vector<BYTE> SidBytes;

// "S-1-5-32-544" and back; an unreadable text gives an empty SID.
SidBytes SidFromText(const std::string& text);
std::string SidText(const SidBytes& sid);
// Length of a valid SID at `sid` (revision 1, at most 15 sub-authorities), else 0.
size_t ValidSidLength(const void* sid);

// One access-list entry.
struct Ace {
  BYTE type = 0;  // ACCESS_ALLOWED_ACE_TYPE or ACCESS_DENIED_ACE_TYPE
  BYTE flags = 0;
  DWORD mask = 0;
  SidBytes sid;
  bool operator==(const Ace&) const = default;
};

// The Windows ACL bytes of entries, and the entries of ACL bytes (empty on a bad ACL).
std::vector<BYTE> BuildAcl(const std::vector<Ace>& entries);
std::vector<Ace> ParseAcl(const void* acl);
// Bytes an ACL at `acl` occupies (its AclSize), 0 when the header is not sane.
size_t AclLength(const void* acl);

// The security stored with a registry key: the control word and, when the control
// holds SE_DACL_PRESENT, the entries (no entries and `nullDacl` set: everyone allowed).
struct KeySecurity {
  WORD control = 0;
  bool nullDacl = false;
  std::vector<Ace> dacl;
  bool operator==(const KeySecurity&) const = default;
};

// Text form for hive files ("8004:<ACL hex>") and back; nullopt on a bad text.
std::string FormatKeySecurity(const KeySecurity& security);
std::optional<KeySecurity> ParseKeySecurity(const std::string& text);

// What a key created below `parent` without a descriptor gets.
KeySecurity InheritedKeySecurity(const KeySecurity& parent);
// What a file or folder created below `parent` without a descriptor gets.
KeySecurity InheritedFileSecurity(const KeySecurity& parent, bool folder);
// The security a descriptor (absolute or self-relative) gives a new object, or
// nullopt when it has no DACL (the object inherits); false for bytes that are not a
// descriptor.
bool SecurityOfDescriptor(const void* descriptor, std::optional<KeySecurity>& out);
// A self-relative descriptor holding only the DACL of `security` (no owner, group or
// SACL), as RegGetKeySecurity returns it for DACL_SECURITY_INFORMATION.
std::vector<BYTE> SelfRelativeDescriptor(const KeySecurity& security);
// Generic rights turned into key rights.
DWORD MapKeyAccess(DWORD desired);
// True when the current token is granted every right of `desired` (mapped) by the
// DACL: no DACL or a null one allows all; entries are checked in order.
bool KeyAccessAllowed(const KeySecurity& security, DWORD desired);

// Identity of the machine (the profile), for the process's current user.
struct TokenGroup {
  SidBytes sid;
  DWORD attributes = 0;  // SE_GROUP_ENABLED 0x4 ...
};
struct TokenPrivilege {
  DWORD luid = 0;
  DWORD attributes = 0;  // SE_PRIVILEGE_ENABLED ...
};
struct TokenState {
  std::string userName;
  SidBytes user;
  std::vector<TokenGroup> groups;
  std::vector<TokenPrivilege> privileges;
};

// The process token, built from the profile on first use; changes are kept in this
// process until the machine or user changes. Lock `TokenLock()` around a use.
TokenState& ProcessToken();
std::mutex& TokenLock();

// The fixed LUID of a privilege name (any case), 0 when unknown; and the name of one.
DWORD PrivilegeLuid(const std::string& name);
std::string PrivilegeName(DWORD luid);

// The computer's name from the profile.
std::string ComputerName();
// Text form of the current user's SID (names the user's hive).
std::string CurrentUserSidText();

// The account database: well-known accounts, the computer and its accounts.
struct Account {
  std::string domain;  // "" for Everyone
  std::string name;
  SidBytes sid;
  int type = 0;  // SID_NAME_USE
};
std::vector<Account> Accounts();
// "DOMAIN\name", "\name" or "name" (UTF-8), any case; the computer itself by its name.
std::optional<Account> FindAccountByName(const std::string& name);
std::optional<Account> FindAccountBySid(const SidBytes& sid);
// What makes the profile's identity unusable: a machine SID that is not one, an
// account entry that is not "name:rid[:user|group|alias]", a current user who is no
// user account with a SID (a group or a domain is refused); "" when it is usable.
std::string IdentityProblem();

}  // namespace winplat
