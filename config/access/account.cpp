/*
 * Account is one settings entry, either for a Windows account or, when built as virtual, for a
 * virtual account. RegisterMembers first registers the identity members of that kind. A virtual
 * entry gets its name, password, virtual group and backing Windows account; a Windows entry gets
 * its domain, name and an optionally forced group. RegisterCommonMembers then adds the members
 * both kinds share: login, authentication, sessions, drive mapping, commands, shell, exec, file
 * transfer and forwarding. Many members carry conditions built from pointers to other byte members
 * of the same object. CompareSortOrder orders two entries of the same kind by the same members
 * that RegisterMembers marks as sort keys.
 */
#include "config/access/account.h"

#include <cryptopp/cryptlib.h>

#include "config/access/access_help.h"
#include "config/access/access_member_helpers.h"
#include "config/sections/settings_enums.h"
#include "config/sections/settings_singleton.h"
#include "evaluators/language_text.h"
#include "evaluators/member_conditions.h"
#include "evaluators/validators.h"

namespace {

// Help texts of the two forwarding rule members, kept apart because they are long.
const WCHAR kConnectRulesHelp[] =
    u"Rules that decide which target hosts and ports client-2-server forwarding may reach for this user. "
    u"Connections may be redirected to other servers and ports, or sent through a SOCKS or HTTP CONNECT proxy by "
    u"a configured proxy profile.";
const WCHAR kListenRulesHelp[] =
    u"Rules that decide on which interfaces and ports this user may ask the server to listen, and from which "
    u"origin addresses connections to them are accepted.";
using access_members::ByteIs;
using access_members::ByteIsNot;
using access_members::kSrvSideFwdingHelp;
using access_members::NameRequiredWhileEnabled;

// The shared enum description for the yes/no byte members, obtained through SettingsSingleton.
const EnumInfo& YesNo() { return SettingsSingleton<DefaultYesNoEnumInfo>(); }

}  // namespace

// The kind goes to the VirtualEntry base, and IsVirtual() reads it back wherever members are
// registered or compared.
Account::Account(bool isVirtual) : VirtualEntry(isVirtual) { SetDefaults(false); }

Account::Account(const Account& other) = default;

Account& Account::operator=(const Account& other) {
  // Self-assignment returns at once.
  if (this == &other) return *this;
  // The base part is copied first, then each member listed below. A member added to the class
  // copies only if it is also added here.
  VirtualEntry::operator=(other);
  virtAccount = other.virtAccount;
  virtPassword = other.virtPassword;
  useDefaultWinAccount = other.useDefaultWinAccount;
  winDomain = other.winDomain;
  winAccount = other.winAccount;
  specifyGroup = other.specifyGroup;
  groupType = other.groupType;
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
  useDefaultTerminalShell = other.useDefaultTerminalShell;
  terminalShell = other.terminalShell;
  useDefaultInitDir = other.useDefaultInitDir;
  initDir = other.initDir;
  permitExecRequests = other.permitExecRequests;
  useDefaultExecReqPrefix = other.useDefaultExecReqPrefix;
  execReqPrefix = other.execReqPrefix;
  permitScp = other.permitScp;
  permitSftp = other.permitSftp;
  useDefaultSftpRootDir = other.useDefaultSftpRootDir;
  sftpRootDir = other.sftpRootDir;
  permitC2SForwarding = other.permitC2SForwarding;
  permitS2CForwarding = other.permitS2CForwarding;
  connectRules = other.connectRules;
  listenRules = other.listenRules;
  srvSideFwding = other.srvSideFwding;
  return *this;
}

Account::~Account() = default;

void Account::RegisterMembers(MemberMap& map) {
  // A virtual entry is identified only by virtAccount, which is its sole sort key. This matches
  // CompareSortOrder.
  if (IsVirtual()) {
    AddMember(map, MemberInfo::MakeUnicodeString(u"virtAccount", &virtAccount, u"")
                       .SetCaption(u"Virtual account name")
                       .SetSortKey()
                       .SetValidator(NameRule(true))
                       .SetHelp(u"The name of the virtual account. A Windows account of the same name is shadowed "
                                u"by it and can then be logged in to only fully qualified, as 'domain\\user' or "
                                u"'computer\\user'."));
    AddMember(map, MemberInfo::MakeConstructed(u"virtPassword", &virtPassword)
                       .SetCaption(u"Virtual account password")
                       .SetHelp(u"The password that will be accepted for login into the virtual account."));
    // The offered values come from the query over the group member of the entries under
    // access.virtGroups; a non-empty name is required.
    AddMember(map, MemberInfo::MakeUnicodeString(u"group", &group, u"")
                       .SetCaption(u"Virtual group")
                       .SetValidator(new NonEmptyValidator())
                       .SetValuesQuery(u"$access.virtGroups.All.group")
                       .SetHelp(u"The virtual group of which this virtual account is a member."));
    AddSeparator(map);
    // Defaults to 1. winDomain and winAccount below apply only while it is 0, that is, when this
    // entry names its own backing Windows account.
    AddMember(map, MemberInfo::MakeBoolean(u"useDefaultWinAccount", &useDefaultWinAccount, 1)
                       .SetCaption(u"Use default Windows account")
                       .SetHelp(u"A Windows account is needed to provide security context when a virtual account "
                                u"user logs in. This setting determines whether to use the account configured in "
                                u"group settings or the one specified here."));
    AddMember(map, MemberInfo::MakeUnicodeString(u"winDomain", &winDomain, u"")
                       .SetCaption(u"Windows account domain")
                       .SetCondition(ByteIs(&useDefaultWinAccount, 0))
                       .SetValidator(NameRule(false))
                       .SetHelp(u"The domain name of the Windows account to impersonate when this virtual account "
                                u"is logged in to. For local accounts, leave this setting empty."));
    // The account name is required only while the member is enabled, i.e. while
    // useDefaultWinAccount is 0, and it may never have a blank at either end.
    AddMember(map, MemberInfo::MakeUnicodeString(u"winAccount", &winAccount, u"")
                       .SetCaption(u"Windows account name")
                       .SetCondition(ByteIs(&useDefaultWinAccount, 0))
                       .SetValidator(NameRequiredWhileEnabled())
                       .SetHelp(u"The Windows account name, without domain, to impersonate when this virtual "
                                u"account is logged in to. The account's password must be in the server's password "
                                u"cache before the virtual account can be used."));
  } else {
    // For a Windows entry, winDomain and winAccount are both sort keys, the domain before the
    // name, matching CompareSortOrder.
    AddMember(map, MemberInfo::MakeUnicodeString(u"winDomain", &winDomain, u"")
                       .SetCaption(u"Windows account domain")
                       .SetSortKey()
                       .SetValidator(NameRule(false))
                       .SetHelp(u"The domain name of the Windows account. For local accounts, leave this setting "
                                u"empty."));
    AddMember(map, MemberInfo::MakeUnicodeString(u"winAccount", &winAccount, u"")
                       .SetCaption(u"Windows account name")
                       .SetSortKey()
                       .SetValidator(NameRule(true))
                       .SetHelp(u"The Windows account name, without domain."));
    // Defaults to 0. groupType applies only when it is 1.
    AddMember(map, MemberInfo::MakeBoolean(u"specifyGroup", &specifyGroup, 0)
                       .SetCaption(u"Specify group")
                       .SetHelp(u"If enabled, Halvern treats the user as a member of the Windows group given here, "
                                u"even if the user is not. This has effect only when that group has an entry among "
                                u"the Windows groups. Otherwise the group entry of the user's primary group in the "
                                u"directory is used, failing that the first group by priority order of which the "
                                u"user is a member."));
    AddMember(map, MemberInfo::MakeByteEnum(u"groupType", &groupType, 0, SettingsSingleton<GroupTypeEnumInfo>())
                       .SetCaption(u"Group type")
                       .SetCondition(ByteIs(&specifyGroup, 1))
                       .SetHelp(u"See 'Specify group' help text."));
    // The condition is groupType != 0, chained with specifyGroup == 1.
    AddMember(map, MemberInfo::MakeUnicodeString(u"group", &group, u"")
                       .SetCaption(u"Group name")
                       .SetCondition(ByteIsNot(&groupType, 0, ByteIs(&specifyGroup, 1)))
                       .SetValidator(NameRequiredWhileEnabled())
                       .SetHelp(u"The name of the group, without domain; the domain is implicitly the account's "
                                u"own domain, if any. See also 'Specify group'."));
    AddSeparator(map);
  }
  // The common members come after the kind-specific ones and the separator, in the same order for
  // both kinds.
  RegisterCommonMembers(map);
}

void Account::RegisterCommonMembers(MemberMap& map) {
  // The help of logonType, limitSessions and the two mapping members depends on the kind. Virtual
  // accounts get the extra virtual-account paragraph in the mapping texts.
  const AccessHelpOwner owner = IsVirtual() ? AccessHelpOwner::kVirtAccount : AccessHelpOwner::kAccount;
  AddMember(map, MemberInfo::MakeByteEnum(u"loginAllowed", &loginAllowed, 0, YesNo())
                     .SetCaption(u"Login allowed")
                     .SetHelp(u"Whether login is allowed for this user by Halvern."));
  AddMember(map, MemberInfo::MakeByteEnum(u"logonType", &logonType, 0, SettingsSingleton<LogonTypeWDEnumInfo>())
                     .SetCaption(u"Logon type")
                     .SetHelp(LogonTypeHelp(owner)));
  AddMember(map,
            MemberInfo::MakeByteEnum(u"limitSessions", &limitSessions, 0, SettingsSingleton<LimitSessionsWDEnumInfo>())
                .SetCaption(u"Limit concurrent sessions")
                .SetHelp(LimitSessionsHelp(owner)));
  // Defaults to 2 and accepts 1 to 9999. Its condition chains limitSessions != 0 with
  // limitSessions != 1.
  AddMember(map, MemberInfo::MakeWord32(u"maxSessions", &maxSessions, 2)
                     .SetCaption(u"Maximal concurrent sessions")
                     .SetValidator(new RangeValidator(1, 9999))
                     .SetCondition(ByteIsNot(&limitSessions, 0, ByteIsNot(&limitSessions, 1)))
                     .SetHelp(u"The maximal number of concurrent SSH sessions this user can establish. A limit of "
                              u"1 keeps the user from reconnecting when broken-session detection fails."));
  // passwordAuth and publicKeyAuth share the same AuthDispWDEnumInfo description and both default
  // to 0.
  AddMember(map, MemberInfo::MakeByteEnum(u"passwordAuth", &passwordAuth, 0, SettingsSingleton<AuthDispWDEnumInfo>())
                     .SetCaption(u"Password authentication")
                     .SetHelp(u"Whether password authentication is disabled, allowed, or required for this user."));
  AddMember(map, MemberInfo::MakeByteEnum(u"publicKeyAuth", &publicKeyAuth, 0, SettingsSingleton<AuthDispWDEnumInfo>())
                     .SetCaption(u"Public key authentication")
                     .SetHelp(u"Whether public key authentication is disabled, allowed, or required for this user."));
  AddMember(map, MemberInfo::MakeConstructed(u"keys", &keys)
                     .SetCaption(u"Public keys")
                     .SetHelp(u"The public keys with which this user can log in. At least one key, here or in the "
                              u"group settings, is needed for public key authentication."));
  AddMember(map, MemberInfo::MakeByteEnum(u"permitRemoteAdmin", &permitRemoteAdmin, 0, YesNo())
                     .SetCaption(u"Permit remote administration")
                     .SetHelp(u"Whether remote administration of the server (changing its settings, regenerating "
                              u"its keypair, viewing or clearing its event log) is allowed for this user. It "
                              u"requires administrative privileges and client software that implements remote "
                              u"administration."));
  AddMember(map, MemberInfo::MakeByteEnum(u"mapRemoteHomeDir", &mapRemoteHomeDir, 0, YesNo())
                     .SetCaption(u"Map remote home directory")
                     .SetHelp(MapRemoteHomeDirHelp(owner)));
  AddMember(map, MemberInfo::MakeByteEnum(u"mapRememberedShares", &mapRememberedShares, 0, YesNo())
                     .SetCaption(u"Map remembered shares")
                     .SetHelp(MapRememberedSharesHelp(owner)));
  AddMember(map, MemberInfo::MakeConstructed(u"shares", &shares)
                     .SetCaption(u"Shares to map")
                     .SetHelp(u"A list of remote shared directories that should be mapped to local drives for this "
                              u"user on login."));
  AddMember(map, MemberInfo::MakeConstructed(u"onLogonCmd", &onLogonCmd)
                     .SetCaption(u"On-logon command")
                     .SetHelp(u"If configured, this command will be executed immediately after the user is "
                              u"authenticated and successfully logged in and before any other SSH session activity "
                              u"takes place."));
  AddMember(map, MemberInfo::MakeConstructed(u"onLogoffCmd", &onLogoffCmd)
                     .SetCaption(u"On-logoff command")
                     .SetHelp(u"If configured, this command will be executed immediately after the user disconnects "
                              u"a successfully established session."));
  AddMember(map, MemberInfo::MakeByteEnum(u"allowSessionJobBreakaway", &allowSessionJobBreakaway, 0, YesNo())
                     .SetCaption(u"Allow session job breakaway")
                     .SetHelp(u"Whether programs of this user may keep running after the SSH session ends. Such "
                              u"programs are to be started with the qzRun utility and its -brj parameter."));
  AddMember(map, MemberInfo::MakeByteEnum(u"permitTerminalShell", &permitTerminalShell, 0, YesNo())
                     .SetCaption(u"Permit terminal shell")
                     .SetHelp(u"Whether this user may have a terminal shell. Note that denying it for security "
                              u"reasons requires further restrictions, such as denying exec requests."));
  // This is the first of four pairs in which a useDefault flag (default 1) is followed by a value
  // that applies only while the flag is 0. The pairs are terminalShell, initDir, execReqPrefix and
  // sftpRootDir.
  AddMember(map, MemberInfo::MakeBoolean(u"useDefaultTerminalShell", &useDefaultTerminalShell, 1)
                     .SetCaption(u"Use default terminal shell")
                     .SetHelp(u"Whether to use the default terminal shell as configured in group settings, or the "
                              u"terminal shell specified here."));
  // Default "cmd.exe", used only when useDefaultTerminalShell is 0.
  AddMember(map, MemberInfo::MakeUnicodeString(u"terminalShell", &terminalShell, u"cmd.exe")
                     .SetCaption(u"Terminal shell")
                     .SetCondition(ByteIs(&useDefaultTerminalShell, 0))
                     .SetBrowseKind(1)
                     .SetHelp(u"The program to use as this user's terminal shell; normally a command processor, "
                              u"but any text-mode program works. Environment strings such as %USERNAME%, "
                              u"%USERDOMAIN%, %HALVERNGROUP%, %VIRTUSER% and %VIRTGROUP% are expanded in the "
                              u"context of the logged-on user."));
  AddMember(map, MemberInfo::MakeBoolean(u"useDefaultInitDir", &useDefaultInitDir, 1)
                     .SetCaption(u"Use default initial directory")
                     .SetHelp(u"Whether to use the default initial directory as configured in group settings, or "
                              u"the initial directory specified here."));
  AddMember(map, MemberInfo::MakeUnicodeString(u"initDir", &initDir, u"")
                     .SetCaption(u"Initial directory")
                     .SetCondition(ByteIs(&useDefaultInitDir, 0))
                     .SetBrowseKind(2)
                     .SetHelp(u"The initial directory for the terminal shell, exec requests and SFTP (unless an "
                              u"incompatible SFTP root directory is set). Environment strings are expanded. If "
                              u"empty, the most suitable directory is used, such as the user's home directory."));
  AddMember(map, MemberInfo::MakeByteEnum(u"permitExecRequests", &permitExecRequests, 0, YesNo())
                     .SetCaption(u"Permit exec requests")
                     .SetHelp(u"Whether exec requests should be allowed for this user. An exec request is a method "
                              u"of command execution that is more appropriate for use by automated clients than a "
                              u"terminal shell."));
  AddMember(map, MemberInfo::MakeBoolean(u"useDefaultExecReqPrefix", &useDefaultExecReqPrefix, 1)
                     .SetCaption(u"Use default exec request prefix")
                     .SetHelp(u"Whether to use the default exec request prefix as configured in group settings, or "
                              u"the exec request prefix specified here."));
  // The default ends in a space, so the client's command is simply appended after "/c".
  AddMember(map, MemberInfo::MakeUnicodeString(u"execReqPrefix", &execReqPrefix, u"cmd.exe /c ")
                     .SetCaption(u"Exec request prefix")
                     .SetCondition(ByteIs(&useDefaultExecReqPrefix, 0))
                     .SetHelp(u"What string to prefix before a command supplied in an exec request. If empty, "
                              u"commands like 'dir' will need to be phrased fully as 'cmd /c dir' on the client."));
  // The condition permitExecRequests != 1 pairs with the help text, which says SCP is already
  // implied when exec requests are permitted.
  AddMember(map, MemberInfo::MakeByteEnum(u"permitScp", &permitScp, 0, YesNo())
                     .SetCaption(u"Permit SCP")
                     .SetCondition(ByteIsNot(&permitExecRequests, 1))
                     .SetHelp(u"Whether SCP file transfer should be allowed for this user. Note that when 'Permit "
                              u"exec requests' is enabled, SCP is also enabled implicitly."));
  AddMember(map, MemberInfo::MakeByteEnum(u"permitSftp", &permitSftp, 0, YesNo())
                     .SetCaption(u"Permit SFTP")
                     .SetHelp(u"Whether SFTP file access should be allowed for this user. The availability of SCP "
                              u"file transfer is unaffected by this setting - that is affected by 'Permit exec "
                              u"requests'."));
  // Both SFTP root members carry permitSftp != 2. sftpRootDir additionally chains
  // useDefaultSftpRootDir == 0 in front of that test.
  AddMember(map, MemberInfo::MakeBoolean(u"useDefaultSftpRootDir", &useDefaultSftpRootDir, 1)
                     .SetCaption(u"Use default SFTP root directory")
                     .SetCondition(ByteIsNot(&permitSftp, 2))
                     .SetHelp(u"Whether to use the default SFTP root directory as configured in group settings, or "
                              u"the SFTP root directory specified here."));
  // The C++ literal u"\\\\" holds two backslash characters, the value the help text quotes as
  // permitting all drives.
  AddMember(map, MemberInfo::MakeUnicodeString(u"sftpRootDir", &sftpRootDir, u"\\\\")
                     .SetCaption(u"SFTP root directory")
                     .SetCondition(ByteIs(&useDefaultSftpRootDir, 0, ByteIsNot(&permitSftp, 2)))
                     .SetBrowseKind(2)
                     .SetHelp(u"The root directory for this user's SFTP file access; files outside it cannot be "
                              u"reached through SFTP. Environment strings are expanded. \"\\\\\" permits access to "
                              u"all drives; if empty, the initial or home directory is used. The restriction "
                              u"applies to SFTP only, not to SCP, terminal shells or exec requests."));
  AddMember(map, MemberInfo::MakeByteEnum(u"permitC2SForwarding", &permitC2SForwarding, 0, YesNo())
                     .SetCaption(u"Permit C2S port forwarding")
                     .SetHelp(u"Whether this user may initiate client-2-server TCP/IP tunnelling ('port "
                              u"forwarding'), further restricted by 'Connect rules'."));
  AddMember(map, MemberInfo::MakeByteEnum(u"permitS2CForwarding", &permitS2CForwarding, 0, YesNo())
                     .SetCaption(u"Permit S2C port forwarding")
                     .SetHelp(u"Whether this user may request server-2-client TCP/IP tunnelling, further "
                              u"restricted by 'Listening rules'."));
  // Each rule list is tied to its own permit member: connectRules to permitC2SForwarding != 2,
  // listenRules to permitS2CForwarding != 2.
  AddMember(map, MemberInfo::MakeConstructed(u"connectRules", &connectRules)
                     .SetCaption(u"Connect rules")
                     .SetCondition(ByteIsNot(&permitC2SForwarding, 2))
                     .UpdateNestedFlag()
                     .SetHelp(kConnectRulesHelp));
  AddMember(map, MemberInfo::MakeConstructed(u"listenRules", &listenRules)
                     .SetCaption(u"Listening rules")
                     .SetCondition(ByteIsNot(&permitS2CForwarding, 2))
                     .SetHelp(kListenRulesHelp));
  AddMember(map, MemberInfo::MakeConstructed(u"srvSideFwding", &srvSideFwding)
                     .SetCaption(u"Server-side forwarding")
                     .UpdateNestedFlag()
                     .SetHelp(kSrvSideFwdingHelp));
}

// Throws CryptoPP::InvalidArgument when one entry is virtual and the other is not. Virtual entries
// compare by virtAccount alone. Windows entries compare by winDomain first and fall back to
// winAccount only when the domains compare equal. For example, (CORP, bob) against (CORP, alice)
// is decided by the names, while any CORP entry against a different domain is decided by the
// domain alone.
int Account::CompareSortOrder(const Account& a, const Account& b) {
  if (a.IsVirtual() != b.IsVirtual())
    throw CryptoPP::InvalidArgument(
        "Account::CompareSortOrder(): one of the supplied accounts is virtual while the other is not");
  if (a.IsVirtual()) return CompareUnitsFoldingAZ(a.virtAccount, b.virtAccount, true);
  const int order = CompareUnitsFoldingAZ(a.winDomain, b.winDomain, true);
  return order != 0 ? order : CompareUnitsFoldingAZ(a.winAccount, b.winAccount, true);
}
