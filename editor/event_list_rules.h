// The event-list dialog's rules that need no window: the state of a type button, the
// switch of a whole type, the flags saved and put back, the order of the rows and the
// layout of the controls.
#pragma once

#include <array>
#include <cstdint>

#include "evaluators/event_list_base.h"
#include "win/win.h"

// BST_UNCHECKED when no event of the zero-terminated table is on (or it is empty or
// null), BST_CHECKED when all are, else BST_INDETERMINATE.
int TypeButtonState(const BYTE* flags, const uint32_t* table);

// A click on the button of a type: every event of the type switched on when the button
// was not BST_CHECKED, else off. Returns the button's new state (BST_CHECKED or
// BST_UNCHECKED). Indexes in no table are never touched.
int SwitchEventType(EventListBase& list, int type, int buttonState);

// The flags into the saved copy, and back (Cancel).
void SaveEventFlags(EventListBase& list);
void RestoreEventFlags(EventListBase& list);

// The rank of every index 1 to 260 in the "Type" column (entry 0 unused): its type
// 1 (error) to 5 (dump) by table membership, 6 for an index in no table.
std::array<int, EventListBase::kEventCount + 1> EventTypeRanks(const EventListBase& list);

// The "Type" column's comparison of two rows by their ranks: -1, 0 or 1. With
// `ascending` set the row of the lower rank sorts after the other, else before it.
int CompareEventTypes(int firstRank, int secondRank, bool ascending);

// The column holding the event types.
inline constexpr int kEventTypeColumn = 2;

// Where the dialog's controls go for a client area of `width` by `height` pixels.
struct EventListSizes {
  int width = 0;
  int height = 0;
  SIZE ok{};
  SIZE cancel{};
  SIZE link{};
  // The widest type button and the height of "Log Warnings".
  int buttonWidth = 0;
  int buttonHeight = 0;
};
struct EventListLayout {
  POINT ok{};
  POINT cancel{};
  POINT grip{};
  POINT link{};
  // The type buttons in the order errors, warnings, info, trace, dump; each
  // buttonWidth by buttonHeight.
  std::array<POINT, EventListBase::kTypeCount> buttons{};
  // The list view: left, top, right, bottom.
  RECT listView{};
};
// OK and Cancel at the bottom right, the grip in the corner, the link at the top
// right; "Log Errors" and "Log Warnings" on the first row, the three others after
// them while they fit before the link, else on a second row; the list view below.
EventListLayout LayoutEventList(const EventListSizes& sizes);
