// The validity checks of a whole settings tree, run before a decoded tree is taken and
// before a tree is saved, and the same checks of one list entry for the editor.
#include <initializer_list>

#include "VoRarEzu/codec/codec_log.h"
#include "config/rules/proxy_profile_list.h"
#include "config/store/halvern_cfg.h"
#include "config/stream/settings_blob.h"

namespace {

[[noreturn]] void Refuse(const char16_t* text) { throw HalvernCfgException(text); }

void Require(bool ok, const char16_t* text) {
  if (!ok) Refuse(text);
}

bool InRange(uint32_t value, uint32_t low, uint32_t high) { return value >= low && value <= high; }

// A rule list's own check, its messages after the prefix.
template <class List>
void RequireValidList(List& list, const char16_t* prefix) {
  CodecLog log;
  if (!list.IsValid(log)) throw HalvernCfgException(WString(prefix) + CodecLogTextAnsi(log));
}

// Runs checks that throw HalvernCfgException: true, or false with the text.
template <class Checks>
bool Passes(WString& error, Checks&& checks) {
  try {
    checks();
    return true;
  } catch (const HalvernCfgException& e) {
    error = e.Message();
    return false;
  }
}

template <class Entry, class Check>
bool CheckInTree(const Evaluator& list, Evaluator& entry, WString& error, Check check) {
  auto* typed = dynamic_cast<Entry*>(&entry);
  SettingsRoot* tree = SettingsRoot::TreeOf(list);
  return typed == nullptr || tree == nullptr || Passes(error, [&] { check(*typed, *tree); });
}

bool AllIpProfilesKnown(ConnectRules& rules, const ProxyProfileList& profiles) {
  if (HasUnknownProxyProfile(rules.ipRules, profiles)) return false;
  for (uint32_t i = 0; i < rules.extraIpRules.Count(); ++i)
    if (HasUnknownProxyProfile(rules.extraIpRules.At(i), profiles)) return false;
  return true;
}

bool AllDnsProfilesKnown(ConnectRules& rules, const ProxyProfileList& profiles) {
  if (HasUnknownProxyProfile(rules.dnsNameRules, profiles)) return false;
  for (uint32_t i = 0; i < rules.extraDnsNameRules.Count(); ++i)
    if (HasUnknownProxyProfile(rules.extraDnsNameRules.At(i), profiles)) return false;
  return true;
}

}  // namespace

void HalvernCfg::ValidateGroup(Group& g, SettingsRoot& root) {
  const ProxyProfileList& profiles = root.proxyProfiles;
  if (g.IsVirtual()) {
    Require(!g.group.empty(), u"empty virtual group name");
  } else {
    Require(g.groupType <= 2, u"invalid windows group type");
    Require(g.groupType != 2 || !g.winDomain.empty(), u"empty windows group domain name");
    Require(g.groupType == 0 || !g.group.empty(), u"empty windows group name");
  }
  Require(InRange(g.logonType, 1, 2), u"invalid group logon type data");
  Require(InRange(g.limitSessions, 1, 3), u"invalid group limit sessions data");
  Require(InRange(g.maxSessions, 1, 9999), u"invalid group max sessions data");
  Require(InRange(g.passwordAuth, 1, 3), u"invalid group password authentication disposition data");
  Require(InRange(g.publicKeyAuth, 1, 3), u"invalid group public key authentication disposition data");
  Require(g.onLogonCmd.maxWaitTime <= 9999, u"invalid group on-logon cmd wait time data");
  Require(g.onLogoffCmd.maxWaitTime <= 9999, u"invalid group on-logoff cmd wait time data");
  RequireValidList(g.connectRules, u"invalid group connect rule data: ");
  RequireValidList(g.listenRules, u"invalid group listen rule data: ");
  Require(AllIpProfilesKnown(g.connectRules, profiles),
          u"undefined proxy profiles referenced in group ip connect rule data");
  Require(AllDnsProfilesKnown(g.connectRules, profiles),
          u"undefined proxy profiles referenced in group dnsname connect rule data");
  RequireValidList(g.srvSideFwding.c2s, u"invalid group server-side c2s rule data: ");
  Require(!HasUnknownProxyProfile(g.srvSideFwding.c2s, profiles),
          u"undefined proxy profiles referenced in group server-side c2s rule data");
  RequireValidList(g.srvSideFwding.s2c, u"invalid group server-side s2c rule data: ");
}

void HalvernCfg::ValidateAccount(Account& a, SettingsRoot& root) {
  const ProxyProfileList& profiles = root.proxyProfiles;
  if (a.IsVirtual()) {
    Require(!a.group.empty(), u"empty virtual account group name");
    Require(a.useDefaultWinAccount != 0 || !a.winAccount.empty(), u"empty virtual account windows account name");
  } else {
    Require(!a.winAccount.empty(), u"empty windows account name");
    Require(a.groupType <= 2, u"invalid account primary group type");
    Require(a.groupType != 2 || !a.winDomain.empty(), u"empty account group domain name");
    Require(a.groupType == 0 || !a.group.empty(), u"empty account group name");
  }
  Require(a.logonType <= 2, u"invalid account logon type data");
  Require(a.limitSessions <= 3, u"invalid account limit sessions data");
  Require(InRange(a.maxSessions, 1, 9999), u"invalid account max sessions data");
  Require(a.passwordAuth <= 3, u"invalid account password authentication disposition data");
  Require(a.publicKeyAuth <= 3, u"invalid account public key authentication disposition data");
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
  Require(AllIpProfilesKnown(a.connectRules, profiles),
          u"undefined proxy profiles referenced in account ip connect rule data");
  Require(AllDnsProfilesKnown(a.connectRules, profiles),
          u"undefined proxy profiles referenced in account dnsname connect rule data");
  RequireValidList(a.srvSideFwding.c2s, u"invalid account server-side c2s rule data: ");
  Require(!HasUnknownProxyProfile(a.srvSideFwding.c2s, profiles),
          u"undefined proxy profiles referenced in account server-side c2s rule data");
  RequireValidList(a.srvSideFwding.s2c, u"invalid account server-side s2c rule data: ");
}

void HalvernCfg::ValidateBinding(const Binding& binding) {
  Require(InRange(binding.m_port, 1, 65535), u"invalid server binding port");
}

void HalvernCfg::ValidateProxyProfileName(const ProxyProfile& profile) {
  Require(profile.m_profileName.size() != 0, u"empty proxy profile name");
}

void HalvernCfg::ValidateProxyProfile(ProxyProfile& profile) {
  CodecLog log;
  if (!profile.IsValid(log)) throw HalvernCfgException(WString(u"invalid proxy profile: ") + CodecLogTextAnsi(log));
}

void HalvernCfg::Validate(SettingsRoot& root) {
  ServerSettings& server = root.server;
  Require(server.bindings.Count() != 0, u"no bindings configured for the server to accept connections");
  for (uint32_t i = 0; i < server.bindings.Count(); ++i) ValidateBinding(server.bindings.GetAt(i));
  Require(InRange(server.acceptDelayMs, 1, 9999), u"invalid server accept delay");
  const LoggingSettings& lg = server.logging;
  Require(lg.eventLogLevel <= 4 || lg.eventLogLevel == 9, u"invalid event log log-level value");
  Require(lg.logFileLevel <= 4 || lg.logFileLevel == 9, u"invalid log file log-level value");
  Require(lg.logFileRolloverMb >= 1, u"invalid log file rollover megabytes");
  Require(lg.logFileRolloverBaseHr <= 23, u"invalid log file rollover base time");
  Require(InRange(lg.logFileRolloverRepeatHr, 1, 24) && 24 % lg.logFileRolloverRepeatHr == 0,
          u"invalid log file rollover repeat time");
  Require(InRange(server.qzterm.maxBufWidth, 40, 9999), u"invalid qzterm maximal buffer width value");
  Require(InRange(server.qzterm.maxBufHeight, 10, 99999), u"invalid qzterm maximal buffer height value");
  Require(InRange(server.qzterm.refreshDelay, 30, 5000), u"invalid qzterm minimal refresh delay value");
  Require(!root.algs.encr.nameList.empty(), u"at least one encryption method must be enabled");
  Require(!root.algs.cmpr.nameList.empty(), u"at least one compression method must be enabled");
  Require(!root.algs.mac.nameList.empty(), u"at least one MAC method must be enabled");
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
  for (uint32_t i = 0; i < profiles.Count(); ++i) ValidateProxyProfileName(profiles.GetAt(i));
  for (uint32_t i = 0; i < profiles.Count(); ++i) ValidateProxyProfile(profiles.GetAt(i));
  AccessSettings& access = root.access;
  for (uint32_t i = 0; i < access.winGroups.Count(); ++i) ValidateGroup(access.winGroups.GetAt(i), root);
  for (uint32_t i = 0; i < access.virtGroups.Count(); ++i) ValidateGroup(access.virtGroups.GetAt(i), root);
  for (uint32_t i = 0; i < access.winAccounts.Count(); ++i) ValidateAccount(access.winAccounts.GetAt(i), root);
  for (uint32_t i = 0; i < access.virtAccounts.Count(); ++i) ValidateAccount(access.virtAccounts.GetAt(i), root);
  Require(access.hosts.ipRules.Count() != 0 || access.hosts.dnsNameRules.Count() != 0,
          u"at least one rule should be present in the access control host list");
  RequireValidList(access.hosts, u"invalid host accept rule data: ");
}

bool SettingsRoot::CheckForSaving(WString& error) {
  return Passes(error, [&] { HalvernCfg::Validate(*this); });
}

SettingsRoot* SettingsRoot::TreeOf(const Evaluator& list) {
  RootEvaluator* model = list.EditorState().m_modelRoot;
  return model != nullptr ? dynamic_cast<SettingsRoot*>(&model->RootNode()) : nullptr;
}

bool BindingsList::CheckEntryForSaving(Evaluator& entry, WString& error) {
  auto* binding = dynamic_cast<Binding*>(&entry);
  return binding == nullptr || Passes(error, [&] { HalvernCfg::ValidateBinding(*binding); });
}

bool ProxyProfileList::CheckEntryForSaving(Evaluator& entry, WString& error) {
  auto* profile = dynamic_cast<ProxyProfile*>(&entry);
  return profile == nullptr || Passes(error, [&] {
           HalvernCfg::ValidateProxyProfileName(*profile);
           HalvernCfg::ValidateProxyProfile(*profile);
         });
}

bool WinGroupsList::CheckEntryForSaving(Evaluator& entry, WString& error) {
  return CheckInTree<Group>(*this, entry, error, HalvernCfg::ValidateGroup);
}

bool VirtGroupsList::CheckEntryForSaving(Evaluator& entry, WString& error) {
  return CheckInTree<Group>(*this, entry, error, HalvernCfg::ValidateGroup);
}

bool WinAccountsList::CheckEntryForSaving(Evaluator& entry, WString& error) {
  return CheckInTree<Account>(*this, entry, error, HalvernCfg::ValidateAccount);
}

bool VirtAccountsList::CheckEntryForSaving(Evaluator& entry, WString& error) {
  return CheckInTree<Account>(*this, entry, error, HalvernCfg::ValidateAccount);
}
