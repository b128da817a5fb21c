// The enumerations of the settings tree's byte-enumeration members. Each class exists
// once (Singleton: a second object while one lives throws AlreadyExists); reach the
// program's instance with SettingsSingleton<T>(). The ND forms serve server-wide
// settings and group entries; the WD forms serve account entries and add 0 "default",
// the group's setting.
#pragma once

#include "config/sections/settings_singleton.h"
#include "evaluators/enum_info.h"
#include "evaluators/singleton.h"

// "LogonTypeND": 1 interactive, 2 network.
class LogonTypeNDEnumInfo : public EnumInfo, public virtual Singleton<LogonTypeNDEnumInfo> {
 public:
  LogonTypeNDEnumInfo();
};

// "LogonTypeWD": 0 default, 1 interactive, 2 network.
class LogonTypeWDEnumInfo : public EnumInfo, public virtual Singleton<LogonTypeWDEnumInfo> {
 public:
  LogonTypeWDEnumInfo();
};

// "LimitSessions": 1 none, 2 sessionsWithProcesses, 3 all.
class LimitSessionsNDEnumInfo : public EnumInfo, public virtual Singleton<LimitSessionsNDEnumInfo> {
 public:
  LimitSessionsNDEnumInfo();
};

// "LimitSessions" too: 0 default, then the values of the ND form.
class LimitSessionsWDEnumInfo : public EnumInfo, public virtual Singleton<LimitSessionsWDEnumInfo> {
 public:
  LimitSessionsWDEnumInfo();
};

// "PwCacheAutoSave": 0 never, 1 pkAccounts, 2 allAccounts.
class PwCacheAutoSaveEnumInfo : public EnumInfo, public virtual Singleton<PwCacheAutoSaveEnumInfo> {
 public:
  PwCacheAutoSaveEnumInfo();
};

// "AuthDispND": 1 disabled, 2 allowed, 3 required.
class AuthDispNDEnumInfo : public EnumInfo, public virtual Singleton<AuthDispNDEnumInfo> {
 public:
  AuthDispNDEnumInfo();
};

// "AuthDispWD": 0 default, then the values of the ND form.
class AuthDispWDEnumInfo : public EnumInfo, public virtual Singleton<AuthDispWDEnumInfo> {
 public:
  AuthDispWDEnumInfo();
};

// "GroupType": 0 everyone, 1 local, 2 domain.
class GroupTypeEnumInfo : public EnumInfo, public virtual Singleton<GroupTypeEnumInfo> {
 public:
  GroupTypeEnumInfo();
};

// "DefaultYesNo": 0 default, 1 yes, 2 no; "true" and "false" are accepted on input
// for 1 and 2 and printed back as "yes" and "no".
class DefaultYesNoEnumInfo : public EnumInfo, public virtual Singleton<DefaultYesNoEnumInfo> {
 public:
  DefaultYesNoEnumInfo();
};
