// The client's demands on the running system: Windows 98 or Windows NT 4.0 with
// service pack 3 or later, and browser 4.71.1712 (4.0) or later.
#pragma once

#include "zizer/os_version.h"

// Whether the system (platform id, major, minor and the NT service pack) and the
// browser version are good enough.
bool MeetsClientRequirements(const VersionTriple& windows, int servicePack, const VersionTriple& browser);

// Returns when the system is good enough, or when the user (interactive: a Yes in the
// warning box) or -force (a printed warning) accepts it; otherwise throws
// SilentExit(130), printing the reason when unattended. A browser key that cannot be
// read (any failure but its absence) is printed (interactive: also shown) with the
// registry's error and throws SilentExit(106), -force or not.
void CheckOsVersion();
