#include "config/sections/settings_enums.h"

namespace {

// The value 0 of every WD form: the account takes its group's setting.
void AddUseDefault(EnumInfo& info) { info.AddNamedValue(u"default", 0, u"Use default"); }

void AddLogonTypes(EnumInfo& info) {
  info.AddNamedValue(u"interactive", 1, u"Interactive");
  info.AddNamedValue(u"network", 2, u"Network");
}

void AddSessionLimits(EnumInfo& info) {
  info.AddNamedValue(u"none", 1, u"None");
  info.AddNamedValue(u"sessionsWithProcesses", 2, u"Sessions with processes");
  info.AddNamedValue(u"all", 3, u"All");
}

void AddAuthDispositions(EnumInfo& info) {
  info.AddNamedValue(u"disabled", 1, u"Disabled");
  info.AddNamedValue(u"allowed", 2, u"Allowed");
  info.AddNamedValue(u"required", 3, u"Required");
}

}  // namespace

LogonTypeNDEnumInfo::LogonTypeNDEnumInfo() : EnumInfo(u"LogonTypeND") { AddLogonTypes(*this); }

LogonTypeWDEnumInfo::LogonTypeWDEnumInfo() : EnumInfo(u"LogonTypeWD") {
  AddUseDefault(*this);
  AddLogonTypes(*this);
}

LimitSessionsNDEnumInfo::LimitSessionsNDEnumInfo() : EnumInfo(u"LimitSessions") { AddSessionLimits(*this); }

LimitSessionsWDEnumInfo::LimitSessionsWDEnumInfo() : EnumInfo(u"LimitSessions") {
  AddUseDefault(*this);
  AddSessionLimits(*this);
}

PwCacheAutoSaveEnumInfo::PwCacheAutoSaveEnumInfo() : EnumInfo(u"PwCacheAutoSave") {
  AddNamedValue(u"never", 0, u"Never");
  AddNamedValue(u"pkAccounts", 1, u"Public-key accounts");
  AddNamedValue(u"allAccounts", 2, u"All accounts");
}

AuthDispNDEnumInfo::AuthDispNDEnumInfo() : EnumInfo(u"AuthDispND") { AddAuthDispositions(*this); }

AuthDispWDEnumInfo::AuthDispWDEnumInfo() : EnumInfo(u"AuthDispWD") {
  AddUseDefault(*this);
  AddAuthDispositions(*this);
}

GroupTypeEnumInfo::GroupTypeEnumInfo() : EnumInfo(u"GroupType") {
  AddNamedValue(u"everyone", 0, u"Everyone");
  AddNamedValue(u"local", 1, u"Local");
  AddNamedValue(u"domain", 2, u"Domain");
}

DefaultYesNoEnumInfo::DefaultYesNoEnumInfo() : EnumInfo(u"DefaultYesNo") {
  AddUseDefault(*this);
  AddNamedValue(u"yes", 1, u"Yes");
  AddNamedValue(u"no", 2, u"No");
  AddInputName(u"true", 1, u"True");
  AddInputName(u"false", 2, u"False");
}
