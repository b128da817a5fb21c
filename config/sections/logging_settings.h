// LoggingSettings: the section "logging" of the server settings: whether events go to
// the Windows Event Log and to textual log files, which ones (by level or one by one),
// and where and how the files are written. It answers the server's logger which events
// each target records, with a one-entry cache per target that any change of the section
// forgets.
#pragma once

#include <cstdint>

#include "config/sections/event_list.h"
#include "evaluators/member_map.h"
#include "win/types.h"

class LoggingSettings : public MemberMapEvaluator {
 public:
  // Every member at its default (Event Log at errors and warnings, log file at errors,
  // warnings and information into "Logs").
  LoggingSettings();
  // Copies every member; the copy's caches start empty.
  LoggingSettings(const LoggingSettings& other);
  LoggingSettings& operator=(const LoggingSettings& other);
  ~LoggingSettings() override;

  void RegisterMembers(MemberMap& map) override;
  // The members' defaults (the event lists' too when recursive); the caches forgotten.
  void SetDefaults(bool recursive) override;
  // Forgets the caches after every instruction.
  void OnMembersChanged() override;

  // Whether the Event Log records the event: off never; a level other than 9 passes the
  // types up to level + 1 (number / 10000); level 9 follows eventLogEventList, whose
  // check throws SE_AccessViolation for an index outside 1 to 260.
  bool IsLoggedToEventLog(uint32_t number);
  // The same for the log file.
  bool IsLoggedToFile(uint32_t number);
  // `out` becomes the union of the events that either target records.
  void GetLoggedEvents(EventList& out) const;
  // Forgets both cached answers; whoever changes members or flags directly (the stream
  // decoder) calls it.
  void ForgetCachedAnswers();

  BYTE logToEventLog = 0;
  BYTE eventLogLevel = 0;
  EventList eventLogEventList;
  BYTE logToFile = 0;
  BYTE logFileLevel = 0;
  EventList logFileEventList;
  WString logFileDir;
  BYTE logFileRestrictedAccess = 0;
  BYTE logFileRolloverBySize = 0;
  uint32_t logFileRolloverMb = 0;
  BYTE logFileRolloverByTime = 0;
  BYTE logFileRolloverBaseHr = 0;
  BYTE logFileRolloverRepeatHr = 0;
  BYTE logFileUnicode = 0;
  uint32_t logFileCodePage = 0;
  uint32_t logFileWrapColumn = 0;

 private:
  static constexpr uint32_t kNoCachedNumber = 0xFFFFFFFF;

  uint32_t eventLogCacheNumber = kNoCachedNumber;
  uint32_t fileCacheNumber = kNoCachedNumber;
  bool eventLogCacheAnswer = false;
  bool fileCacheAnswer = false;
};
