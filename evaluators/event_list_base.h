// EventListBase: what the editor's event-list dialog needs of an event list, which
// the settings model implements: the flags of the event indexes 1 to 260, the five
// type tables and the texts of the log-event catalogue, and the editor state the list
// keeps for its dialog (the flags saved when it opens, its template bytes, its control
// handles). The editor reaches the model through it without including the model.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "VoRarEzu/containers/datavect.h"
#include "evaluators/evaluator.h"
#include "win/types.h"

class EventListBase : public Evaluator {
 public:
  // Event indexes run from 1 to this; the flag of index i is Flags()[i - 1].
  static constexpr uint32_t kEventCount = 260;
  // Type tables 1 (errors) to 5 (dump).
  static constexpr int kTypeCount = 5;
  // The window handles the editor's dialog keeps.
  static constexpr size_t kEditorWindowCount = 10;

  // One flag per index, 1 on and 0 off.
  virtual BYTE* Flags() = 0;
  // The flags saved when the dialog opens.
  virtual std::array<BYTE, kEventCount>& EditorCopy() = 0;
  virtual datavect<BYTE>& DialogTemplateBytes() = 0;
  virtual std::array<UINT_PTR, kEditorWindowCount>& EditorWindows() = 0;

  // The zero-terminated event numbers of a type (1 errors ... 5 dump); null for any
  // other type. An event number modulo 1000 is its index.
  virtual const uint32_t* TypeTable(int type) const = 0;
  // Sets the flag of every event of the table whose number % 10000 lies outside
  // lowest..highest (0 and 0 exclude none).
  virtual void SetEventsInTable(const uint32_t* table, bool on, uint32_t lowest, uint32_t highest) = 0;
  // The catalogue's name and type name of the event at an index, in the ANSI code
  // page; "unrecognized event number" and "unrecognized" for an index without one.
  virtual const char* EventNameAt(uint32_t index) const = 0;
  virtual const char* EventTypeNameAt(uint32_t index) const = 0;
};
