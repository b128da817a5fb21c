// EventList: the per-event selection of one logging target, a node of the settings
// tree holding one on/off flag (1 or 0) per event index 1 to 260, the flags a new list
// starts with (its defaults) and the state of its editor dialog. Instructions and
// queries throw EvaluationErr and leave the flags as they were.
#pragma once

#include <array>
#include <cstdint>

#include "VoRarEzu/containers/datavect.h"
#include "config/sections/log_event_catalogue.h"
#include "evaluators/event_list_base.h"
#include "win/types.h"

class ExpressionResult;

class EventList : public EventListBase {
 public:
  static constexpr uint32_t kFlagCount = kEventIndexCount;
  static_assert(kFlagCount == kEventCount);

  // Error, warning and info events on, trace and dump events off (log level 2); these
  // flags are also the defaults. Indexes without an event are on.
  EventList();
  // Copies the evaluator base, flags, defaults, the editor's working copy and its
  // byte buffer; the copy starts with a reset editor, not the source's window handles.
  EventList(const EventList& other);
  EventList& operator=(const EventList& other);
  ~EventList() override;

  // "event list".
  WString& GetTypeName(WString& out) override;
  // Empties the text; false.
  bool GetSummary(WString& out) override;
  // Flags = defaults; `recursive` is not used.
  void SetDefaults(bool recursive) override;
  bool IsDefault() override;
  // "SetDefaults", "List <0|1 string>", "AllErrors" ... "AllDump <setting>",
  // "SetToLogLevel <level>", "<event name or number> <setting>".
  void Process(const WString& instruction, RootEvaluator& root) override;
  // "?", "%", "*", "List", "ErrorEvents" ... "DumpEvents", "<event name or number>".
  // `indent` is put before every line of "%" and "*" (and "SetDefaults" is left out
  // of "%" when it is not empty); `path` is not used.
  void Query(const WString& query, RootEvaluator& root, const WString& path, const WString& indent,
             ExpressionResult& result) override;

  // The base ResetEditor, then the editor's window handles cleared; 0.
  int ResetEditor() override;

  // Flag position of an event number: number % 1000 - 1; throws SE_AccessViolation
  // when number % 1000 is 0 or above 260.
  static uint32_t EventIndex(uint32_t number);
  // The event index of a flag position (position + 1).
  static uint32_t NumberOfIndex(uint32_t position) { return position + 1; }

  // Sets the flag of every event of the zero-terminated table whose number % 10000
  // lies outside lowest..highest (0 and 0 exclude none).
  void SetEventsInTable(const uint32_t* table, bool on, uint32_t lowest, uint32_t highest) override;
  // Levels 0 to 4 set every flag of the five type tables (LogLevel); a level above 4
  // changes nothing.
  void SetToLogLevel(uint32_t level);
  // Switches on every event that is on in `other`.
  void Include(const EventList& other);
  // Every flag to 1 (on) or 0.
  void SetAll(bool on);
  // The flag of the event; throws as EventIndex for a number out of range.
  bool IsSet(uint32_t number) const;
  BYTE* Flags() override { return m_flags.data(); }
  const BYTE* Flags() const { return m_flags.data(); }
  static constexpr uint32_t FlagCount() { return kFlagCount; }

  // Editor state, owned by the event-list dialog.
  std::array<BYTE, kFlagCount>& EditorCopy() override { return m_editorCopy; }
  datavect<BYTE>& DialogTemplateBytes() override { return m_dialogTemplate; }
  std::array<UINT_PTR, kEditorWindowCount>& EditorWindows() override { return m_editorWindows; }
  // The catalogue's type tables and texts (EventTypeTable, EventName, EventTypeName).
  const uint32_t* TypeTable(int type) const override { return EventTypeTable(static_cast<EventType>(type)); }
  const char* EventNameAt(uint32_t index) const override { return EventName(index); }
  const char* EventTypeNameAt(uint32_t index) const override { return EventTypeName(index); }

 private:
  std::array<BYTE, kFlagCount> m_flags{};
  std::array<BYTE, kFlagCount> m_defaults{};
  std::array<BYTE, kFlagCount> m_editorCopy{};
  datavect<BYTE> m_dialogTemplate;
  std::array<UINT_PTR, kEditorWindowCount> m_editorWindows{};
};

// The index (1 to 260) of the event a word names: its short or full name (letter case
// ignored), else its number in decimal digits, taken modulo 1000; 0 when it names none.
uint32_t ResolveEventWord(const WString& word);

// An event setting: the number 0 (off) or 1 (on), or the literal "off" or "on"
// (exact); false for anything else.
bool ParseEventSetting(const ExpressionResult& value, bool& on);
// ParseEventSetting, or EvaluationErr "EventList: Instruction '<instruction>': argument
// must be a valid event setting".
bool RequireEventSetting(const ExpressionResult& value, const WString& instruction);
// One line "[iii] SHORT_NAME" (index zero-filled to three digits) per event of the
// zero-terminated table, in table order, each ending in CR LF. The names are widened
// through the ANSI code page.
WString ListEventTable(const uint32_t* table);
