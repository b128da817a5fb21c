// The composed help texts of group and account entries: fixed paragraphs assembled once
// on first use and kept until the process ends.
#pragma once

#include "win/types.h"

enum class AccessHelpOwner { kGroup, kVirtGroup, kAccount, kVirtAccount };

// `logonType`: the owner's sentence, a blank line and the shared logon-type paragraph.
const WString& LogonTypeHelp(AccessHelpOwner owner);
// `limitSessions`: the owner's sentence, a blank line and the session-limit paragraph.
const WString& LimitSessionsHelp(AccessHelpOwner owner);
// `mapRemoteHomeDir` and `mapRememberedShares`: for virtual owners first the
// virtual-account paragraph, then the owner's paragraph and the two bracketed ones.
const WString& MapRemoteHomeDirHelp(AccessHelpOwner owner);
const WString& MapRememberedSharesHelp(AccessHelpOwner owner);
