// ServerSettings.
#include "config/sections/server_settings.h"

#include "evaluators/validators.h"

// By the time this runs, the nested sections have been constructed with their own defaults;
// SetDefaults(false) then sets this section's direct members.
ServerSettings::ServerSettings() { SetDefaults(false); }

// The members are default-constructed first and then overwritten by operator=, which runs the base
// assignment a second time.
ServerSettings::ServerSettings(const ServerSettings& other) : MemberMapEvaluator(other) { *this = other; }

ServerSettings& ServerSettings::operator=(const ServerSettings& other) {
  MemberMapEvaluator::operator=(other);
  bindings = other.bindings;
  acceptDelayMs = other.acceptDelayMs;
  omitVersion = other.omitVersion;
  // This assignment goes through LoggingSettings::operator=, so the copy's logging caches are
  // forgotten.
  logging = other.logging;
  qzterm = other.qzterm;
  ext = other.ext;
  return *this;
}

// Registers the nested sections bindings, qzterm and ext with UpdateNestedFlag; logging is
// registered without it. The separator keeps the scalar settings apart from the nested sections.
void ServerSettings::RegisterMembers(MemberMap& map) {
  AddMember(map, MemberInfo::MakeConstructed(u"bindings", &bindings)
                     .SetCaption(u"Bindings")
                     .SetHelp(u"Network interfaces and ports on which Halvern will accept connections. Default "
                              u"settings do not need to be altered unless you wish Halvern to accept connections "
                              u"on a port other than the well-known SSH port (22), or if you wish Halvern to accept "
                              u"connections on multiple ports.")
                     .UpdateNestedFlag());
  // The accept delay is in milliseconds, from 1 to 9999, with a default of 200; 0 is rejected, so
  // there is always some pause between accepts.
  AddMember(map, MemberInfo::MakeWord32(u"acceptDelayMs", &acceptDelayMs, 200)
                     .SetValidator(new RangeValidator(1, 9999))
                     .SetCaption(u"Accept delay (ms)")
                     .SetHelp(u"The pause between accepting two new connections. It averts denial-of-service "
                              u"attacks. Lowering it helps on networks where many clients connect at once, though "
                              u"making the clients retry is the better remedy."));
  AddMember(map, MemberInfo::MakeBoolean(u"omitVersion", &omitVersion, 0)
                     .SetCaption(u"Omit server version")
                     .SetHelp(u"By default, the server sends its version in the SSH handshake, which helps "
                              u"troubleshooting. When this setting is enabled, the server introduces itself only as "
                              u"'Halvern'."));
  AddSeparator(map);
  AddMember(map, MemberInfo::MakeConstructed(u"logging", &logging)
                     .SetCaption(u"Logging")
                     .SetHelp(u"These settings control how and where the server records messages about its state, "
                              u"about attempted and established sessions and about the activities of its users. "
                              u"The logs are the first thing to consult when a problem occurs."));
  AddMember(map, MemberInfo::MakeConstructed(u"qzterm", &qzterm).SetCaption(u"Qzterm Settings").UpdateNestedFlag());
  AddMember(map, MemberInfo::MakeConstructed(u"ext", &ext).SetCaption(u"Extensibility").UpdateNestedFlag());
}
