/*
 * Builds the help texts of four settings shared by group and account entries, for each of the four
 * AccessHelpOwner kinds, from fixed sentences and paragraphs. AccessHelpTexts assembles all
 * sixteen texts in its constructor, four maps each filled for every kind. Texts() obtains the
 * instance through SettingsSingleton. The four public functions return references into its maps
 * using at(), which throws std::out_of_range for an owner value outside the four kinds.
 */
#include "config/access/access_help.h"

#include <map>

#include "config/sections/settings_singleton.h"

namespace {

// Group texts begin with this clause and go on in lower case, e.g. "For members of this group ...,
// the Windows logon type to use."
const WCHAR kGroupPrefix[] = u"For members of this group whose individual settings are not defined differently, ";

const WCHAR kLogonTypeParagraph[] =
    u"'Interactive' grants the same Windows permissions as a local logon, but fails if the user does not have the "
    u"'Log on locally' right. That right is granted to all users by default, but only to administrators on a "
    u"domain controller. 'Network' always works, but some servers may deny command-line tools to network logons. "
    u"'Interactive' is recommended for users who need a terminal shell, 'Network' for all others. Logins through "
    u"Kerberos or NTLM behave as 'Network'.";

const WCHAR kSessionLimitParagraph[] =
    u"With 'Sessions with processes', the limit counts only sessions that have child processes: one for each SFTP "
    u"session, SCP transfer, terminal session or exec request. Each such session uses one desktop heap (512 kB by "
    u"default, out of 48 MB system-wide), which runs out first on busy servers; the heap size can be lowered in the "
    u"registry.";

const WCHAR kWin2000Paragraph[] =
    u"[B]Windows 2000 and earlier:[/B] drives mapped for domain users who are logged in at the same time can "
    u"interfere with each other.";

const WCHAR kProfileParagraph[] =
    u"[B]Causes profile loading:[/B] the user's Windows profile is loaded at login when this setting is enabled.";

const WCHAR kVirtualParagraph[] =
    u"This setting is related to the Windows account which provides the security context underlying the virtual "
    u"account to which this setting applies.";

bool IsVirtual(AccessHelpOwner owner) {
  return owner == AccessHelpOwner::kVirtGroup || owner == AccessHelpOwner::kVirtAccount;
}

bool IsGroup(AccessHelpOwner owner) { return owner == AccessHelpOwner::kGroup || owner == AccessHelpOwner::kVirtGroup; }

// The order is: the virtual-account paragraph (virtual owners only), the owner's own text, the
// older-Windows paragraph, then the profile paragraph, each separated by a blank line.
WString Mapping(AccessHelpOwner owner, const WString& own) {
  WString text = IsVirtual(owner) ? WString(kVirtualParagraph) + u"\n\n" : WString();
  return text + own + u"\n\n" + kWin2000Paragraph + u"\n\n" + kProfileParagraph;
}

struct AccessHelpTexts {
  AccessHelpTexts() {
    // Covering every kind here is what keeps the at() lookups below from throwing for valid
    // owners.
    for (AccessHelpOwner owner : {AccessHelpOwner::kGroup, AccessHelpOwner::kVirtGroup, AccessHelpOwner::kAccount,
                                  AccessHelpOwner::kVirtAccount}) {
      // Groups and virtual groups get the group-prefixed sentence; the two account kinds get the
      // sentence that speaks of this user.
      const bool group = IsGroup(owner);
      logonType[owner] = (group ? WString(kGroupPrefix) + u"the Windows logon type to use."
                                : WString(u"The Windows logon type to use when this user logs in.")) +
                         u"\n\n" + kLogonTypeParagraph;
      limitSessions[owner] =
          (group ? WString(kGroupPrefix) +
                       u"whether to restrict the number of concurrent SSH sessions each user can have."
                 : WString(u"Whether to restrict the number of concurrent SSH sessions this user can have.")) +
          u"\n\n" + kSessionLimitParagraph;
      mapHomeDir[owner] = Mapping(
          owner, group ? WString(kGroupPrefix) +
                             u"whether a remote home directory configured in the user's directory profile should "
                             u"be mapped to a local drive when the user logs in through Halvern. NOT RECOMMENDED "
                             u"with Kerberos logins, where mapping fails and login is delayed by 20 seconds."
                       : WString(u"Whether a remote home directory should be mapped to a local drive when the user "
                                 u"logs in through Halvern. Only relevant for domain accounts with a remote home "
                                 u"directory in their directory profile. NOT RECOMMENDED with Kerberos logins, "
                                 u"where mapping fails and login is delayed by 20 seconds."));
      mapShares[owner] = Mapping(
          owner, group ? WString(kGroupPrefix) +
                             u"whether Halvern should map network drives for which 'Reconnect at logon' was "
                             u"selected in Windows Explorer."
                       : WString(u"Whether Halvern should map network drives for which 'Reconnect at logon' was "
                                 u"selected in Windows Explorer for this user."));
    }
  }
  std::map<AccessHelpOwner, WString> logonType, limitSessions, mapHomeDir, mapShares;
};

const AccessHelpTexts& Texts() { return SettingsSingleton<AccessHelpTexts>(); }

}  // namespace

const WString& LogonTypeHelp(AccessHelpOwner owner) { return Texts().logonType.at(owner); }
const WString& LimitSessionsHelp(AccessHelpOwner owner) { return Texts().limitSessions.at(owner); }
const WString& MapRemoteHomeDirHelp(AccessHelpOwner owner) { return Texts().mapHomeDir.at(owner); }
const WString& MapRememberedSharesHelp(AccessHelpOwner owner) { return Texts().mapShares.at(owner); }
