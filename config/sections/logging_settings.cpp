/*
 * Registers the logging section's members with their defaults, captions, help texts and visibility
 * conditions, and decides for each event number whether the Event Log or the log file records it.
 * Each IsLogged call first checks that target's one-entry cache and otherwise runs Decide on the
 * target's switch, level and event list. Copying, assignment, SetDefaults and OnMembersChanged all
 * reset both caches so that no answer outlives the settings it came from. GetLoggedEvents merges
 * the two targets through AddTarget.
 */
#include "config/sections/logging_settings.h"

#include "config/sections/log_level_enum.h"
#include "evaluators/member_conditions.h"
#include "evaluators/validators.h"

namespace {

const WCHAR kEventLogHelp[] =
    u"When enabled, the events chosen below are recorded in the Windows Event Log. Critical errors are always "
    u"recorded there. The events appear in the Application log under the source name 'Halvern' and can be "
    u"viewed in the control panel or with the Event Viewer.";
const WCHAR kEventLogLevelHelp[] =
    u"Which types of events are written to the Windows Event Log: errors, warnings, information, trace and "
    u"dump, each level including those before it. 'Custom' selects the events one by one through 'Windows "
    u"Event Log events'. 'Info' is the highest level recommended for production use and 'Trace' is meant for "
    u"debugging; 'Dump' writes all data, including passwords in plaintext.";
const WCHAR kEventListHelp[] =
    u"Clicking this link opens an event list allowing events to be included or excluded from logging on a "
    u"per-event basis.";
const WCHAR kLogToFileHelp[] =
    u"When enabled, the events chosen below are written to a textual log file. Each start of the server "
    u"creates a new file named \"Halvern-YYYYMMDD-HHMMSSmmm.log\" after the date and time of its creation, "
    u"with milliseconds. The server rolls over to a new file whenever writing fails, or as set below. All "
    u"times in log files are UTC.";
const WCHAR kLogFileLevelHelp[] =
    u"Which types of events are written to the textual log file: errors, warnings, information, trace and "
    u"dump, each level including those before it. 'Custom' selects the events one by one through 'Textual "
    u"log file events'. 'Info' is the highest level recommended for production use and 'Trace' is meant for "
    u"debugging; 'Dump' writes all data, including passwords in plaintext.";
const WCHAR kLogFileDirHelp[] =
    u"The folder in which log files are created. A missing folder is created with access for Local System "
    u"and local administrators only. A relative path is taken relative to the installation folder.";
const WCHAR kRestrictedAccessHelp[] =
    u"When enabled, new log files get an access list that admits only the local administrators group and "
    u"Local System; otherwise they take the access list inherited from their folder.";
const WCHAR kRolloverBySizeHelp[] =
    u"Specifies whether Halvern should close the log file and start logging to a new one after reaching a "
    u"specified maximum log file size.";
const WCHAR kRolloverMbHelp[] =
    u"The maximum log file size, in megabytes, at which Halvern should start logging into a new log file.";
const WCHAR kRolloverByTimeHelp[] =
    u"Specifies whether Halvern should close the log file and start logging to a new one each day at "
    u"specified times.";
const WCHAR kBaseHourHelp[] =
    u"The hour of the day, in UTC, from which the rollover times are counted: 0 is midnight, 12 noon and 18 "
    u"is 6 pm.";
const WCHAR kRepeatHourHelp[] =
    u"Halvern will roll over the log file every this number of hours, starting with Base time. Valid values "
    u"are numbers that evenly divide 24.";
const WCHAR kUnicodeHelp[] =
    u"When selected, the log file is written in UCS-2 (16-bit Windows Unicode); otherwise the text is "
    u"converted with the code page setting.";
const WCHAR kCodePageHelp[] =
    u"Selects the code page that Halvern will use when writing to the log file if 'Write to log file in "
    u"Unicode' is off. The 'ANSI' setting uses the default locally configured code page.";
const WCHAR kWrapColumnHelp[] =
    u"The column at which event information written into the log file will be wrapped. If less than 63 is "
    u"specified, the value used will be 63. Specify 0 for no wrapping.";

// The repeat hours offered: the divisors of 24, as a string expression.
const WCHAR kRepeatHours[] = u"\"1\\r\\n2\\r\\n3\\r\\n4\\r\\n6\\r\\n8\\r\\n12\\r\\n24\\r\\n\"";

// A condition that holds when the byte equals 1, with `next` chained onto it.
MemberCondition* IsOn(const BYTE* field, MemberCondition* next = nullptr) {
  return MakeByteEqualCondition(field, ByteConditionOperands(1), next);
}

// The decision of one target for an event number.
bool Decide(BYTE targetOn, BYTE level, const EventList& list, uint32_t number) {
  // A target that is switched off records nothing, whatever its level or list.
  if (!targetOn) return false;
  // A fixed level passes every type digit up to level + 1. For example, level 1 passes 1xxxx and
  // 2xxxx but refuses 34012, since 3 > 2; the 4000 offset does not change the digit, as 14012 /
  // 10000 = 1; a number below 10000 gives 0 and always passes.
  if (level != kLogLevelCustom && number / 10000 <= static_cast<uint32_t>(level) + 1) return true;
  // Only the custom level consults the list; IsSet throws for an index outside 1 to 260.
  return level == kLogLevelCustom && list.IsSet(number);
}

// Adds the events of one target to `out`.
void AddTarget(BYTE targetOn, BYTE level, const EventList& list, EventList& out) {
  // A target that is switched off adds no events to `out`.
  if (!targetOn) return;
  if (level == kLogLevelCustom) {
    out.Include(list);
    return;
  }
  // A fixed level is turned into a temporary list by SetToLogLevel, so both cases merge into `out`
  // through Include.
  EventList byLevel;
  byLevel.SetToLogLevel(level);
  out.Include(byLevel);
}

}  // namespace

// The qualified call runs this class's SetDefaults, which also forgets the caches; it is not
// recursive, so the event lists keep their constructed state.
LoggingSettings::LoggingSettings() { LoggingSettings::SetDefaults(false); }

// The cache fields are not copied; their initializers leave the copy with kNoCachedNumber.
LoggingSettings::LoggingSettings(const LoggingSettings& other)
    : MemberMapEvaluator(other),
      logToEventLog(other.logToEventLog),
      eventLogLevel(other.eventLogLevel),
      eventLogEventList(other.eventLogEventList),
      logToFile(other.logToFile),
      logFileLevel(other.logFileLevel),
      logFileEventList(other.logFileEventList),
      logFileDir(other.logFileDir),
      logFileRestrictedAccess(other.logFileRestrictedAccess),
      logFileRolloverBySize(other.logFileRolloverBySize),
      logFileRolloverMb(other.logFileRolloverMb),
      logFileRolloverByTime(other.logFileRolloverByTime),
      logFileRolloverBaseHr(other.logFileRolloverBaseHr),
      logFileRolloverRepeatHr(other.logFileRolloverRepeatHr),
      logFileUnicode(other.logFileUnicode),
      logFileCodePage(other.logFileCodePage),
      logFileWrapColumn(other.logFileWrapColumn) {}

// Copies every member, then forgets the caches, because the cached answers belonged to the
// settings that were overwritten.
LoggingSettings& LoggingSettings::operator=(const LoggingSettings& other) {
  MemberMapEvaluator::operator=(other);
  logToEventLog = other.logToEventLog;
  eventLogLevel = other.eventLogLevel;
  eventLogEventList = other.eventLogEventList;
  logToFile = other.logToFile;
  logFileLevel = other.logFileLevel;
  logFileEventList = other.logFileEventList;
  logFileDir = other.logFileDir;
  logFileRestrictedAccess = other.logFileRestrictedAccess;
  logFileRolloverBySize = other.logFileRolloverBySize;
  logFileRolloverMb = other.logFileRolloverMb;
  logFileRolloverByTime = other.logFileRolloverByTime;
  logFileRolloverBaseHr = other.logFileRolloverBaseHr;
  logFileRolloverRepeatHr = other.logFileRolloverRepeatHr;
  logFileUnicode = other.logFileUnicode;
  logFileCodePage = other.logFileCodePage;
  logFileWrapColumn = other.logFileWrapColumn;
  ForgetCachedAnswers();
  return *this;
}

LoggingSettings::~LoggingSettings() = default;

// Members are registered in the order of these calls; `toFile` is simply a shorter name for
// &logToFile in the conditions.
void LoggingSettings::RegisterMembers(MemberMap& map) {
  const LogLevelEnumInfo& levels = SettingsSingleton<LogLevelEnumInfo>();
  const BYTE* toFile = &logToFile;

  AddMember(map, MemberInfo::MakeBoolean(u"logToEventLog", &logToEventLog, 1)
                     .SetCaption(u"Log to Windows Event Log")
                     .SetHelp(kEventLogHelp));
  // The default is errors and warnings, and the member is offered only while Event Log logging is
  // on.
  AddMember(map, MemberInfo::MakeByteEnum(u"eventLogLevel", &eventLogLevel, kLogLevelEW, levels)
                     .SetCaption(u"Windows Event Log logging level")
                     .SetCondition(IsOn(&logToEventLog))
                     .SetHelp(kEventLogLevelHelp));
  // Offered only when the level is custom, with the logToEventLog condition chained after it.
  AddMember(map, MemberInfo::MakeConstructed(u"eventLogEventList", &eventLogEventList)
                     .SetCaption(u"Windows Event Log events")
                     .SetCondition(MakeByteEqualCondition(&eventLogLevel, ByteConditionOperands(kLogLevelCustom),
                                                          IsOn(&logToEventLog)))
                     .SetHelp(kEventListHelp));
  // Separates the Event Log members from the log file members.
  AddSeparator(map);
  AddMember(map, MemberInfo::MakeBoolean(u"logToFile", &logToFile, 1)
                     .SetCaption(u"Log to textual log file")
                     .SetHelp(kLogToFileHelp));
  AddMember(map, MemberInfo::MakeByteEnum(u"logFileLevel", &logFileLevel, kLogLevelEWI, levels)
                     .SetCaption(u"Textual log file logging level")
                     .SetCondition(IsOn(toFile))
                     .SetHelp(kLogFileLevelHelp));
  AddMember(map, MemberInfo::MakeConstructed(u"logFileEventList", &logFileEventList)
                     .SetCaption(u"Textual log file events")
                     .SetCondition(
                         MakeByteEqualCondition(&logFileLevel, ByteConditionOperands(kLogLevelCustom), IsOn(toFile)))
                     .SetHelp(kEventListHelp));
  AddMember(map, MemberInfo::MakeUnicodeString(u"logFileDir", &logFileDir, u"Logs")
                     .SetCaption(u"Textual log file directory")
                     .SetCondition(IsOn(toFile))
                     .SetHelp(kLogFileDirHelp));
  // Unlike the other file members, this one has no condition, so it is offered even when file
  // logging is off.
  AddMember(map, MemberInfo::MakeBoolean(u"logFileRestrictedAccess", &logFileRestrictedAccess, 1)
                     .SetCaption(u"Create log files with restricted access")
                     .SetHelp(kRestrictedAccessHelp));
  AddMember(map, MemberInfo::MakeBoolean(u"logFileRolloverBySize", &logFileRolloverBySize, 0)
                     .SetCaption(u"Textual log file rollover: By size")
                     .SetCondition(IsOn(toFile))
                     .SetHelp(kRolloverBySizeHelp));
  // The validator rejects 0, so the size limit runs from 1 to the full 32-bit range; the default
  // is 4. The condition chains the by-size switch with file logging.
  AddMember(map, MemberInfo::MakeWord32(u"logFileRolloverMb", &logFileRolloverMb, 4)
                     .SetValidator(new RangeValidator(1, 0xFFFFFFFF))
                     .SetCaption(u"Textual log file rollover: Megabytes")
                     .SetCondition(IsOn(&logFileRolloverBySize, IsOn(toFile)))
                     .SetHelp(kRolloverMbHelp));
  AddMember(map, MemberInfo::MakeBoolean(u"logFileRolloverByTime", &logFileRolloverByTime, 0)
                     .SetCaption(u"Textual log file rollover: By time")
                     .SetCondition(IsOn(toFile))
                     .SetHelp(kRolloverByTimeHelp));
  // A base hour above 23 would make the saved settings unreadable.
  AddMember(map, MemberInfo::MakeByte(u"logFileRolloverBaseHr", &logFileRolloverBaseHr, 0)
                     .SetValidator(new RangeValidator(0, 23))
                     .SetCaption(u"Textual log file rollover: Base time")
                     .SetCondition(IsOn(&logFileRolloverByTime, IsOn(toFile)))
                     .SetHelp(kBaseHourHelp));
  // Has no validator; the choices come from the kRepeatHours string expression, and the default of
  // 24 means one rollover a day.
  AddMember(map, MemberInfo::MakeByte(u"logFileRolloverRepeatHr", &logFileRolloverRepeatHr, 24)
                     .SetValuesQuery(kRepeatHours)
                     .SetCaption(u"Textual log file rollover: Repeat time")
                     .SetCondition(IsOn(&logFileRolloverByTime, IsOn(toFile)))
                     .SetHelp(kRepeatHourHelp));
  AddMember(map, MemberInfo::MakeBoolean(u"logFileUnicode", &logFileUnicode, 0)
                     .SetCaption(u"Write to log file in Unicode")
                     .SetCondition(IsOn(toFile))
                     .SetHelp(kUnicodeHelp));
  AddMember(map, MemberInfo::MakeWord32(u"logFileCodePage", &logFileCodePage, 0)
                     .SetCaption(u"Textual log file code page")
                     .SetCondition(IsOn(toFile))
                     .SetHelp(kCodePageHelp));
  AddMember(map, MemberInfo::MakeWord32(u"logFileWrapColumn", &logFileWrapColumn, 79)
                     .SetCaption(u"Textual log file wrap column")
                     .SetCondition(IsOn(toFile))
                     .SetHelp(kWrapColumnHelp));
}

// The base class resets the members first, and the caches are forgotten only after that, so no
// answer taken from the old values survives.
void LoggingSettings::SetDefaults(bool recursive) {
  MemberMapEvaluator::SetDefaults(recursive);
  ForgetCachedAnswers();
}

// Any instruction that changes a member may change an answer, so both caches are dropped.
void LoggingSettings::OnMembersChanged() { ForgetCachedAnswers(); }

void LoggingSettings::ForgetCachedAnswers() {
  // kNoCachedNumber marks a cache as empty.
  eventLogCacheNumber = kNoCachedNumber;
  fileCacheNumber = kNoCachedNumber;
}

bool LoggingSettings::IsLoggedToEventLog(uint32_t number) {
  // A repeated query for the same number is answered without running Decide again.
  if (number == eventLogCacheNumber) return eventLogCacheAnswer;
  // Decided first: a number whose flag check throws is not cached.
  const bool answer = Decide(logToEventLog, eventLogLevel, eventLogEventList, number);
  eventLogCacheNumber = number;
  eventLogCacheAnswer = answer;
  return answer;
}

bool LoggingSettings::IsLoggedToFile(uint32_t number) {
  // Works the same way as the Event Log check, with the file's own cache, switch, level and list.
  if (number == fileCacheNumber) return fileCacheAnswer;
  const bool answer = Decide(logToFile, logFileLevel, logFileEventList, number);
  fileCacheNumber = number;
  fileCacheAnswer = answer;
  return answer;
}

void LoggingSettings::GetLoggedEvents(EventList& out) const {
  // Clearing `out` first drops whatever it held before; with both targets off it stays all off.
  out.SetAll(false);
  AddTarget(logToEventLog, eventLogLevel, eventLogEventList, out);
  AddTarget(logToFile, logFileLevel, logFileEventList, out);
}
