#include "editor/event_list_rules.h"

#include <algorithm>

int TypeButtonState(const BYTE* flags, const uint32_t* table) {
  size_t on = 0, count = 0;
  for (; table != nullptr && *table != 0; ++table, ++count)
    if (flags[*table % 1000 - 1] != 0) ++on;
  if (on == 0) return BST_UNCHECKED;
  return on == count ? BST_CHECKED : BST_INDETERMINATE;
}

int SwitchEventType(EventListBase& list, int type, int buttonState) {
  const bool on = buttonState != BST_CHECKED;
  if (const uint32_t* table = list.TypeTable(type)) list.SetEventsInTable(table, on, 0, 0);
  return on ? BST_CHECKED : BST_UNCHECKED;
}

void SaveEventFlags(EventListBase& list) {
  std::copy_n(list.Flags(), list.EditorCopy().size(), list.EditorCopy().begin());
}

void RestoreEventFlags(EventListBase& list) {
  std::copy(list.EditorCopy().begin(), list.EditorCopy().end(), list.Flags());
}

std::array<int, EventListBase::kEventCount + 1> EventTypeRanks(const EventListBase& list) {
  std::array<int, EventListBase::kEventCount + 1> ranks;
  ranks.fill(EventListBase::kTypeCount + 1);
  for (int type = EventListBase::kTypeCount; type >= 1; --type) {
    for (const uint32_t* table = list.TypeTable(type); table != nullptr && *table != 0; ++table) {
      const uint32_t index = *table % 1000;
      if (index >= 1 && index <= EventListBase::kEventCount) ranks[index] = type;
    }
  }
  return ranks;
}

int CompareEventTypes(int firstRank, int secondRank, bool ascending) {
  if (firstRank == secondRank) return 0;
  const int lowerFirst = firstRank < secondRank ? 1 : -1;
  return ascending ? lowerFirst : -lowerFirst;
}

EventListLayout LayoutEventList(const EventListSizes& s) {
  EventListLayout layout;
  const int bW = s.buttonWidth;
  const int bH = s.buttonHeight;
  const int buttonsTop = s.height - s.ok.cy - 10;
  layout.ok = {s.width - s.cancel.cx - s.ok.cx - 30, buttonsTop};
  layout.cancel = {s.width - s.cancel.cx - 20, buttonsTop};
  layout.grip = {s.width - 15, s.height - 15};
  layout.link = {s.width - s.link.cx - 12, 12};
  layout.buttons[0] = {10, 12};
  layout.buttons[1] = {bW + 20, 12};

  // Room between "Log Warnings" and the link.
  const int free = layout.link.x - (layout.buttons[1].x + bW) - 10;
  int secondRowX = 10;
  for (int i = 2; i < EventListBase::kTypeCount; ++i) {
    const int before = i - 2;  // buttons already placed after "Log Warnings" on the first row
    if (free - before * (bW + 10) >= bW) {
      layout.buttons[i] = {i * bW + 10 * (i + 1), 12};
    } else {
      layout.buttons[i] = {secondRowX, bH + 20};
      secondRowX += bW + 10;
    }
  }

  const bool oneRow = 3 * bW + 19 < free;
  const int top = oneRow ? bH + 20 : 2 * bH + 30;
  const int height = oneRow ? s.height - bH - s.ok.cy - 40 : s.height - 2 * bH - s.ok.cy - 50;
  layout.listView = {10, top, 10 + std::max(0, s.width - 20), top + std::max(0, height)};
  return layout;
}
