// EventList: the queries and the listings of the type tables.
#include <string>

#include "VoRarEzu/text/number_text.h"
#include "VoRarEzu/text/str_ref.h"
#include "VoRarEzu/text/text_convert.h"
#include "config/sections/event_list.h"
#include "config/sections/log_level_enum.h"
#include "evaluators/evaluation_err.h"
#include "evaluators/expression_result.h"
#include "win/kernel.h"
#include "win/types.h"

namespace {

// The text of the "?" query; each line gets CRLF appended, and the LogLevel enumeration's
// description follows the last line.
const WCHAR* const kHelpLines[] = {
    u"Instructions:",
    u"  List <event-list>, event-list = a string of 0|1 corresponding to events",
    u"  AllErrors <setting>, setting = on | off | 1 | 0",
    u"  AllWarnings <setting>, setting = on | off | 1 | 0",
    u"  AllInfo <setting>, setting = on | off | 1 | 0",
    u"  AllTrace <setting>, setting = on | off | 1 | 0",
    u"  AllDump <setting>, setting = on | off | 1 | 0",
    u"  SetToLogLevel <log-level>, log-level = a valid LogLevel value",
    u"  <event-name> <setting>",
    u"  <event-number> <setting>",
    u"Queries:",
    u"  List - retrieves event-list string of 0|1 corresponding to events",
    u"  ErrorEvents - displays the names and numbers of all error events",
    u"  WarningEvents - displays the names and numbers of all warning events",
    u"  InfoEvents - displays the names and numbers of all info events",
    u"  TraceEvents - displays the names and numbers of all trace events",
    u"  DumpEvents - displays the names and numbers of all dump events",
    u"  <event-name> - retrieves the setting for the specified event",
    u"  <event-number> - retrieves the setting for the specified event",
};

// Links a query word to the event type whose table it lists; Query matches the word exactly.
struct TableQuery {
  const WCHAR* query;
  EventType type;
};
const TableQuery kTableQueries[] = {
    {u"ErrorEvents", kEventError}, {u"WarningEvents", kEventWarning}, {u"InfoEvents", kEventInfo},
    {u"TraceEvents", kEventTrace}, {u"DumpEvents", kEventDump},
};

// Converts a narrow catalogue string to UTF-16 through the process's ANSI code page from GetACP.
WString WidenAnsi(const char* text) {
  WString wide;
  BytesToWide(StrRef(text), wide, GetACP());
  return wide;
}

// The word that names an index in a "%" line and reads back as that index: the short
// name, the full name where the short name stands for an event of a lower index, the
// number where the index has no event.
WString ReplayName(uint32_t index) {
  const LogEvent& event = EventAtIndex(index);
  // An index without an event is written as its decimal number.
  if (event.fullName == nullptr) return UIntToWideString(index);
  const char* shortName = EventName(index);
  // The short name is used only if looking it up gives back this same index: when two events share
  // a short name, the lookup returns the lower index, so the higher one is written by its full
  // name instead.
  if (EventNumberFromName(shortName) % 1000 == index) return WidenAnsi(shortName);
  return WidenAnsi(event.fullName);
}

// Clears the result first, so nothing from an earlier answer is left in it.
void SetString(ExpressionResult& result, WString text) {
  result.Clear();
  result.m_type = ExpressionResult::kString;
  result.m_text = std::move(text);
}

}  // namespace

// Tries the query words in a fixed order: "?", "%", "*" or "List", the five table words, and
// finally an event name or number; anything else throws EvaluationErr.
void EventList::Query(const WString& query, RootEvaluator&, const WString&, const WString& indent,
                      ExpressionResult& result) {
  if (query == u"?") {
    WString text;
    for (const WCHAR* line : kHelpLines) text += WString(line) + u"\r\n";
    SetString(result, text + SettingsSingleton<LogLevelEnumInfo>().Describe());
    return;
  }
  if (query == u"%") {
    // A top-level dump (empty indent) starts with SetDefaults, so only the flags that differ from
    // the defaults need a line; a nested dump leaves SetDefaults out.
    WString text = indent.empty() ? u"SetDefaults\r\n" : u"";
    for (uint32_t i = 0; i < kFlagCount; ++i) {
      // With every flag at its default, the output is just "SetDefaults\r\n" at top level, or
      // empty when nested.
      if (m_flags[i] == m_defaults[i]) continue;
      text += indent + ReplayName(NumberOfIndex(i)) + (m_flags[i] ? u" on\r\n" : u" off\r\n");
    }
    SetString(result, text);
    return;
  }
  if (query == u"*" || query == u"List") {
    WString list;
    // One character per flag, in flag order; for example, flags on, off, on give "101".
    for (BYTE flag : m_flags) list += flag ? u'1' : u'0';
    SetString(result, list);
    // "List" returns the bare string; "*" quotes it through ToString and wraps it into an indented
    // "List" instruction that can be replayed.
    if (query == u"List") return;
    WString quoted;
    result.ToString(quoted, true);
    SetString(result, indent + u"List " + quoted + u"\r\n");
    return;
  }
  for (const TableQuery& entry : kTableQueries) {
    if (query != entry.query) continue;
    SetString(result, ListEventTable(EventTypeTable(entry.type)));
    return;
  }
  // A result of 0 means the word names no event.
  const uint32_t index = ResolveEventWord(query);
  if (index == 0) throw EvaluationErr(u"EventList: Expression '" + query + u"' could not be interpreted");
  result.Clear();
  result.m_type = ExpressionResult::kLiteral;
  // Indexes start at 1, so index 1 reads flag 0; the answer is the literal on or off.
  result.m_text = m_flags[index - 1] ? u"on" : u"off";
}

// Walks the zero-terminated table, writing one line per event: the number modulo 1000 (from
// UIntToWideString with 10 and 3), then the short name; for example, 24012 is listed with 12.
WString ListEventTable(const uint32_t* table) {
  WString text;
  for (; *table != 0; ++table)
    text += u"[" + UIntToWideString(*table % 1000, 10, 3) + u"] " + WidenAnsi(EventName(*table)) + u"\r\n";
  return text;
}
