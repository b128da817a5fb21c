// EventList: flags, defaults, levels and instructions.
#include "config/sections/event_list.h"

#include <algorithm>

#include "VoRarEzu/structured_exception.h"
#include "VoRarEzu/text/text_convert.h"
#include "config/sections/log_level_enum.h"
#include "evaluators/evaluation_err.h"
#include "evaluators/expression_result.h"
#include "evaluators/parse_context.h"
#include "evaluators/root_evaluator.h"
#include "win/crt.h"
#include "win/types.h"

namespace {

// The name passed to ParseContext for this node's instructions.
const WCHAR kName[] = u"EventList";

// The message is appended right after the closing quote, so each caller starts it with ": " or a
// space.
[[noreturn]] void RaiseInstructionError(const WString& instruction, const WCHAR* message) {
  throw EvaluationErr(u"EventList: Instruction '" + instruction + u"'" + message);
}

// The "All..." verbs and their type tables.
struct TypeVerb {
  const WCHAR* verb;
  EventType type;
};
// Matched by exact text in Process. Each verb sets every event of its type's table to one setting.
const TypeVerb kTypeVerbs[] = {
    {u"AllErrors", kEventError}, {u"AllWarnings", kEventWarning}, {u"AllInfo", kEventInfo},
    {u"AllTrace", kEventTrace},  {u"AllDump", kEventDump},
};

}  // namespace

// The name is tried first. Only when that gives 0 and the word is all decimal digits is it read as
// a number, and wcstoul must consume the whole word. The result is then taken modulo 1000: "1042"
// gives 42, while "1000" (index 0) and "1261" (above 260) both give 0.
uint32_t ResolveEventWord(const WString& word) {
  uint32_t number = EventNumberFromName(WideToUtf8(word));
  if (number == 0 && !word.empty() && word.find_first_not_of(u"0123456789") == WString::npos) {
    WCHAR* end = nullptr;
    const ULONG value = wcstoul(word.c_str(), &end, 10);
    number = end == word.c_str() + word.size() ? static_cast<uint32_t>(value) : 0;
  }
  const uint32_t index = number % 1000;
  return index >= 1 && index <= EventList::kFlagCount ? index : 0;
}

EventList::EventList() {
  // Filling first gives every index that is outside all type tables a 1. Passing lowest and
  // highest as 0 makes the switch-off cover the whole table.
  m_flags.fill(1);
  SetEventsInTable(EventTypeTable(kEventTrace), false, 0, 0);
  SetEventsInTable(EventTypeTable(kEventDump), false, 0, 0);
  m_defaults = m_flags;
  // Qualified so this class's ResetEditor runs during construction, which also zeroes the window
  // handles.
  EventList::ResetEditor();
}

EventList::EventList(const EventList& other)
    : EventListBase(other),
      m_flags(other.m_flags),
      m_defaults(other.m_defaults),
      m_editorCopy(other.m_editorCopy),
      m_dialogTemplate(other.m_dialogTemplate) {
  EventList::ResetEditor();
}

EventList& EventList::operator=(const EventList& other) {
  if (this == &other) return *this;
  EventListBase::operator=(other);
  m_flags = other.m_flags;
  m_defaults = other.m_defaults;
  m_editorCopy = other.m_editorCopy;
  m_dialogTemplate = other.m_dialogTemplate;
  // Window handles are not copied; the reset zeroes them.
  EventList::ResetEditor();
  return *this;
}

EventList::~EventList() = default;

WString& EventList::GetTypeName(WString& out) { return out = u"event list"; }

bool EventList::GetSummary(WString& out) {
  out.clear();
  return false;
}

void EventList::SetDefaults(bool) { m_flags = m_defaults; }

// Compares all 260 flags byte for byte.
bool EventList::IsDefault() { return m_flags == m_defaults; }

int EventList::ResetEditor() {
  Evaluator::ResetEditor();
  m_editorWindows.fill(0);
  return 0;
}

// For example, 2042 gives position 41, while 1000 and 1261 throw SE_AccessViolation.
uint32_t EventList::EventIndex(uint32_t number) {
  const uint32_t index = number % 1000;
  if (index == 0 || index > kFlagCount) throw SE_AccessViolation();
  return index - 1;
}

void EventList::SetEventsInTable(const uint32_t* table, bool on, uint32_t lowest, uint32_t highest) {
  // The table ends at its first 0 entry. With lowest 100 and highest 199, event 10150 (remainder
  // 150) keeps its flag, while event 10250 is set.
  for (; *table != 0; ++table) {
    const uint32_t local = *table % 10000;
    if (local < lowest || local > highest) m_flags[EventIndex(*table)] = on ? 1 : 0;
  }
}

void EventList::SetToLogLevel(uint32_t level) {
  if (level > kLogLevelEWITD) return;
  // Errors are always switched on, and each higher level adds one more type. At kLogLevelEWI,
  // errors, warnings and info are on and trace and dump are off. An event listed in two tables
  // ends with the setting of the later call.
  SetEventsInTable(EventTypeTable(kEventError), true, 0, 0);
  SetEventsInTable(EventTypeTable(kEventWarning), level >= kLogLevelEW, 0, 0);
  SetEventsInTable(EventTypeTable(kEventInfo), level >= kLogLevelEWI, 0, 0);
  SetEventsInTable(EventTypeTable(kEventTrace), level >= kLogLevelEWIT, 0, 0);
  SetEventsInTable(EventTypeTable(kEventDump), level >= kLogLevelEWITD, 0, 0);
}

void EventList::Include(const EventList& other) {
  // This only adds: a flag that is off in `other` leaves this list's flag as it was.
  for (uint32_t i = 0; i < kFlagCount; ++i)
    if (other.m_flags[i] != 0) m_flags[i] = 1;
}

void EventList::SetAll(bool on) { m_flags.fill(on ? 1 : 0); }

bool EventList::IsSet(uint32_t number) const { return m_flags[EventIndex(number)] != 0; }

void EventList::Process(const WString& instruction, RootEvaluator& root) {
  ParseContext context(instruction, root, kName);
  // The verb ends at a '.', a space or a tab, as given in the delimiter set.
  context.SplitVerb(u". \t");
  const WString& verb = context.Verb();

  if (verb == u"SetDefaults") {
    SetDefaults(false);
    return;
  }

  if (verb == u"List") {
    context.EvaluateArgument();
    const ExpressionResult& value = context.Result();
    if (value.m_type != ExpressionResult::kString) RaiseInstructionError(instruction, u": invalid argument type");
    const WString& list = value.m_text;
    if (list.empty()) RaiseInstructionError(instruction, u": missing event-list argument");
    // The checks run in order: argument type, then empty text, then characters other than '0' and
    // '1'. Any failure throws before a flag changes.
    if (list.find_first_not_of(u"01") != WString::npos)
      RaiseInstructionError(instruction, u": invalid characters in event-list argument");
    // Flags are set in index order. A string shorter than 260 leaves the later flags as they were,
    // and a longer one has its extra characters ignored. For example, "101" turns indexes 1 and 3
    // on and index 2 off.
    const size_t count = std::min<size_t>(kFlagCount, list.size());
    for (size_t i = 0; i < count; ++i) m_flags[i] = list[i] == u'1' ? 1 : 0;
    return;
  }

  // Checked before the event-word fallback, so these verbs never reach ResolveEventWord.
  for (const TypeVerb& entry : kTypeVerbs) {
    if (verb != entry.verb) continue;
    context.EvaluateArgument();
    const bool on = RequireEventSetting(context.Result(), instruction);
    SetEventsInTable(EventTypeTable(entry.type), on, 0, 0);
    return;
  }

  if (verb == u"SetToLogLevel") {
    context.EvaluateArgument();
    BYTE level = 0;
    // The argument must resolve through the LogLevel enum info, or this throws.
    if (!ResolveEnumValue(context.Result(), SettingsSingleton<LogLevelEnumInfo>(), level))
      RaiseInstructionError(instruction, u": argument must be a valid LogLevel value");
    SetToLogLevel(level);
    return;
  }

  // Any other verb is taken as an event name or number, and its argument is evaluated before the
  // verb is resolved.
  context.EvaluateArgument();
  const uint32_t index = ResolveEventWord(verb);
  if (index == 0) RaiseInstructionError(instruction, u" could not be interpreted");
  const bool on = RequireEventSetting(context.Result(), instruction);
  // ResolveEventWord returns a 1-based index, hence index - 1.
  m_flags[index - 1] = on ? 1 : 0;
}

bool ParseEventSetting(const ExpressionResult& value, bool& on) {
  // A number counts only as 0 or 1. For example, 2 returns false and leaves `on` untouched. A
  // literal must be exactly "on" or "off".
  if (value.m_type == ExpressionResult::kNumber && value.m_value <= 1) {
    on = value.m_value == 1;
    return true;
  }
  if (value.m_type == ExpressionResult::kLiteral && (value.m_text == u"on" || value.m_text == u"off")) {
    on = value.m_text == u"on";
    return true;
  }
  return false;
}

bool RequireEventSetting(const ExpressionResult& value, const WString& instruction) {
  bool on = false;
  if (!ParseEventSetting(value, on)) RaiseInstructionError(instruction, u": argument must be a valid event setting");
  return on;
}
