// SettingsRoot.
#include "config/sections/settings_root.h"

SettingsRoot::SettingsRoot() { SetDefaults(false); }

SettingsRoot::SettingsRoot(const SettingsRoot& other) : MemberMapEvaluator(other) { *this = other; }

SettingsRoot& SettingsRoot::operator=(const SettingsRoot& other) {
  MemberMapEvaluator::operator=(other);
  server = other.server;
  algs = other.algs;
  session = other.session;
  domainOrder = other.domainOrder;
  proxyProfiles = other.proxyProfiles;
  access = other.access;
  return *this;
}

void SettingsRoot::RegisterMembers(MemberMap& map) {
  AddMember(map, MemberInfo::MakeConstructed(u"server", &server)
                     .SetCaption(u"Server")
                     .SetHelp(u"Settings affecting the Halvern server as a whole."));
  AddMember(map, MemberInfo::MakeConstructed(u"algs", &algs)
                     .SetCaption(u"Algorithms")
                     .SetHelp(u"Settings in this section affect which algorithms Halvern will support in "
                              u"establishing and maintaining an SSH session. There is no need to change settings in "
                              u"this section unless there is a good reason to do so."));
  AddMember(map, MemberInfo::MakeConstructed(u"session", &session)
                     .SetCaption(u"Session")
                     .SetHelp(u"Settings affecting how an SSH session may be established and how it is maintained. "
                              u"Includes settings for user authentication, automatic IP blocking, supported GSSAPI "
                              u"methods, key re-exchange, session timeout."));
  AddMember(map, MemberInfo::MakeConstructed(u"domainOrder", &domainOrder)
                     .SetCaption(u"Domain order")
                     .SetHelp(u"When a user tries to log in with a username that does not explicitly specify a "
                              u"domain, Halvern will attempt to look up the username in domains in the order in "
                              u"which domains are listed here. When the list is empty, the name must carry its "
                              u"domain in one of the "
                              u"two usual forms (domain\\name or name@domain), or it is taken as a local account."));
  AddMember(map, MemberInfo::MakeConstructed(u"proxyProfiles", &proxyProfiles)
                     .SetCaption(u"Proxy profiles")
                     .SetHelp(u"Client-to-server tunnels may reach their destinations through a proxy. The proxies "
                              u"are configured here, and referenced by name from the IP and DNS connect rules of "
                              u"group and account entries."));
  AddMember(map, MemberInfo::MakeConstructed(u"access", &access)
                     .SetCaption(u"Access control")
                     .SetHelp(u"This section controls which Windows users may log in, which virtual accounts "
                              u"exist, from which internet addresses connections are accepted, and which SSH "
                              u"services the users may use. At defaults, connections from all addresses are "
                              u"accepted, and every Windows account with the right to log on locally may log in."));
}
