/*
 * Registers the members of two small sections: three qzterm limits, each a 32-bit value with a
 * default and a range validator, and the SFTP plug-in list as a string. Each constructor applies
 * the registered defaults through its own class's non-recursive SetDefaults.
 */
#include "config/sections/qzterm_ext_settings.h"

#include "evaluators/validators.h"

// The qualified call runs the non-recursive reset for this class, which gives the three limits
// their registered defaults.
QztermSettings::QztermSettings() { QztermSettings::SetDefaults(false); }

QztermSettings::~QztermSettings() = default;

void QztermSettings::RegisterMembers(MemberMap& map) {
  // The default of 100 columns lies inside the accepted range of 40 to 9999; values outside that
  // range are rejected by the validator.
  AddMember(map, MemberInfo::MakeWord32(u"maxBufWidth", &maxBufWidth, 100)
                     .SetValidator(new RangeValidator(40, 9999))
                     .SetCaption(u"Max Qzterm Buffer Width")
                     .SetHelp(u"The maximum qzterm buffer width, in columns, that a client can set. If the client "
                              u"sets the qzterm buffer to an enormous size, server performance may be negatively "
                              u"impacted."));
  // The height range (10 to 99999) is wider than the width range; the default is 500 rows.
  AddMember(map, MemberInfo::MakeWord32(u"maxBufHeight", &maxBufHeight, 500)
                     .SetValidator(new RangeValidator(10, 99999))
                     .SetCaption(u"Max Qzterm Buffer Height")
                     .SetHelp(u"The maximum qzterm buffer height, in rows, that a client can set. If the client "
                              u"sets the qzterm buffer to an enormous size, server performance may be negatively "
                              u"impacted."));
  // The refresh delay is in milliseconds, from 30 to 5000, with a default of 50.
  AddMember(map, MemberInfo::MakeWord32(u"refreshDelay", &refreshDelay, 50)
                     .SetValidator(new RangeValidator(30, 5000))
                     .SetCaption(u"Min Qzterm Refresh Delay")
                     .SetHelp(u"Specifies the minimum interval, in milliseconds, at which the server will check "
                              u"the qzterm buffer for changes. If this figure is too low, server performance may "
                              u"be negatively impacted."));
}

ExtensibilitySettings::ExtensibilitySettings() { ExtensibilitySettings::SetDefaults(false); }

ExtensibilitySettings::~ExtensibilitySettings() = default;

void ExtensibilitySettings::RegisterMembers(MemberMap& map) {
  // A plain string with no validator; the separators described in the help text are not checked
  // here.
  AddMember(map, MemberInfo::MakeUnicodeString(u"sftpPlugins", &sftpPlugins, u"")
                     .SetCaption(u"SFTP Plugins")
                     .SetHelp(u"The SFTP plug-in libraries that the server's SFTP subsystem loads when an SFTP "
                              u"session starts, separated by ',' or ';'. A plug-in normally lies in the SFTP "
                              u"server's folder and must be readable and executable by every account that uses "
                              u"SFTP. A sample plug-in is shipped with the server."));
}
