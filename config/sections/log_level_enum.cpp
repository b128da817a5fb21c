/*
 * Builds the LogLevel enumeration by registering each level's name, value and caption in ascending
 * value order, with the custom level last at 9.
 */
#include "config/sections/log_level_enum.h"

LogLevelEnumInfo::LogLevelEnumInfo() : EnumInfo(u"LogLevel") {
  AddNamedValue(u"logLevelE", kLogLevelE, u"Errors");
  AddNamedValue(u"logLevelEW", kLogLevelEW, u"Errors, Warnings");
  AddNamedValue(u"logLevelEWI", kLogLevelEWI, u"Errors, Warnings, Info");
  AddNamedValue(u"logLevelEWIT", kLogLevelEWIT, u"Errors, Warnings, Info, Trace");
  AddNamedValue(u"logLevelEWITD", kLogLevelEWITD, u"Errors, Warnings, Info, Trace, Dump");
  AddNamedValue(u"logLevelCustom", kLogLevelCustom, u"Custom events");
}
