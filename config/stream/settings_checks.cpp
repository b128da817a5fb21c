// The validity checks of a whole settings tree, run before a decoded tree is taken and
// before a tree is saved (then with the checks that only saving runs), and the same
// checks of one list entry for the editor.
#include <initializer_list>
#include <string>

#include "VoRarEzu/codec/codec_log.h"
#include "VoRarEzu/text/text_convert.h"
#include "config/rules/proxy_profile_list.h"
#include "config/store/halvern_cfg.h"
#include "config/stream/settings_blob.h"
#include "evaluators/language_text.h"

namespace {

// Every failed check leaves through HalvernCfgException, the only exception that Passes turns into
// an error text.
[[noreturn]] void Refuse(const WString& text) { throw HalvernCfgException(text); }

void Require(bool ok, const char16_t* text) {
  if (!ok) Refuse(text);
}

// Both bounds are inclusive: InRange(9999, 1, 9999) is true and InRange(0, 1, 9999) is false.
bool InRange(uint32_t value, uint32_t low, uint32_t high) { return value >= low && value <= high; }

// A rule list's own check, its messages after the prefix.
template <class List>
void RequireValidList(List& list, const char16_t* prefix) {
  // A fresh log per call, so the text holds only this list's messages, converted from the ANSI
  // code page rather than from UTF-8 as the blob codec's text is.
  CodecLog log;
  if (!list.IsValid(log)) throw HalvernCfgException(WString(prefix) + CodecLogTextAnsi(log));
}

// Runs checks that throw HalvernCfgException: true, or false with the text.
template <class Checks>
bool Passes(WString& error, Checks&& checks) {
  // Only HalvernCfgException is caught; any other exception passes through to the caller. On
  // failure the exception's message replaces whatever `error` held.
  try {
    checks();
    return true;
  } catch (const HalvernCfgException& e) {
    error = e.Message();
    return false;
  }
}

// An entry of another type, or a list whose editor has no settings tree above it, passes without a
// check and leaves `error` untouched, because the group and account checks need the whole tree for
// proxy profiles and virtual groups.
template <class Entry, class Check>
bool CheckInTree(const Evaluator& list, Evaluator& entry, WString& error, Check check) {
  auto* typed = dynamic_cast<Entry*>(&entry);
  SettingsRoot* tree = SettingsRoot::TreeOf(list);
  return typed == nullptr || tree == nullptr || Passes(error, [&] { check(*typed, *tree); });
}

// Searches the main list first, then each extra list in order, and stops at the first rule naming
// a profile that is not in `profiles`; null means every reference was found.
template <class List, class Extra>
const NoCrtString* FirstUnknownIn(const List& rules, const Extra& extra, const ProxyProfileList& profiles) {
  const NoCrtString* unknown = FirstUnknownProxyProfile(rules, profiles);
  for (uint32_t i = 0; unknown == nullptr && i < extra.Count(); ++i)
    unknown = FirstUnknownProxyProfile(extra.At(i), profiles);
  return unknown;
}

WString Quoted(const WString& text) { return u"\"" + text + u"\""; }

// An empty name skips the conversion, so it shows as two quote marks with nothing between them.
WString QuotedUtf8(const NoCrtString& text) {
  WString wide;
  if (text.size() != 0) BytesToWide(StrRef(text.c_str(), text.size()), wide, kCodePageUtf8);
  return Quoted(wide);
}

// How the user finds an entry: its list's caption and its name.
WString Where(const Group& g) {
  // Windows groups are shown by DisplayName rather than by the raw group field.
  return (g.IsVirtual() ? u"virtual group " : u"Windows group ") + Quoted(g.DisplayName());
}

WString Where(const Account& a) {
  if (a.IsVirtual()) return u"virtual account " + Quoted(a.virtAccount);
  return u"Windows account " + Quoted(a.winDomain.empty() ? a.winAccount : a.winDomain + u"\\" + a.winAccount);
}

// A rule that names a profile the tree does not have: the check's text, then the name
// and where it is named.
void RequireKnownProfile(const NoCrtString* unknown, const char16_t* text, const WString& where,
                         const char16_t* rules) {
  // Null means nothing is unknown. Otherwise the message runs check text, profile, entry, rule
  // list, for example: `<text>: profile "P" in virtual group "G", Connect rules, IP rules`.
  if (unknown != nullptr)
    Refuse(WString(text) + u": profile " + QuotedUtf8(*unknown) + u" in " + where + u", " + rules);
}

// The proxy references of a group's or an account's rules.
template <class Entry>
void RequireKnownProfiles(Entry& e, const ProxyProfileList& profiles, const char16_t* ipText, const char16_t* dnsText) {
  // The entry's caption is built once and shared by the IP and the DNS name check.
  const WString where = Where(e);
  RequireKnownProfile(FirstUnknownIn(e.connectRules.ipRules, e.connectRules.extraIpRules, profiles), ipText, where,
                      u"Connect rules, IP rules");
  RequireKnownProfile(FirstUnknownIn(e.connectRules.dnsNameRules, e.connectRules.extraDnsNameRules, profiles), dnsText,
                      where, u"Connect rules, DNS name rules");
}

// What only saving refuses of a group or an account: shares without a remote directory.
template <class Entry>
void RequireShareDirs(Entry& e) {
  // Stops at the first share with an empty remote directory; shares after it are not looked at.
  for (uint32_t i = 0; i < e.shares.Count(); ++i)
    if (e.shares.GetAt(i).remoteDir.empty()) Refuse(u"empty share remote directory in " + Where(e));
}

}  // namespace

// Each check throws at its first failure, so the order of the checks decides which message the
// user sees. Proxy references are checked only in connect rules and in server-side C2S rules; S2C
// rules get just their list's own check.
void HalvernCfg::ValidateGroup(Group& g, SettingsRoot& root, bool forSaving) {
  const ProxyProfileList& profiles = root.proxyProfiles;
  if (g.IsVirtual()) {
    Require(!g.group.empty(), u"empty virtual group name");
  } else {
    // Windows group types run from 0 to 2. Type 2 also needs a domain, and every type except 0
    // needs a name; type 0 with no domain or name is the form the decoder gives the "everyone"
    // entry.
    Require(g.groupType <= 2, u"invalid windows group type");
    Require(g.groupType != 2 || !g.winDomain.empty(), u"empty windows group domain name");
    Require(g.groupType == 0 || !g.group.empty(), u"empty windows group name");
  }
  // The group fields start at 1, so 0 is refused here, whereas the matching account fields below
  // accept 0.
  Require(InRange(g.logonType, 1, 2), u"invalid group logon type data");
  Require(InRange(g.limitSessions, 1, 3), u"invalid group limit sessions data");
  Require(InRange(g.maxSessions, 1, 9999), u"invalid group max sessions data");
  Require(InRange(g.passwordAuth, 1, 3), u"invalid group password authentication disposition data");
  Require(InRange(g.publicKeyAuth, 1, 3), u"invalid group public key authentication disposition data");
  Require(g.onLogonCmd.maxWaitTime <= 9999, u"invalid group on-logon cmd wait time data");
  Require(g.onLogoffCmd.maxWaitTime <= 9999, u"invalid group on-logoff cmd wait time data");
  RequireValidList(g.connectRules, u"invalid group connect rule data: ");
  RequireValidList(g.listenRules, u"invalid group listen rule data: ");
  RequireKnownProfiles(g, profiles, u"undefined proxy profiles referenced in group ip connect rule data",
                       u"undefined proxy profiles referenced in group dnsname connect rule data");
  RequireValidList(g.srvSideFwding.c2s, u"invalid group server-side c2s rule data: ");
  RequireKnownProfile(FirstUnknownProxyProfile(g.srvSideFwding.c2s, profiles),
                      u"undefined proxy profiles referenced in group server-side c2s rule data", Where(g),
                      u"Server-side forwarding, Client-2-server");
  RequireValidList(g.srvSideFwding.s2c, u"invalid group server-side s2c rule data: ");
  // Only saving refuses empty share directories, so a loaded tree with such a share still passes
  // Validate.
  if (forSaving) RequireShareDirs(g);
}

// A virtual account must name its group. It needs a Windows account name unless
// useDefaultWinAccount is nonzero. Whether its group exists is checked only when saving, through
// HasVirtualGroup.
void HalvernCfg::ValidateAccount(Account& a, SettingsRoot& root, bool forSaving) {
  const ProxyProfileList& profiles = root.proxyProfiles;
  if (a.IsVirtual()) {
    Require(!a.group.empty(), u"empty virtual account group name");
    Require(a.useDefaultWinAccount != 0 || !a.winAccount.empty(), u"empty virtual account windows account name");
    if (forSaving && !HasVirtualGroup(root, a.group))
      Refuse(u"undefined virtual group referenced in virtual account data: group " + Quoted(a.group) + u" in " +
             Where(a));
  } else {
    // The group checks of a Windows account mirror those of a Windows group: type 0 to 2, a domain
    // for type 2, and a name for every type except 0.
    Require(!a.winAccount.empty(), u"empty windows account name");
    Require(a.groupType <= 2, u"invalid account primary group type");
    Require(a.groupType != 2 || !a.winDomain.empty(), u"empty account group domain name");
    Require(a.groupType == 0 || !a.group.empty(), u"empty account group name");
  }
  // Unlike the group checks, these account fields accept 0 as well as the values above it.
  Require(a.logonType <= 2, u"invalid account logon type data");
  Require(a.limitSessions <= 3, u"invalid account limit sessions data");
  // maxSessions keeps the same 1 to 9999 range as for groups, so 0 is refused here too.
  Require(InRange(a.maxSessions, 1, 9999), u"invalid account max sessions data");
  Require(a.passwordAuth <= 3, u"invalid account password authentication disposition data");
  Require(a.publicKeyAuth <= 3, u"invalid account public key authentication disposition data");
  // The permit and map fields below all take 0, 1 or 2.
  Require(a.permitRemoteAdmin <= 2, u"invalid account permit remote administration data");
  Require(a.mapRemoteHomeDir <= 2, u"invalid account map remote home dir data");
  Require(a.mapRememberedShares <= 2, u"invalid account map remembered shares data");
  Require(a.onLogonCmd.maxWaitTime <= 9999, u"invalid account on-logon cmd wait time data");
  Require(a.onLogoffCmd.maxWaitTime <= 9999, u"invalid account on-logoff cmd wait time data");
  Require(a.allowSessionJobBreakaway <= 2, u"invalid account allow session job breakaway data");
  Require(a.permitTerminalShell <= 2, u"invalid account permit terminal shell data");
  Require(a.permitExecRequests <= 2, u"invalid account permit exec request data");
  Require(a.permitScp <= 2, u"invalid account permit SCP data");
  Require(a.permitSftp <= 2, u"invalid account permit SFTP data");
  Require(a.permitC2SForwarding <= 2, u"invalid account permit C2S port forwarding data");
  Require(a.permitS2CForwarding <= 2, u"invalid account permit S2C port forwarding data");
  RequireValidList(a.connectRules, u"invalid account connect rule data: ");
  RequireValidList(a.listenRules, u"invalid account listen rule data: ");
  RequireKnownProfiles(a, profiles, u"undefined proxy profiles referenced in account ip connect rule data",
                       u"undefined proxy profiles referenced in account dnsname connect rule data");
  RequireValidList(a.srvSideFwding.c2s, u"invalid account server-side c2s rule data: ");
  RequireKnownProfile(FirstUnknownProxyProfile(a.srvSideFwding.c2s, profiles),
                      u"undefined proxy profiles referenced in account server-side c2s rule data", Where(a),
                      u"Server-side forwarding, Client-2-server");
  RequireValidList(a.srvSideFwding.s2c, u"invalid account server-side s2c rule data: ");
  if (forSaving) RequireShareDirs(a);
}

// Looks only among virtual groups, comparing with CompareUnitsFoldingAZ. The first match returns
// true, and an empty list returns false.
bool HalvernCfg::HasVirtualGroup(const SettingsRoot& root, const WString& name) {
  const VirtGroupsList& groups = root.access.virtGroups;
  for (uint32_t i = 0; i < groups.Count(); ++i)
    if (CompareUnitsFoldingAZ(groups.GetAt(i).group, name, true) == 0) return true;
  return false;
}

void HalvernCfg::ValidateBinding(const Binding& binding) {
  // Port 0 is refused; every other 16-bit port value passes.
  Require(InRange(binding.m_port, 1, 65535), u"invalid server binding port");
}

void HalvernCfg::ValidateProxyProfileName(const ProxyProfile& profile) {
  Require(profile.m_profileName.size() != 0, u"empty proxy profile name");
}

// The profile's own check, with its log's messages after the prefix.
void HalvernCfg::ValidateProxyProfile(ProxyProfile& profile) {
  CodecLog log;
  if (!profile.IsValid(log)) throw HalvernCfgException(WString(u"invalid proxy profile: ") + CodecLogTextAnsi(log));
}

void HalvernCfg::Validate(SettingsRoot& root) { ValidateTree(root, false); }

void HalvernCfg::ValidateForSaving(SettingsRoot& root) { ValidateTree(root, true); }

// Checks the server section, algorithms, session, proxy profiles, groups, accounts and host rules
// in that order, and stops at the first failure. `forSaving` adds the key exchange, Windows group,
// share directory, virtual group reference and member checks.
void HalvernCfg::ValidateTree(SettingsRoot& root, bool forSaving) {
  ServerSettings& server = root.server;
  Require(server.bindings.Count() != 0, u"no bindings configured for the server to accept connections");
  for (uint32_t i = 0; i < server.bindings.Count(); ++i) ValidateBinding(server.bindings.GetAt(i));
  Require(InRange(server.acceptDelayMs, 1, 9999), u"invalid server accept delay");
  const LoggingSettings& lg = server.logging;
  // Log levels 0 to 4 and 9 pass; 5 to 8 and anything above 9 are refused.
  Require(lg.eventLogLevel <= 4 || lg.eventLogLevel == 9, u"invalid event log log-level value");
  Require(lg.logFileLevel <= 4 || lg.logFileLevel == 9, u"invalid log file log-level value");
  Require(lg.logFileRolloverMb >= 1, u"invalid log file rollover megabytes");
  Require(lg.logFileRolloverBaseHr <= 23, u"invalid log file rollover base time");
  // The repeat must divide a day: 1, 2, 3, 4, 6, 8, 12 and 24 pass, while 5 fails because 24 % 5
  // is 4. The range test runs first, so the modulo never divides by 0.
  Require(InRange(lg.logFileRolloverRepeatHr, 1, 24) && 24 % lg.logFileRolloverRepeatHr == 0,
          u"invalid log file rollover repeat time");
  Require(InRange(server.qzterm.maxBufWidth, 40, 9999), u"invalid qzterm maximal buffer width value");
  Require(InRange(server.qzterm.maxBufHeight, 10, 99999), u"invalid qzterm maximal buffer height value");
  Require(InRange(server.qzterm.refreshDelay, 30, 5000), u"invalid qzterm minimal refresh delay value");
  Require(!root.algs.encr.nameList.empty(), u"at least one encryption method must be enabled");
  Require(!root.algs.cmpr.nameList.empty(), u"at least one compression method must be enabled");
  Require(!root.algs.mac.nameList.empty(), u"at least one MAC method must be enabled");
  // Older streams may hold none; a server that saves none would accept no connection.
  const KexAlgorithms& kex = root.algs.kex;
  if (forSaving)
    Require(!kex.nameList.empty() || !kex.gssNameList.empty(), u"at least one key exchange method must be enabled");
  const SessionSettings& se = root.session;
  Require(se.loginTimeout <= 999999, u"invalid login timeout value");
  Require(se.maxLoginAttempts <= 9999, u"invalid login attempts value");
  Require(se.loginAttemptDelay <= 999, u"invalid login attempt delay value");
  Require(se.ipBlockWindowSecs <= 99999, u"invalid ip block window value");
  Require(se.ipBlockThreshold <= 9999, u"invalid ip block threshold value");
  Require(se.ipBlockLockoutSecs <= 99999, u"invalid ip block lockout value");
  Require(se.pwCacheAutoSave <= 2, u"invalid password cache auto save setting");
  Require(InRange(se.kerberos5Auth, 1, 3), u"invalid kerberos5 authentication disposition setting");
  Require(InRange(se.ntlmAuth, 1, 3), u"invalid ntlm authentication disposition setting");
  Require(InRange(se.limitTotalSessions, 1, 3), u"invalid limit total sessions setting");
  Require(InRange(se.maxTotalSessions, 1, 9999), u"invalid max total sessions setting");
  Require(se.keepAliveTimeout <= 999999, u"invalid keep alive timeout value");
  Require(se.sessionTimeout <= 999999, u"invalid session timeout value");
  ProxyProfileList& profiles = root.proxyProfiles;
  // Every profile's name is checked before any profile's own check, so an empty name is reported
  // ahead of other profile errors.
  for (uint32_t i = 0; i < profiles.Count(); ++i) ValidateProxyProfileName(profiles.GetAt(i));
  for (uint32_t i = 0; i < profiles.Count(); ++i) ValidateProxyProfile(profiles.GetAt(i));
  AccessSettings& access = root.access;
  // A stream may load without one; the encoder writes none without one.
  if (forSaving)
    Require(access.winGroups.Count() != 0, u"Error encoding groups: there must be at least one Windows group entry");
  // Windows groups, then virtual groups, then Windows accounts, then virtual accounts, each in
  // list order.
  for (uint32_t i = 0; i < access.winGroups.Count(); ++i) ValidateGroup(access.winGroups.GetAt(i), root, forSaving);
  for (uint32_t i = 0; i < access.virtGroups.Count(); ++i) ValidateGroup(access.virtGroups.GetAt(i), root, forSaving);
  for (uint32_t i = 0; i < access.winAccounts.Count(); ++i)
    ValidateAccount(access.winAccounts.GetAt(i), root, forSaving);
  for (uint32_t i = 0; i < access.virtAccounts.Count(); ++i)
    ValidateAccount(access.virtAccounts.GetAt(i), root, forSaving);
  // Either list may be empty but not both; this is tested before the host list's own check.
  Require(access.hosts.ipRules.Count() != 0 || access.hosts.dnsNameRules.Count() != 0,
          u"at least one rule should be present in the access control host list");
  RequireValidList(access.hosts, u"invalid host accept rule data: ");
  // The rules between members, which a value the decoder would load back changed breaks
  // (an address with bits beyond its significant bits); a loaded tree passes them.
  WString message;
  WString path;
  // The failure reads `Member '<path>': <message>`, with both parts filled in by CheckMembersDeep.
  if (forSaving && !root.CheckMembersDeep(message, path, true)) Refuse(u"Member '" + path + u"': " + message);
}

// Runs the whole save path into a throwaway string: validation, encoding, the size limit, and the
// decode-and-recheck of the result.
bool SettingsRoot::CheckForSaving(WString& error) {
  std::string bytes;
  return HalvernCfg::EncodeForSaving(*this, bytes, error);
}

// Null when the list's editor has no model root or when that root's node is not a SettingsRoot.
SettingsRoot* SettingsRoot::TreeOf(const Evaluator& list) {
  RootEvaluator* model = list.EditorState().m_modelRoot;
  return model != nullptr ? dynamic_cast<SettingsRoot*>(&model->RootNode()) : nullptr;
}

bool BindingsList::CheckEntryForSaving(Evaluator& entry, WString& error) {
  auto* binding = dynamic_cast<Binding*>(&entry);
  // Entries that are not a Binding pass unchecked.
  return binding == nullptr || Passes(error, [&] { HalvernCfg::ValidateBinding(*binding); });
}

bool ProxyProfileList::CheckEntryForSaving(Evaluator& entry, WString& error) {
  auto* profile = dynamic_cast<ProxyProfile*>(&entry);
  // Name check first, so an unnamed profile reports that before anything its own check finds.
  return profile == nullptr || Passes(error, [&] {
           HalvernCfg::ValidateProxyProfileName(*profile);
           HalvernCfg::ValidateProxyProfile(*profile);
         });
}

bool WinGroupsList::CheckEntryForSaving(Evaluator& entry, WString& error) {
  // Saving checks of one group within its tree, so proxy profile references are checked against
  // the tree's profile list.
  return CheckInTree<Group>(*this, entry, error,
                            [](Group& g, SettingsRoot& r) { HalvernCfg::ValidateGroup(g, r, true); });
}

bool VirtGroupsList::CheckEntryForSaving(Evaluator& entry, WString& error) {
  return CheckInTree<Group>(*this, entry, error,
                            [](Group& g, SettingsRoot& r) { HalvernCfg::ValidateGroup(g, r, true); });
}

bool WinAccountsList::CheckEntryForSaving(Evaluator& entry, WString& error) {
  // Saving checks, so a virtual account naming a virtual group that the tree lacks is refused.
  return CheckInTree<Account>(*this, entry, error,
                              [](Account& a, SettingsRoot& r) { HalvernCfg::ValidateAccount(a, r, true); });
}

bool VirtAccountsList::CheckEntryForSaving(Evaluator& entry, WString& error) {
  return CheckInTree<Account>(*this, entry, error,
                              [](Account& a, SettingsRoot& r) { HalvernCfg::ValidateAccount(a, r, true); });
}

bool ShareList::CheckEntryForSaving(Evaluator& entry, WString& error) {
  auto* share = dynamic_cast<Share*>(&entry);
  // Only the remote directory is checked, with a message that has no entry caption because the
  // share alone does not know its group or account.
  return share == nullptr ||
         Passes(error, [&] { Require(!share->remoteDir.empty(), u"empty share remote directory"); });
}
