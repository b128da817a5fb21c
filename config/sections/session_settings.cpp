#include "config/sections/session_settings.h"

#include "config/sections/settings_enums.h"
#include "evaluators/member_conditions.h"
#include "evaluators/validators.h"

namespace {

// Values of the enumerations the conditions name.
constexpr BYTE kAuthRequired = 3;
constexpr BYTE kLimitNone = 1;

MemberInfo Limit(const WCHAR* name, uint32_t* field, uint32_t defaultValue, uint32_t min, uint32_t max,
                 const WCHAR* caption, const WCHAR* help) {
  return MemberInfo::MakeWord32(name, field, defaultValue)
      .SetValidator(new RangeValidator(min, max))
      .SetCaption(caption)
      .SetHelp(help);
}

}  // namespace

const WString& SessionsWithProcessesHelp() {
  static const WString text =
      u"With 'Sessions with processes', the limit counts only sessions that have active child processes. A "
      u"child process is started for every SFTP session, SCP transfer, terminal session or exec request, and "
      u"each such session occupies one desktop heap. A desktop heap is 512 kB by default, and all desktop heaps "
      u"together are limited to 48 MB system-wide, so on busy servers desktop heaps are usually the first "
      u"resource to run out; other non-interactive processes (services, scheduled tasks, CGI scripts) then "
      u"fail to start. The desktop heap size can be lowered in the registry, at the cost of some applications. "
      u"See the operating system vendor's knowledge-base article 142676.";
  return text;
}

const WString& LimitTotalSessionsHelp() {
  static const WString text =
      u"Whether to restrict the total number of concurrent SSH sessions that this server will accept.\n\n" +
      SessionsWithProcessesHelp();
  return text;
}

SessionSettings::SessionSettings() { SessionSettings::SetDefaults(false); }

SessionSettings::~SessionSettings() = default;

void SessionSettings::RegisterMembers(MemberMap& map) {
  AddMember(map, MemberInfo::MakeUnicodeString(u"bannerFile", &bannerFile, u"")
                     .SetBrowseKind(1)
                     .SetCaption(u"Banner message file")
                     .SetHelp(u"When a file name is given, the file's contents are sent to the client as a banner "
                              u"before authentication, which some jurisdictions require for legal protection. A "
                              u"file not in UTF-8 is converted to UTF-8. Many clients do not display the banner."));
  AddSeparator(map);
  AddMember(map, Limit(u"loginTimeout", &loginTimeout, 60, 0, 999999, u"Login timeout (s)",
                       u"The number of seconds from the start of a session to successful authentication. 0 "
                       u"means no limit, which is not recommended because it invites denial of service."));
  AddMember(map, Limit(u"maxLoginAttempts", &maxLoginAttempts, 3, 0, 9999, u"Maximum login attempts",
                       u"The number of login attempts after which the server ends the session. 0 means no "
                       u"limit, which is not recommended because it invites denial of service and password "
                       u"guessing."));
  AddMember(map, Limit(u"loginAttemptDelay", &loginAttemptDelay, 3, 0, 999, u"Login attempt delay (s)",
                       u"The number of seconds that Halvern will wait before accepting a new login attempt after "
                       u"a previous login attempt with the same username or from the same IP address has "
                       u"failed."));
  AddSeparator(map);
  AddMember(map, Limit(u"ipBlockWindowSecs", &ipBlockWindowSecs, 300, 0, 99999, u"IP blocking - window duration (s)",
                       u"The duration of time, in seconds, to take into account when deciding whether an IP "
                       u"address should be temporarily blocked"));
  AddMember(map, Limit(u"ipBlockThreshold", &ipBlockThreshold, 20, 0, 9999, u"IP blocking - threshold",
                       u"An IP address will be temporarily blocked if it originates more than this number of "
                       u"failed login attempts in any window time interval."));
  AddMember(map, Limit(u"ipBlockLockoutSecs", &ipBlockLockoutSecs, 3600, 0, 99999, u"IP blocking - lockout time (s)",
                       u"The number of seconds an IP address will remain blocked after the failed login attempt "
                       u"threshold has been exceeded."));
  AddSeparator(map);
  AddMember(map, MemberInfo::MakeByteEnum(u"pwCacheAutoSave", &pwCacheAutoSave, 1,
                                          SettingsSingleton<PwCacheAutoSaveEnumInfo>())
                     .SetCaption(u"Password cache auto-save behavior")
                     .SetHelp(u"Whether passwords are saved in the server's password cache, which public-key "
                              u"authentication needs: never, only for accounts that use public-key "
                              u"authentication, or for all accounts."));
  AddMember(map, MemberInfo::MakeBoolean(u"clearPwFromCacheOnFailure", &clearPwFromCacheOnFailure, 0)
                     .SetCaption(u"Clear password from cache on failure")
                     .SetHelp(u"When a login that passed public-key or virtual-account authentication still fails "
                              u"in Windows (a wrong cached password, no domain controller ...), Windows does not "
                              u"tell why. When enabled, the cached password is then cleared and must be entered "
                              u"again; when disabled, a bad cached password may lead to the account being locked "
                              u"out."));
  AddSeparator(map);
  const AuthDispNDEnumInfo& dispositions = SettingsSingleton<AuthDispNDEnumInfo>();
  AddMember(map, MemberInfo::MakeByteEnum(u"kerberos5Auth", &kerberos5Auth, 2, dispositions)
                     .SetCaption(u"Kerberos 5 authentication")
                     .SetCondition(MakeByteNotEqualCondition(&ntlmAuth, ByteConditionOperands(kAuthRequired), nullptr))
                     .SetHelp(u"Halvern supports Kerberos 5 user authentication via SSPI/GSSAPI. This setting "
                              u"controls whether Kerberos 5 is disabled, allowed, or required."));
  AddMember(map,
            MemberInfo::MakeByteEnum(u"ntlmAuth", &ntlmAuth, 2, dispositions)
                .SetCaption(u"NTLM authentication")
                .SetCondition(MakeByteNotEqualCondition(&kerberos5Auth, ByteConditionOperands(kAuthRequired), nullptr))
                .SetHelp(u"Halvern supports NTLM user authentication via SSPI/GSSAPI. This setting controls "
                         u"whether NTLM is disabled, allowed, or required."));
  AddSeparator(map);
  AddMember(map, MemberInfo::MakeByteEnum(u"limitTotalSessions", &limitTotalSessions, 2,
                                          SettingsSingleton<LimitSessionsNDEnumInfo>())
                     .SetCaption(u"Limit total sessions")
                     .SetHelp(LimitTotalSessionsHelp()));
  AddMember(map, Limit(u"maxTotalSessions", &maxTotalSessions, 60, 1, 9999, u"Maximal total sessions",
                       u"The total number of simultaneous sessions, regardless of user name. With a limit of 1 "
                       u"nobody can connect while the server wrongly believes that a broken earlier session is "
                       u"still in progress.")
                     .SetCondition(
                         MakeByteNotEqualCondition(&limitTotalSessions, ByteConditionOperands(kLimitNone), nullptr)));
  AddSeparator(map);
  AddMember(map, MemberInfo::MakeBoolean(u"startReexchange", &startReexchange, 1)
                     .SetCaption(u"Start key re-exchange")
                     .SetHelp(u"When enabled, the server starts key re-exchange at regular intervals during a "
                              u"session. When disabled, it still accepts re-exchange started by the client."));
  AddMember(map,
            Limit(u"keepAliveTimeout", &keepAliveTimeout, 60, 0, 999999, u"Keep-alive / broken session detection (s)",
                  u"After this many seconds without traffic the server sends a small packet, to find out "
                  u"whether the client is still there and to keep intermediate hosts from dropping the "
                  u"connection. 0 disables it."));
  AddMember(map, Limit(u"sessionTimeout", &sessionTimeout, 0, 0, 999999, u"Session timeout (s)",
                       u"The number of seconds that a session may remain inactive before Halvern will terminate "
                       u"it. To disable this feature, specify 0."));
  AddSeparator(map);
  AddMember(map, MemberInfo::MakeBoolean(u"tolerateFirstWindowFault", &tolerateFirstWindowFault, 1)
                     .SetCaption(u"Tolerate first window fault")
                     .SetHelp(u"Compatibility setting: whether the client may send one packet that exceeds the "
                              u"available channel window. Some broken clients need this."));
  AddMember(map, MemberInfo::MakeWord32(u"maxSubsequentFaultBytes", &maxSubsequentFaultBytes, 35000)
                     .SetCaption(u"Max subsequent fault bytes")
                     .SetCondition(MakeByteEqualCondition(&tolerateFirstWindowFault, ByteConditionOperands(1), nullptr))
                     .SetHelp(u"Compatibility setting: how many bytes beyond the channel window the client may "
                              u"still send after its first window violation."));
}
