// The catalogue of the server's log events: for every event its index (1 to 260),
// number, name and type, and the five type tables that list the events of each type.
// An event number is the type digit times 10000, plus 4000 for the file-transfer
// server's events, plus the index; the number modulo 1000 is always the index.
// Nothing here fails; unknown numbers and names give the documented fallbacks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Indexes run from 1 to this; every index has a flag in an event list.
constexpr uint32_t kEventIndexCount = 260;

// The type digits of event numbers.
enum EventType : uint32_t {
  kEventError = 1,
  kEventWarning = 2,
  kEventInfo = 3,
  kEventTrace = 4,
  kEventDump = 5,
};

struct LogEvent {
  // 0 for an index without an event.
  uint32_t number;
  // The full name ("LOG_E_SERVICE_BIND_ERROR"); null for an index without an event.
  const char* fullName;
};

// The event at an index (number modulo 1000); {0, null} for an index without an
// event or outside 1 to 260.
const LogEvent& EventAtIndex(uint32_t number);

// The zero-terminated table of one type, in listing order; null for another type.
const uint32_t* EventTypeTable(EventType type);
// The number of events of a zero-terminated table.
size_t EventTableLength(const uint32_t* table);

// The short name (the full name without "LOG_", its type letter and "_") of the
// event at the number's index; "unrecognized event number" when there is none.
const char* EventName(uint32_t number);
// "Error" ... "Dump" by the number's ten-thousands digit for numbers of 1000 or
// more, by the type table holding the index for smaller ones; "unrecognized" else.
const char* EventTypeName(uint32_t number);
// The number of the event with this short or full name (UTF-8, letter case ignored);
// a shared short name gives its event of the lowest index; 0 when none matches.
uint32_t EventNumberFromName(const std::string& name);
// The first number of the zero-terminated table with the same index as `number`; 0
// when there is none.
uint32_t FindEventInTable(const uint32_t* table, uint32_t number);
// A copy in which "a" to "z" become capitals; every other byte is kept.
std::string UpperCaseAscii(const std::string& text);
