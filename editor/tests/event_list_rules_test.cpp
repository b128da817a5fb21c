// The event-list dialog's window-free rules over a real event list: the type buttons'
// three states, a whole type switched, the flags put back, the order of the "Type"
// column and the layout of the controls.
#include "editor/event_list_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "config/sections/event_list.h"

namespace event_list_rules_test {

namespace {

// The indexes that have no event.
const uint32_t kUnrecognized[] = {3, 24, 86, 87, 88, 89, 91, 92};

// Flag arrays hold indexes 1 to 3, but the table names only indexes 1 and 2, so the third flag is
// kept at 1 to show that a flag outside the table leaves the state alone: both table flags set
// give checked, one gives indeterminate, none gives unchecked.
TEST(EventListRules, TypeButtonStateFollowsTheEventsOfItsTable) {
  // Events 10001 and 20002 are indexes 1 and 2.
  const uint32_t table[] = {10001, 20002, 0};
  // Holding only the terminating 0, this table, like a null one, gives unchecked even with every
  // flag set.
  const uint32_t empty[] = {0};
  const struct {
    BYTE first, second;
    const uint32_t* table;
    int state;
  } cases[] = {
      {1, 1, table, BST_CHECKED},   {1, 0, table, BST_INDETERMINATE}, {0, 1, table, BST_INDETERMINATE},
      {0, 0, table, BST_UNCHECKED}, {1, 1, empty, BST_UNCHECKED},     {1, 1, nullptr, BST_UNCHECKED},
  };
  for (const auto& c : cases) {
    const BYTE flags[3] = {c.first, c.second, 1};
    EXPECT_EQ(TypeButtonState(flags, c.table), c.state) << int(c.first) << int(c.second);
  }
}

// For each type, each state the button had before and both settings of the flags of indexes
// without an event: a checked button clears the type's flags and ends unchecked; any other state
// sets them and ends checked.
TEST(EventListRules, AClickSwitchesTheWholeTypeAndNothingElse) {
  const struct {
    int before;
    int after;
    BYTE flag;
  } cases[] = {{BST_UNCHECKED, BST_CHECKED, 1}, {BST_INDETERMINATE, BST_CHECKED, 1}, {BST_CHECKED, BST_UNCHECKED, 0}};
  for (int type = 1; type <= EventListBase::kTypeCount; ++type) {
    for (const auto& c : cases) {
      for (BYTE unrecognized : {BYTE{0}, BYTE{1}}) {
        EventList list;
        // Setting the flags of the indexes without an event to 0 or 1 shows that the switch leaves
        // them as it found them.
        for (uint32_t index : kUnrecognized) list.Flags()[index - 1] = unrecognized;
        std::vector<BYTE> before(list.Flags(), list.Flags() + EventList::kFlagCount);
        EXPECT_EQ(SwitchEventType(list, type, c.before), c.after);
        EXPECT_EQ(TypeButtonState(list.Flags(), list.TypeTable(type)), c.after);
        for (uint32_t index = 1; index <= EventList::kFlagCount; ++index) {
          // An index belongs to the type when its type name is the name of event type * 10000, for
          // example 20000 for type 2.
          const bool ofType = std::string(list.EventTypeNameAt(index)) == EventTypeName(type * 10000);
          EXPECT_EQ(list.Flags()[index - 1], ofType ? c.flag : before[index - 1])
              << "type " << type << " index " << index;
        }
      }
    }
  }
}

TEST(EventListRules, RestorePutsBackTheSavedFlags) {
  EventList list;
  list.SetAll(false);
  list.Flags()[0] = 1;
  // The snapshot taken here has only index 1 set; the SetAll and switch below change only the live
  // flags, and restoring must bring back this snapshot.
  SaveEventFlags(list);
  const std::vector<BYTE> saved(list.Flags(), list.Flags() + EventList::kFlagCount);
  list.SetAll(true);
  SwitchEventType(list, 1, BST_CHECKED);
  RestoreEventFlags(list);
  EXPECT_EQ(std::vector<BYTE>(list.Flags(), list.Flags() + EventList::kFlagCount), saved);
}

// Ranks are read by index from 1 and follow the type name. The indexes of rank 6, gathered in
// rising order, must be exactly those in kUnrecognized.
TEST(EventListRules, EveryIndexRanksByItsTypeAndThoseWithoutOneLast) {
  const EventList list;
  const auto ranks = EventTypeRanks(list);
  const std::map<std::string, int> byName = {{"Error", 1}, {"Warning", 2}, {"Info", 3},
                                             {"Trace", 4}, {"Dump", 5},    {"unrecognized", 6}};
  std::vector<uint32_t> sixth;
  for (uint32_t index = 1; index <= EventList::kFlagCount; ++index) {
    EXPECT_EQ(ranks[index], byName.at(list.EventTypeNameAt(index))) << index;
    if (ranks[index] == 6) sixth.push_back(index);
  }
  EXPECT_EQ(sixth, std::vector<uint32_t>(std::begin(kUnrecognized), std::end(kUnrecognized)));
}

// With ascending set, a lower rank compares greater (1 against 2 gives 1), so a sort runs 6 down
// to 1. Cleared, 1 against 2 gives -1. Equal ranks give 0 either way.
TEST(EventListRules, TheTypeOrderIsTotalAndReversedByTheDirection) {
  const struct {
    int first, second;
    bool ascending;
    int result;
  } cases[] = {{1, 2, true, 1},  {1, 2, false, -1}, {5, 6, true, 1},
               {6, 5, false, 1}, {3, 3, true, 0},   {6, 6, false, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(CompareEventTypes(c.first, c.second, c.ascending), c.result)
        << c.first << " " << c.second << " " << c.ascending;

  // Sorted both ways, every index: the types run 1..6, or 6..1 with the flag set.
  const EventList list;
  const auto ranks = EventTypeRanks(list);
  for (bool ascending : {false, true}) {
    std::vector<int> indexes(EventList::kFlagCount);
    std::iota(indexes.begin(), indexes.end(), 1);
    // Because the comparison is total, `< 0` gives std::sort the strict ordering it needs.
    std::sort(indexes.begin(), indexes.end(),
              [&](int a, int b) { return CompareEventTypes(ranks[a], ranks[b], ascending) < 0; });
    std::vector<int> order;
    // Runs of equal rank fold to one entry. A rank split by another rank would appear twice and
    // fail the comparison below.
    for (int index : indexes)
      if (order.empty() || order.back() != ranks[index]) order.push_back(ranks[index]);
    const std::vector<int> expected =
        ascending ? std::vector<int>{6, 5, 4, 3, 2, 1} : std::vector<int>{1, 2, 3, 4, 5, 6};
    EXPECT_EQ(order, expected);
  }
}

// Buttons stay on row y 12 while a button's right edge is at most the link's left edge. At 532 the
// last button ends at 370 + 80 = 450, and the link starts at 532 - 82 = 450, so it fits. At 531
// the link starts at 449, so the button wraps to (10, 36) and the list view's top drops from 36 to
// 62.
TEST(EventListRules, TypeButtonsWrapToASecondRowWhenTheyDoNotFitBeforeTheLink) {
  // Buttons 80 x 16, OK and Cancel 75 x 23, the link 70 x 13: the room after "Log
  // Warnings" is the width - 272.
  const struct {
    int width;
    std::vector<POINT> lastThree;
    RECT listView;
  } cases[] = {
      {800, {{190, 12}, {280, 12}, {370, 12}}, {10, 36, 790, 457}},
      {532, {{190, 12}, {280, 12}, {370, 12}}, {10, 36, 522, 457}},
      {531, {{190, 12}, {280, 12}, {10, 36}}, {10, 62, 521, 457}},
      {362, {{190, 12}, {10, 36}, {100, 36}}, {10, 62, 352, 457}},
      {300, {{10, 36}, {100, 36}, {190, 36}}, {10, 62, 290, 457}},
  };
  for (const auto& c : cases) {
    EventListSizes sizes;
    sizes.width = c.width;
    sizes.height = 500;
    sizes.ok = sizes.cancel = SIZE{75, 23};
    sizes.link = SIZE{70, 13};
    sizes.buttonWidth = 80;
    sizes.buttonHeight = 16;
    const EventListLayout layout = LayoutEventList(sizes);
    const std::string at = "width " + std::to_string(c.width);
    // OK sits 85 left of Cancel, which is its width of 75 plus 10. The bottom row is at y 467 =
    // 500 - 10 - 23.
    EXPECT_EQ(layout.ok.x, c.width - 180) << at;
    EXPECT_EQ(layout.ok.y, 467) << at;
    EXPECT_EQ(layout.cancel.x, c.width - 95) << at;
    EXPECT_EQ(layout.cancel.y, 467) << at;
    EXPECT_EQ(layout.grip.x, c.width - 15) << at;
    EXPECT_EQ(layout.grip.y, 485) << at;
    EXPECT_EQ(layout.link.x, c.width - 82) << at;
    EXPECT_EQ(layout.link.y, 12) << at;
    EXPECT_EQ(layout.buttons[0].x, 10) << at;
    EXPECT_EQ(layout.buttons[1].x, 100) << at;
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(layout.buttons[i + 2].x, c.lastThree[i].x) << at << " button " << i + 2;
      EXPECT_EQ(layout.buttons[i + 2].y, c.lastThree[i].y) << at << " button " << i + 2;
    }
    // The list view keeps 10 from each side. Its bottom, 457, is 10 above the OK and Cancel row.
    EXPECT_EQ(layout.listView.left, c.listView.left) << at;
    EXPECT_EQ(layout.listView.top, c.listView.top) << at;
    EXPECT_EQ(layout.listView.right, c.listView.right) << at;
    EXPECT_EQ(layout.listView.bottom, c.listView.bottom) << at;
  }
}

}  // namespace

}  // namespace event_list_rules_test
