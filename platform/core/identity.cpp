// The machine's identity from the profile: computer name, accounts, the current
// user's token with its groups and privileges.
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "winplat/ini.h"
#include "winplat/machine.h"
#include "winplat/security.h"

namespace winplat {

namespace {

// Used when [identity] lacks computer or machinesid. MachineSid also falls back to the SID here
// when the profile's text yields no SID bytes.
const char kDefaultComputer[] = "XP-WORKSTATION";
const char kDefaultMachineSid[] = "S-1-5-21-1957994488-492894223-1801674531";

// Privilege names with their documented fixed LUIDs.
struct PrivilegeName {
  const char* name;
  DWORD luid;
};
// Scanned linearly by PrivilegeLuid and PrivilegeName. No entry has LUID 0, so 0 serves as the
// "not found" answer.
const PrivilegeName kPrivileges[] = {
    {"SeCreateTokenPrivilege", 2},
    {"SeAssignPrimaryTokenPrivilege", 3},
    {"SeLockMemoryPrivilege", 4},
    {"SeIncreaseQuotaPrivilege", 5},
    {"SeMachineAccountPrivilege", 6},
    {"SeTcbPrivilege", 7},
    {"SeSecurityPrivilege", 8},
    {"SeTakeOwnershipPrivilege", 9},
    {"SeLoadDriverPrivilege", 10},
    {"SeSystemProfilePrivilege", 11},
    {"SeSystemtimePrivilege", 12},
    {"SeProfileSingleProcessPrivilege", 13},
    {"SeIncreaseBasePriorityPrivilege", 14},
    {"SeCreatePagefilePrivilege", 15},
    {"SeCreatePermanentPrivilege", 16},
    {"SeBackupPrivilege", 17},
    {"SeRestorePrivilege", 18},
    {"SeShutdownPrivilege", 19},
    {"SeDebugPrivilege", 20},
    {"SeAuditPrivilege", 21},
    {"SeSystemEnvironmentPrivilege", 22},
    {"SeChangeNotifyPrivilege", 23},
    {"SeRemoteShutdownPrivilege", 24},
    {"SeUndockPrivilege", 25},
    {"SeManageVolumePrivilege", 28},
};

struct WellKnown {
  const char* domain;
  const char* name;
  const char* sid;
  int type;
};
// SidTypeDomain 3, SidTypeAlias 4, SidTypeWellKnownGroup 5.
const WellKnown kWellKnown[] = {
    {"", "Everyone", "S-1-1-0", 5},
    {"NT AUTHORITY", "SYSTEM", "S-1-5-18", 5},
    {"NT AUTHORITY", "Authenticated Users", "S-1-5-11", 5},
    {"NT AUTHORITY", "INTERACTIVE", "S-1-5-4", 5},
    {"BUILTIN", "Administrators", "S-1-5-32-544", 4},
    {"BUILTIN", "Users", "S-1-5-32-545", 4},
    {"BUILTIN", "Power Users", "S-1-5-32-547", 4},
    {"BUILTIN", "BUILTIN", "S-1-5-32", 3},
};

// Splits a comma list, trims only spaces (not tabs) from each item and drops blank items: "a, b,,c
// " gives a, b and c.
std::vector<std::string> SplitList(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) {
    size_t b = item.find_first_not_of(' ');
    size_t e = item.find_last_not_of(' ');
    if (b != std::string::npos) out.push_back(item.substr(b, e - b + 1));
  }
  return out;
}

// Maps a type word, in any case, to its SID-name-use number. Any other word gives 8, which
// IdentityProblem refuses.
int TypeOfWord(const std::string& word) {
  if (EqualNoCase(word, "user")) return 1;
  if (EqualNoCase(word, "group")) return 2;
  if (EqualNoCase(word, "alias")) return 4;
  return 8;  // SidTypeUnknown
}

SidBytes MachineSid() {
  SidBytes sid = SidFromText(ProfileValue("identity", "machinesid", kDefaultMachineSid));
  return sid.empty() ? SidFromText(kDefaultMachineSid) : sid;
}

// Appends one sub-authority to a binary SID: byte 1 holds the sub-authority count, which goes up
// by one, and the rid's four bytes are added at the end in host byte order. A SID shorter than its
// 8-byte header, or one already holding 15 sub-authorities, gives an empty result; IdentityProblem
// uses that to refuse machinesid.
SidBytes WithRid(SidBytes sid, DWORD rid) {
  if (sid.size() < 8 || sid[1] >= 15) return {};
  sid[1] += 1;
  size_t at = sid.size();
  sid.resize(at + 4);
  std::memcpy(sid.data() + at, &rid, sizeof rid);
  return sid;
}

// SE_GROUP_MANDATORY | SE_GROUP_ENABLED_BY_DEFAULT | SE_GROUP_ENABLED, and
// SE_GROUP_USE_FOR_DENY_ONLY alone.
const DWORD kEnabledGroup = 0x7;
const DWORD kDenyOnlyGroup = 0x10;

struct TokenHolder {
  std::mutex lock;
  bool built = false;
  TokenState token;
};

TokenHolder& Holder() {
  // Made once on the heap and never freed. Its "process-token" reset clears the token under the
  // same lock, so the next ProcessToken builds it again from the current profile.
  static TokenHolder* const holder = [] {
    auto* h = new TokenHolder;
    RegisterReset("process-token", [h] {
      std::lock_guard<std::mutex> guard(h->lock);
      h->built = false;
      h->token = TokenState();
    });
    return h;
  }();
  return *holder;
}

std::string CurrentUserName() { return ProfileValue("identity", "user", "Administrator"); }

// Reads section "user.<name>". The user SID stays empty when the name matches no account. Each
// group that resolves to an account becomes an entry, deny-only when denyonly also names it (case
// ignored), otherwise enabled. Unknown group names are skipped.
TokenState BuildToken() {
  TokenState token;
  token.userName = CurrentUserName();
  if (auto account = FindAccountByName(token.userName)) token.user = account->sid;
  std::string section = "user." + token.userName;
  std::vector<std::string> denyOnly = SplitList(ProfileValue(section, "denyonly"));
  for (const std::string& group : SplitList(ProfileValue(section, "groups"))) {
    auto account = FindAccountByName(group);
    if (!account) continue;
    bool deny = false;
    for (const std::string& name : denyOnly) deny = deny || EqualNoCase(name, group);
    token.groups.push_back({account->sid, deny ? kDenyOnlyGroup : kEnabledGroup});
  }
  // "SeBackupPrivilege:0": the name and its attributes in the token.
  for (const std::string& item : SplitList(ProfileValue(section, "privileges"))) {
    // Without a colon, substr(0, npos) takes the whole item and the attributes are 0. With a
    // colon, strtoul base 0 reads "2" and "0x2" alike, so "SeBackupPrivilege:0x2" gives LUID 17
    // with attributes 2.
    size_t colon = item.find(':');
    DWORD luid = PrivilegeLuid(item.substr(0, colon));
    if (luid == 0) continue;
    DWORD attributes =
        colon == std::string::npos ? 0 : static_cast<DWORD>(std::strtoul(item.c_str() + colon + 1, nullptr, 0));
    token.privileges.push_back({luid, attributes});
  }
  return token;
}

}  // namespace

std::mutex& TokenLock() { return Holder().lock; }

// Takes no lock itself: CurrentUserSidText holds TokenLock around it, and the reset clears built
// under that same lock.
TokenState& ProcessToken() {
  TokenHolder& h = Holder();
  if (!h.built) {
    h.token = BuildToken();
    h.built = true;
  }
  return h.token;
}

DWORD PrivilegeLuid(const std::string& name) {
  for (const auto& p : kPrivileges)
    if (EqualNoCase(name, p.name)) return p.luid;
  return 0;
}

std::string PrivilegeName(DWORD luid) {
  for (const auto& p : kPrivileges)
    if (p.luid == luid) return p.name;
  return "";
}

std::string ComputerName() { return ProfileValue("identity", "computer", kDefaultComputer); }

std::string CurrentUserSidText() {
  std::lock_guard<std::mutex> guard(TokenLock());
  return SidText(ProcessToken().user);
}

// Rebuilt from the profile on every call, in a fixed order: the well-known accounts, then the
// computer's type-3 entry holding the machine SID, then the profile's accounts. Lookups return the
// first match, so a profile account named like a well-known one is not found by its bare name.
std::vector<Account> Accounts() {
  std::vector<Account> out;
  for (const auto& w : kWellKnown) out.push_back({w.domain, w.name, SidFromText(w.sid), w.type});
  std::string computer = ComputerName();
  SidBytes machine = MachineSid();
  out.push_back({computer, computer, machine, 3});
  // "Administrator:500:user, None:513:group": the computer's own users and groups.
  for (const std::string& item : SplitList(ProfileValue("identity", "accounts"))) {
    size_t first = item.find(':');
    if (first == std::string::npos) continue;
    size_t second = item.find(':', first + 1);
    // "None:513:group" gives the name None, the machine SID plus rid 513, and type 2. strtoul
    // stops at the second colon, and a missing type word means a user.
    DWORD rid = static_cast<DWORD>(std::strtoul(item.c_str() + first + 1, nullptr, 0));
    int type = second == std::string::npos ? 1 : TypeOfWord(item.substr(second + 1));
    out.push_back({computer, item.substr(0, first), WithRid(machine, rid), type});
  }
  return out;
}

std::optional<Account> FindAccountByName(const std::string& text) {
  std::vector<Account> accounts = Accounts();
  std::string computer = ComputerName();
  // A bare name matches an account in any domain. "DOMAIN\name" must match both parts, except that
  // a BUILTIN alias also answers under the computer's name. "DOMAIN\" with nothing after the slash
  // finds that domain's own type-3 entry, as "BUILTIN\" does.
  size_t slash = text.find('\\');
  if (slash == std::string::npos) {
    for (const Account& a : accounts)
      if (EqualNoCase(a.name, text)) return a;
    return std::nullopt;
  }
  std::string domain = text.substr(0, slash), name = text.substr(slash + 1);
  for (const Account& a : accounts) {
    if (!EqualNoCase(a.name, name)) continue;
    // Built-in aliases also answer under the computer's name.
    if (EqualNoCase(a.domain, domain) || (a.domain == "BUILTIN" && EqualNoCase(domain, computer))) return a;
  }
  if (name.empty())
    for (const Account& a : accounts)
      if (a.type == 3 && EqualNoCase(a.name, domain)) return a;
  return std::nullopt;
}

// Returns the first identity fault, or "" when there is none. The faults are a machinesid that
// cannot take another rid, an accounts item not shaped name:rid[:type], and a user that resolves
// to no account with a SID or to one that is not a user.
std::string IdentityProblem() {
  const std::string machineSid = ProfileValue("identity", "machinesid");
  if (!machineSid.empty() && WithRid(SidFromText(machineSid), 0).empty())
    return "[identity] machinesid=" + machineSid + " is not a machine's SID";
  for (const std::string& item : SplitList(ProfileValue("identity", "accounts"))) {
    const size_t first = item.find(':');
    const size_t second = first == std::string::npos ? first : item.find(':', first + 1);
    // Stricter than the strtoul in Accounts: only up to 10 decimal digits, at most 0xFFFFFFFF. So
    // "0x1F4" and "500a" are refused, and an item without a colon leaves the rid empty.
    const std::string rid = first == std::string::npos ? "" : item.substr(first + 1, second - first - 1);
    const bool typed = second == std::string::npos || TypeOfWord(item.substr(second + 1)) != 8;
    if (first == 0 || rid.empty() || rid.size() > 10 || rid.find_first_not_of("0123456789") != std::string::npos ||
        std::strtoull(rid.c_str(), nullptr, 10) > 0xFFFFFFFFull || !typed)
      return "[identity] accounts: " + item + " is not name:rid[:type]";
  }
  const std::string user = CurrentUserName();
  auto account = FindAccountByName(user);
  if (!account || account->sid.empty()) return "[identity] user=" + user + " is no account of the machine";
  // A token's user is a user: never a group, an alias or a domain.
  if (account->type != 1)
    return "[identity] user=" + user + " is " + (account->type == 3 ? "a domain" : "a group") + ", not a user account";
  return "";
}

// Compares whole SID bytes. The first equal account wins, so well-known entries come before
// machine accounts.
std::optional<Account> FindAccountBySid(const SidBytes& sid) {
  for (const Account& a : Accounts())
    if (a.sid == sid) return a;
  return std::nullopt;
}

}  // namespace winplat
