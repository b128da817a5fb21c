/*
 * Defines the settings entry for one group, in either its Windows form or its virtual form.
 * RegisterMembers first adds the identity members that fit the entry's virtual flag, then the
 * permission and session members both forms share. The help texts for the shared members are built
 * once, in a settings singleton. CompareSortOrder and IsDistinctFrom give the order and the
 * duplicate rule that the sorted group lists use. NoPermGroup is a Windows entry with every
 * permission off. The two list classes start with a default entry, and the virtual list passes a
 * group's rename on to the accounts that name it.
 */
#include "config/access/group.h"

#include <cryptopp/cryptlib.h>

#include "config/access/access_help.h"
#include "config/access/access_member_helpers.h"
#include "config/access/account.h"
#include "config/sections/settings_enums.h"
#include "config/sections/settings_singleton.h"
#include "evaluators/language_text.h"
#include "evaluators/member_conditions.h"
#include "evaluators/validators.h"

namespace {

// Each help text for a shared member begins with this lead-in, so the text after it must read as
// the end of one sentence.
const WCHAR kPrefix[] = u"For members of this group whose individual settings are not defined differently, ";

// Builds a new string; for example, "whether login is allowed…" becomes "For members of this group
// whose individual settings are not defined differently, whether login is allowed…".
WString Prefixed(const WCHAR* rest) { return WString(kPrefix) + rest; }

// Help texts built once; MemberInfo keeps only references.
struct GroupHelp {
  WString loginAllowed = Prefixed(u"whether login is allowed by Halvern.");
  WString maxSessions = Prefixed(
      u"the maximal number of concurrent SSH sessions each user can establish. A limit of 1 keeps a user from "
      u"reconnecting when broken-session detection fails and the server believes an old session is still in "
      u"progress.");
  WString passwordAuth = Prefixed(u"whether password authentication is disabled, available, or required.");
  WString publicKeyAuth = Prefixed(u"whether public key authentication is disabled, available, or required.");
  WString permitRemoteAdmin = Prefixed(
      u"whether remote administration of the server (changing its settings, regenerating its keypair, viewing or "
      u"clearing its event log) is allowed. It requires administrative privileges and client software that "
      u"implements remote administration.");
  WString allowSessionJobBreakaway = Prefixed(
      u"whether programs may keep running after the SSH session has ended. Such programs are to be started with "
      u"the qzRun utility and its -brj parameter.");
  WString permitTerminalShell = Prefixed(
      u"whether terminal shell access is allowed. Note that denying it for security reasons requires further "
      u"restrictions, such as denying exec requests.");
  WString terminalShell = Prefixed(
      u"the program to use as the terminal shell; normally a command processor, but any text-mode program works. "
      u"Environment strings such as %USERNAME%, %USERDOMAIN%, %HALVERNGROUP%, %VIRTUSER% and %VIRTGROUP% are "
      u"expanded in the context of the logged-on user.");
  WString initDir = Prefixed(
      u"the initial directory for the terminal shell, exec requests and SFTP (unless an incompatible SFTP root "
      u"directory is set). Environment strings are expanded. If empty, the most suitable directory is used, such "
      u"as the user's home directory.");
  WString permitExecRequests = Prefixed(
      u"whether exec requests should be allowed. An exec request is a method of command execution that is more "
      u"appropriate for use by automated clients than a terminal shell.");
  WString execReqPrefix = Prefixed(
      u"what string to prefix before a command supplied in an exec request. If empty, commands like 'dir' will "
      u"need to be phrased fully as 'cmd /c dir' on the client.");
  WString permitScp = Prefixed(
      u"whether SCP file transfer should be allowed. Note that when 'Permit exec requests' is enabled, SCP is also "
      u"enabled implicitly.");
  WString permitSftp = Prefixed(
      u"whether SFTP file access should be allowed. The availability of SCP file transfer is unaffected by this "
      u"setting - that is affected by 'Permit SCP' and 'Permit exec requests'.");
  WString sftpRootDir = Prefixed(
      u"the root directory for SFTP file access; files outside it cannot be reached through SFTP. Environment "
      u"strings are expanded. \"\\\\\" permits access to all drives; if empty, the initial or home directory is "
      u"used. The restriction applies to SFTP only, not to SCP, terminal shells or exec requests.");
  WString permitC2SForwarding = Prefixed(
      u"whether the client may initiate client-2-server TCP/IP tunnelling ('port forwarding'), further restricted "
      u"by 'Connect rules'.");
  WString permitS2CForwarding = Prefixed(
      u"whether the client may request server-2-client TCP/IP tunnelling, further restricted by 'Listening "
      u"rules'.");
};

// Every RegisterCommonMembers call, for every entry and both forms, gets the same GroupHelp
// instance, so the prefixed strings are built on the first call only.
const GroupHelp& Help() { return SettingsSingleton<GroupHelp>(); }

// These two texts describe the rule lists themselves, not a per-member default, so they are not
// run through Prefixed.
const WCHAR kConnectRulesHelp[] =
    u"Rules that decide which target hosts and ports client-2-server forwarding may reach. Connections may be "
    u"redirected to other servers and ports, or sent through a SOCKS or HTTP CONNECT proxy by a configured proxy "
    u"profile.";
const WCHAR kListenRulesHelp[] =
    u"Rules that decide on which interfaces and ports the client may ask the server to listen, and from which "
    u"origin addresses connections to them are accepted.";
using access_members::ByteIs;
using access_members::ByteIsNot;
using access_members::kSrvSideFwdingHelp;
using access_members::NameRequiredWhileEnabled;

// Scans the list in index order and returns the first match as a signed index, or -1 for no match
// or an empty list. The matcher is a plain function pointer, so only captureless lambdas convert
// to it. For that reason the wanted name is passed along as the second argument rather than
// captured.
template <class List>
int32_t FindFirst(const List& list, bool (*match)(const Group&, const WString&), const WString& name) {
  for (uint32_t i = 0; i < list.Count(); ++i)
    if (match(list.GetAt(i), name)) return static_cast<int32_t>(i);
  return -1;
}

}  // namespace

// The base initializer stores the virtual flag before the body runs, so IsVirtual already gives
// the right answer when SetDefaults is called.
Group::Group(bool isVirtual) : VirtualEntry(isVirtual) { SetDefaults(false); }

Group::Group(const Group& other) = default;

// The base assignment runs before any field is copied. If it throws, none of this entry's fields
// has been changed yet. Every field is copied, including the ones not registered for this entry's
// form.
Group& Group::operator=(const Group& other) {
  if (this == &other) return *this;
  VirtualEntry::operator=(other);
  priority = other.priority;
  groupType = other.groupType;
  winDomain = other.winDomain;
  winAccount = other.winAccount;
  group = other.group;
  loginAllowed = other.loginAllowed;
  logonType = other.logonType;
  limitSessions = other.limitSessions;
  maxSessions = other.maxSessions;
  passwordAuth = other.passwordAuth;
  publicKeyAuth = other.publicKeyAuth;
  keys = other.keys;
  permitRemoteAdmin = other.permitRemoteAdmin;
  mapRemoteHomeDir = other.mapRemoteHomeDir;
  mapRememberedShares = other.mapRememberedShares;
  shares = other.shares;
  onLogonCmd = other.onLogonCmd;
  onLogoffCmd = other.onLogoffCmd;
  allowSessionJobBreakaway = other.allowSessionJobBreakaway;
  permitTerminalShell = other.permitTerminalShell;
  terminalShell = other.terminalShell;
  initDir = other.initDir;
  permitExecRequests = other.permitExecRequests;
  execReqPrefix = other.execReqPrefix;
  permitScp = other.permitScp;
  permitSftp = other.permitSftp;
  sftpRootDir = other.sftpRootDir;
  permitC2SForwarding = other.permitC2SForwarding;
  permitS2CForwarding = other.permitS2CForwarding;
  connectRules = other.connectRules;
  listenRules = other.listenRules;
  srvSideFwding = other.srvSideFwding;
  return *this;
}

Group::~Group() = default;

// The two forms register different identity members. Virtual entries are keyed by group name
// alone. Windows entries are keyed by priority, and type, domain and name are marked unique.
void Group::RegisterMembers(MemberMap& map) {
  if (IsVirtual()) {
    AddMember(map, MemberInfo::MakeUnicodeString(u"group", &group, u"Virtual Users")
                       .SetCaption(u"Group")
                       .SetSortKey()
                       .SetValidator(NameRule(true))
                       .SetHelp(u"The name of the group for which these settings apply."));
    // winDomain is shared by both forms. In a virtual entry it is the domain of the account to
    // impersonate; in a Windows entry, registered below, it is the domain of the group itself.
    AddMember(map, MemberInfo::MakeUnicodeString(u"winDomain", &winDomain, u"")
                       .SetCaption(u"Windows account domain")
                       .SetValidator(NameRule(false))
                       .SetHelp(u"The domain name of the Windows account to impersonate when virtual accounts of "
                                u"this group are logged in to. To specify a local Windows account, leave this "
                                u"setting empty."));
    AddMember(map, MemberInfo::MakeUnicodeString(u"winAccount", &winAccount, u"")
                       .SetCaption(u"Windows account name")
                       .SetValidator(NameRule(false))
                       .SetHelp(u"The Windows account name, without domain, to impersonate when virtual accounts "
                                u"of this group are logged in to."));
  } else {
    AddMember(map, MemberInfo::MakeWord32(u"priority", &priority, 100)
                       .SetCaption(u"Priority")
                       .SetSortKey()
                       .SetHelp(u"When a Windows account is in multiple Windows groups for which Halvern group "
                                u"settings entries exist; and when no group is explicitly configured as primary "
                                u"(either in Halvern settings for that account, or for that user in Active "
                                u"Directory); then the group settings entry with the lowest numeric priority value "
                                u"is used.\n\nNo two group settings entries can have equal priority."));
    // The default type is 0. DisplayName and IsDistinctFrom treat 0 as everyone, 1 as a local
    // group and 2 as a domain group.
    AddMember(map, MemberInfo::MakeByteEnum(u"groupType", &groupType, 0, SettingsSingleton<GroupTypeEnumInfo>())
                       .SetCaption(u"Group type")
                       .SetUnique()
                       .SetHelp(u"The type of the Windows group for which these settings are defined."));
    // The domain applies only when groupType is 2, so only domain groups use and check it.
    AddMember(map, MemberInfo::MakeUnicodeString(u"winDomain", &winDomain, u"")
                       .SetCaption(u"Domain")
                       .SetUnique()
                       .SetCondition(ByteIs(&groupType, 2))
                       .SetValidator(NameRequiredWhileEnabled())
                       .SetHelp(u"If 'Group type' is 'Domain', the Windows domain that this Windows group is part "
                                u"of."));
    // Local and domain groups need a name; an everyone entry (type 0) has none.
    AddMember(map, MemberInfo::MakeUnicodeString(u"group", &group, u"")
                       .SetCaption(u"Group")
                       .SetUnique()
                       .SetCondition(ByteIsNot(&groupType, 0))
                       .SetValidator(NameRequiredWhileEnabled())
                       .SetHelp(u"The name of the Windows group for which these settings apply."));
  }
  // The shared members come after the identity members for both forms.
  RegisterCommonMembers(map);
}

void Group::RegisterCommonMembers(MemberMap& map) {
  const bool isVirtual = IsVirtual();
  // Picks which variant of the shared help texts the entry gets.
  const AccessHelpOwner owner = isVirtual ? AccessHelpOwner::kVirtGroup : AccessHelpOwner::kGroup;
  const GroupHelp& help = Help();
  AddMember(map, MemberInfo::MakeBoolean(u"loginAllowed", &loginAllowed, 1)
                     .SetCaption(u"Login allowed")
                     .SetHelp(help.loginAllowed));
  // The default logon type depends on the form: 2 for virtual entries and 1 for Windows entries.
  AddMember(map, MemberInfo::MakeByteEnum(u"logonType", &logonType, isVirtual ? 2 : 1,
                                          SettingsSingleton<LogonTypeNDEnumInfo>())
                     .SetCaption(u"Logon type")
                     .SetHelp(LogonTypeHelp(owner)));
  AddMember(map,
            MemberInfo::MakeByteEnum(u"limitSessions", &limitSessions, 1, SettingsSingleton<LimitSessionsNDEnumInfo>())
                .SetCaption(u"Limit concurrent sessions")
                .SetHelp(LimitSessionsHelp(owner)));
  // The session limit must be between 1 and 9999 and defaults to 2. It applies only when
  // limitSessions is not 1.
  AddMember(map, MemberInfo::MakeWord32(u"maxSessions", &maxSessions, 2)
                     .SetCaption(u"Maximal concurrent sessions")
                     .SetValidator(new RangeValidator(1, 9999))
                     .SetCondition(ByteIsNot(&limitSessions, 1))
                     .SetHelp(help.maxSessions));
  AddMember(map, MemberInfo::MakeByteEnum(u"passwordAuth", &passwordAuth, 2, SettingsSingleton<AuthDispNDEnumInfo>())
                     .SetCaption(u"Password authentication")
                     .SetHelp(help.passwordAuth));
  AddMember(map, MemberInfo::MakeByteEnum(u"publicKeyAuth", &publicKeyAuth, 2, SettingsSingleton<AuthDispNDEnumInfo>())
                     .SetCaption(u"Public key authentication")
                     .SetHelp(help.publicKeyAuth));
  // The key list applies only while publicKeyAuth is not 1.
  AddMember(map, MemberInfo::MakeConstructed(u"keys", &keys)
                     .SetCaption(u"Public keys")
                     .SetCondition(ByteIsNot(&publicKeyAuth, 1))
                     .SetHelp(u"A list of public keys that ANY member of the group can use to log in. Note that "
                              u"this is less secure than configuring different public keys in settings for each "
                              u"individual user."));
  AddMember(map, MemberInfo::MakeBoolean(u"permitRemoteAdmin", &permitRemoteAdmin, 1)
                     .SetCaption(u"Permit remote administration")
                     .SetHelp(help.permitRemoteAdmin));
  AddMember(map, MemberInfo::MakeBoolean(u"mapRemoteHomeDir", &mapRemoteHomeDir, 0)
                     .SetCaption(u"Map remote home directory")
                     .SetHelp(MapRemoteHomeDirHelp(owner)));
  AddMember(map, MemberInfo::MakeBoolean(u"mapRememberedShares", &mapRememberedShares, 0)
                     .SetCaption(u"Map remembered shares")
                     .SetHelp(MapRememberedSharesHelp(owner)));
  AddMember(map, MemberInfo::MakeConstructed(u"shares", &shares)
                     .SetCaption(u"Shares to map")
                     .SetHelp(u"A list of remote shared directories that should be mapped to local drives for "
                              u"members of this group on login."));
  AddMember(map, MemberInfo::MakeConstructed(u"onLogonCmd", &onLogonCmd)
                     .SetCaption(u"On-logon command")
                     .SetHelp(u"If configured, for members of this group, this command will be executed "
                              u"immediately after the user is authenticated and successfully logged in and before "
                              u"any other SSH session activity takes place."));
  AddMember(map, MemberInfo::MakeConstructed(u"onLogoffCmd", &onLogoffCmd)
                     .SetCaption(u"On-logoff command")
                     .SetHelp(u"If configured, for members of this group, this command will be executed "
                              u"immediately after the user disconnects a successfully established session."));
  AddMember(map, MemberInfo::MakeBoolean(u"allowSessionJobBreakaway", &allowSessionJobBreakaway, 0)
                     .SetCaption(u"Allow session job breakaway")
                     .SetHelp(help.allowSessionJobBreakaway));
  AddMember(map, MemberInfo::MakeBoolean(u"permitTerminalShell", &permitTerminalShell, 1)
                     .SetCaption(u"Permit terminal shell")
                     .SetHelp(help.permitTerminalShell));
  AddMember(map, MemberInfo::MakeUnicodeString(u"terminalShell", &terminalShell, u"cmd.exe")
                     .SetCaption(u"Terminal shell")
                     .SetCondition(ByteIs(&permitTerminalShell, 1))
                     .SetBrowseKind(1)
                     .SetHelp(help.terminalShell));
  AddMember(map, MemberInfo::MakeUnicodeString(u"initDir", &initDir, u"")
                     .SetCaption(u"Initial directory")
                     .SetBrowseKind(2)
                     .SetHelp(help.initDir));
  AddMember(map, MemberInfo::MakeBoolean(u"permitExecRequests", &permitExecRequests, 1)
                     .SetCaption(u"Permit exec requests")
                     .SetHelp(help.permitExecRequests));
  // The default prefix ends in a space, so the client's command is appended directly after it.
  AddMember(map, MemberInfo::MakeUnicodeString(u"execReqPrefix", &execReqPrefix, u"cmd.exe /c ")
                     .SetCaption(u"Exec request prefix")
                     .SetCondition(ByteIs(&permitExecRequests, 1))
                     .SetHelp(help.execReqPrefix));
  // This member applies only while exec requests are off, since, as its help says, exec requests
  // imply SCP.
  AddMember(map, MemberInfo::MakeBoolean(u"permitScp", &permitScp, 1)
                     .SetCaption(u"Permit SCP")
                     .SetCondition(ByteIs(&permitExecRequests, 0))
                     .SetHelp(help.permitScp));
  AddMember(map,
            MemberInfo::MakeBoolean(u"permitSftp", &permitSftp, 1).SetCaption(u"Permit SFTP").SetHelp(help.permitSftp));
  // The default is two backslashes, which the help describes as access to all drives.
  AddMember(map, MemberInfo::MakeUnicodeString(u"sftpRootDir", &sftpRootDir, u"\\\\")
                     .SetCaption(u"SFTP root directory")
                     .SetCondition(ByteIs(&permitSftp, 1))
                     .SetBrowseKind(2)
                     .SetHelp(help.sftpRootDir));
  AddMember(map, MemberInfo::MakeBoolean(u"permitC2SForwarding", &permitC2SForwarding, 1)
                     .SetCaption(u"Permit C2S port forwarding")
                     .SetHelp(help.permitC2SForwarding));
  AddMember(map, MemberInfo::MakeBoolean(u"permitS2CForwarding", &permitS2CForwarding, 1)
                     .SetCaption(u"Permit S2C port forwarding")
                     .SetHelp(help.permitS2CForwarding));
  // Connect rules apply only while client-to-server forwarding is on. UpdateNestedFlag is set here
  // and on srvSideFwding, but not on listenRules.
  AddMember(map, MemberInfo::MakeConstructed(u"connectRules", &connectRules)
                     .SetCaption(u"Connect rules")
                     .SetCondition(ByteIs(&permitC2SForwarding, 1))
                     .UpdateNestedFlag()
                     .SetHelp(kConnectRulesHelp));
  AddMember(map, MemberInfo::MakeConstructed(u"listenRules", &listenRules)
                     .SetCaption(u"Listening rules")
                     .SetCondition(ByteIs(&permitS2CForwarding, 1))
                     .SetHelp(kListenRulesHelp));
  AddMember(map, MemberInfo::MakeConstructed(u"srvSideFwding", &srvSideFwding)
                     .SetCaption(u"Server-side forwarding")
                     .UpdateNestedFlag()
                     .SetHelp(kSrvSideFwdingHelp));
}

// Mixing the two forms throws, so a list can only hold one form. Virtual entries compare by name
// with A-Z folded. Windows entries compare their unsigned priorities with < and >, so 0xFFFFFFFF
// sorts after every other value; for example, 100 against 0xFFFFFFFF gives -1.
int Group::CompareSortOrder(const Group& a, const Group& b) {
  if (a.IsVirtual() != b.IsVirtual())
    throw CryptoPP::InvalidArgument(
        "Group::CompareSortOrder(): one of the supplied groups is virtual while the other is not");
  if (a.IsVirtual()) return CompareUnitsFoldingAZ(a.group, b.group, true);
  return a.priority < b.priority ? -1 : (a.priority > b.priority ? 1 : 0);
}

// Checked in this order: any virtual entry counts as distinct, and so does a different type. Two
// type-0 entries are always duplicates. Differing names are distinct. Two type-1 entries with the
// same name are duplicates. Every other type also compares domains. For example, type-2 entries
// "Admins" in "CORP" and "admins" in "corp" are duplicates.
bool Group::IsDistinctFrom(const Group& candidate) const {
  if (IsVirtual() || candidate.IsVirtual()) return true;
  if (groupType != candidate.groupType) return true;
  if (groupType == 0) return false;
  if (CompareUnitsFoldingAZ(group, candidate.group, true) != 0) return true;
  if (groupType == 1) return false;
  return CompareUnitsFoldingAZ(winDomain, candidate.winDomain, true) != 0;
}

// An empty domain is shown as "..."; for example, the domain "CORP" with the group "Admins" shows
// "CORP\Admins", and an empty domain shows "...\Admins". Any type above 2 gives the unrecognized
// text.
WString Group::DisplayName() const {
  if (IsVirtual()) return group;
  switch (groupType) {
    case 0:
      return u"(Everyone)";
    case 1:
      return group;
    case 2:
      return (winDomain.empty() ? WString(u"...") : winDomain) + u"\\" + group;
    default:
      return u"(Unrecognized group type)";
  }
}

// Group(false) applies the usual Windows defaults first; only the fields listed below are then
// overridden. The strings, key list, share list, commands and rule lists keep those defaults. The
// maximum priority places this entry after every other Windows entry in CompareSortOrder order.
NoPermGroup::NoPermGroup() : Group(false) {
  priority = 0xFFFFFFFFu;
  groupType = 0;
  loginAllowed = 0;
  logonType = 2;
  passwordAuth = 1;
  publicKeyAuth = 1;
  permitRemoteAdmin = 0;
  mapRemoteHomeDir = 0;
  mapRememberedShares = 0;
  allowSessionJobBreakaway = 0;
  permitTerminalShell = 0;
  permitExecRequests = 0;
  permitScp = 0;
  permitSftp = 0;
  permitC2SForwarding = 0;
  permitS2CForwarding = 0;
}

// Every caller gets a reference to the one program-wide instance.
const NoPermGroup& TheNoPermGroup() { return SettingsSingleton<NoPermGroup>(); }

// The default-entry flag is set before SetDefaults, so SetDefaults already sees it on.
WinGroupsList::WinGroupsList() {
  SetHasDefaultEntry(true);
  SetDefaults(true);
}

// The base is default-constructed rather than copied. This sets the default-entry flag before the
// other list's contents are assigned in, matching the order in the default constructor.
WinGroupsList::WinGroupsList(const WinGroupsList& other) : SortedListEvaluator<Group>() {
  SetHasDefaultEntry(true);
  SortedListEvaluator<Group>::operator=(other);
}

VirtGroupsList::VirtGroupsList() {
  SetHasDefaultEntry(true);
  SetDefaults(true);
}

// Same order as the Windows list. m_accounts keeps its nullptr initializer because only list
// contents are assigned.
VirtGroupsList::VirtGroupsList(const VirtGroupsList& other) : SortedListEvaluator<VirtGroup>() {
  SetHasDefaultEntry(true);
  SortedListEvaluator<VirtGroup>::operator=(other);
}

// The early return compares the names exactly, but the account match below folds A-Z. So a
// case-only rename, for example "Ops" to "OPS", still runs and rewrites accounts naming "ops" or
// "Ops". Each matching account receives the new name exactly as typed.
void VirtGroupsList::EntryEdited(const VirtGroup& before, VirtGroup& after) {
  if (m_accounts == nullptr || before.group == after.group) return;
  for (uint32_t i = 0; i < m_accounts->Count(); ++i) {
    Account& account = m_accounts->GetAt(i);
    if (CompareUnitsFoldingAZ(account.group, before.group, true) == 0) account.group = after.group;
  }
}

// The name argument is ignored, so an empty string is passed.
int32_t FindEveryoneGroup(const WinGroupsList& list) {
  return FindFirst(
      list, [](const Group& entry, const WString&) { return entry.groupType == 0; }, WString());
}

int32_t FindLocalGroup(const WinGroupsList& list, const WString& name) {
  return FindFirst(
      list,
      [](const Group& entry, const WString& wanted) {
        return entry.groupType == 1 && CompareUnitsFoldingAZ(entry.group, wanted, true) == 0;
      },
      name);
}

// The lambda takes Group even though the list holds VirtGroup entries; this works because
// VirtGroup derives from Group. It matches every entry whose name is equal with A-Z folded.
int32_t FindVirtGroup(const VirtGroupsList& list, const WString& name) {
  return FindFirst(
      list,
      [](const Group& entry, const WString& wanted) { return CompareUnitsFoldingAZ(entry.group, wanted, true) == 0; },
      name);
}
