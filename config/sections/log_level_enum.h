// LogLevelEnumInfo: the enumeration "LogLevel" of the two logging targets' levels.
// Levels 0 to 4 switch whole event types on (errors; + warnings; + info; + trace;
// + dump); 9 uses the target's own event list. One object at a time (Singleton);
// the program's instance is SettingsSingleton<LogLevelEnumInfo>().
#pragma once

#include "config/sections/settings_singleton.h"
#include "evaluators/enum_info.h"
#include "evaluators/singleton.h"
#include "win/types.h"

enum LogLevel : BYTE {
  kLogLevelE = 0,
  kLogLevelEW = 1,
  kLogLevelEWI = 2,
  kLogLevelEWIT = 3,
  kLogLevelEWITD = 4,
  kLogLevelCustom = 9,
};

class LogLevelEnumInfo : public EnumInfo, public virtual Singleton<LogLevelEnumInfo> {
 public:
  // Throws Singleton<LogLevelEnumInfo>::AlreadyExists while another one exists.
  LogLevelEnumInfo();
};
