/*
 * AccessSettings is the settings section holding the Windows group and account lists, the virtual
 * group and account lists, and the hosts whose connections are accepted. It registers all five as
 * constructed members. The virtual group list keeps a pointer to the virtual account list of the
 * same object. For that reason both constructors set it explicitly instead of relying on a member
 * copy.
 */
#include "config/access/access_settings.h"

AccessSettings::AccessSettings() {
  // Points virtGroups at this object's own virtAccounts before defaults are applied.
  virtGroups.SetMemberAccounts(&virtAccounts);
  SetDefaults(false);
}

AccessSettings::AccessSettings(const AccessSettings& other)
    : MemberMapEvaluator(other),
      winGroups(other.winGroups),
      winAccounts(other.winAccounts),
      virtGroups(other.virtGroups),
      virtAccounts(other.virtAccounts),
      hosts(other.hosts) {
  // Set after all members are copied, so virtGroups refers to this object's virtAccounts and not
  // to other's.
  virtGroups.SetMemberAccounts(&virtAccounts);
}

AccessSettings& AccessSettings::operator=(const AccessSettings& other) {
  if (this == &other) return *this;
  // The base part is copied first, then the five members in declaration order.
  MemberMapEvaluator::operator=(other);
  winGroups = other.winGroups;
  winAccounts = other.winAccounts;
  virtGroups = other.virtGroups;
  virtAccounts = other.virtAccounts;
  hosts = other.hosts;
  return *this;
}

AccessSettings::~AccessSettings() = default;

void AccessSettings::RegisterMembers(MemberMap& map) {
  AddMember(map, MemberInfo::MakeConstructed(u"winGroups", &winGroups)
                     .SetCaption(u"Windows groups")
                     .SetHelp(u"The group settings entries of Windows groups. One of them applies whenever a user "
                              u"logs in with a Windows user name, when the account has no settings entry of its own "
                              u"or when its entry gives 'default' for a setting."));
  AddMember(map, MemberInfo::MakeConstructed(u"winAccounts", &winAccounts)
                     .SetCaption(u"Windows accounts")
                     .SetHelp(u"The settings entries of Windows accounts. When an account has no entry here, the "
                              u"applicable entry of the Windows groups decides; an account setting left at "
                              u"'default' takes the group entry's setting. See the Halvern documentation for "
                              u"details."));
  AddMember(map, MemberInfo::MakeConstructed(u"virtGroups", &virtGroups)
                     .SetCaption(u"Virtual groups")
                     .SetHelp(u"The virtual groups. Every virtual account is a member of one of them, and its "
                              u"'default' settings come from that group."));
  AddMember(map, MemberInfo::MakeConstructed(u"virtAccounts", &virtAccounts)
                     .SetCaption(u"Virtual accounts")
                     .SetHelp(u"Virtual accounts give users their own login settings and permissions without "
                              u"dedicated operating-system accounts; several of them can share one backing Windows "
                              u"account for operating-system permissions and security. See the Halvern "
                              u"documentation for details."));
  AddMember(map, MemberInfo::MakeConstructed(u"hosts", &hosts)
                     .SetCaption(u"Hosts")
                     .UpdateNestedFlag()
                     .SetHelp(u"Remote addresses from which connections will be accepted."));
}
