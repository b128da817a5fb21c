// Item tooltips of a combo box: none on NT 4.0 SP5; over the closed box the selected
// item's text, re-registered only when the selection or its text changed; over the
// open list the item under the pointer.
#include "ui/combo_tips.h"

#include <gtest/gtest.h>

#include <string>

#include "winplat/testing.h"
#include "winplat/ui.h"

namespace combo_tips_test {

namespace {

using winplat::testing::FreshMachine;

struct Box {
  HWND parent = nullptr;
  HWND combo = nullptr;
  // A raw view of the handler. The RefPtr given to SubclassWindow holds it, and the tests call it
  // while the combo lives.
  ComboTipSubclass* tips = nullptr;
};

// A drop-down list by default, with id 5, three items and a tooltip width limit of 200 that the
// closed-box test reads back.
Box MakeBox(DWORD type = CBS_DROPDOWNLIST) {
  Box box;
  box.parent =
      CreateWindowExA(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
  box.combo = CreateWindowExA(0, "ComboBox", "", WS_CHILD | WS_VISIBLE | type, 10, 10, 150, 100, box.parent,
                              reinterpret_cast<HMENU>(5), nullptr, nullptr);
  for (const char* item : {"alpha", "beta", "gamma"})
    SendMessageA(box.combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  box.tips = new ComboTipSubclass;
  box.tips->SetMaxTipWidth(200);
  EXPECT_TRUE(SubclassWindow(box.combo, RefPtr<SubclassHandler>(box.tips)));
  return box;
}

// What the tooltip shows when the pointer moves over its only tool at (x, y).
std::string Shown(HWND tooltip, HWND window, int x, int y) {
  // Relaying a WM_MOUSEMOVE lets the tooltip run its own hit test on the tool; "(none)" stands for
  // no tip shown.
  MSG move{};
  move.hwnd = window;
  move.message = WM_MOUSEMOVE;
  move.lParam = MAKELPARAM(x, y);
  SendMessageA(tooltip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&move));
  const winplat::TooltipInfo info = winplat::Ui().Tooltip(tooltip);
  return info.shown ? info.text : "(none)";
}

TEST(ComboTips, NoTooltipOnNt4BeforeServicePack6) {
  FreshMachine machine("nt4-sp5-admin");
  Box box = MakeBox();
  // On this profile no tooltip is made at all, yet setting tips and moving the pointer still go
  // through, and the box keeps its selection.
  EXPECT_EQ(box.tips->Tooltip(), nullptr);
  box.tips->SetItemTip(0, NoCrtString("first"));
  SendMessageA(box.combo, CB_SETCURSEL, 0, 0);
  winplat::Ui().MoveTo(box.combo, 20, 5);
  EXPECT_EQ(SendMessageA(box.combo, CB_GETCURSEL, 0, 0), 0) << "the box works as before";
  DestroyWindow(box.parent);
}

TEST(ComboTips, TheClosedBoxCarriesTheSelectedItemsText) {
  FreshMachine machine;
  Box box = MakeBox();
  HWND tip = box.tips->Tooltip();
  ASSERT_NE(tip, nullptr);
  winplat::TooltipInfo info = winplat::Ui().Tooltip(tip);
  EXPECT_TRUE(info.active);
  EXPECT_EQ(info.maxWidth, 200);

  box.tips->SetItemTip(1, NoCrtString("the second item"));
  SendMessageA(box.combo, CB_SETCURSEL, 0, 0);
  winplat::Ui().MoveTo(box.combo, 20, 5);
  // Selecting an item that has no tip text leaves the tooltip with no tool after the pointer
  // moves.
  EXPECT_EQ(winplat::Ui().Tooltip(tip).tools, 0u) << "item 0 has no text";

  SendMessageA(box.combo, CB_SETCURSEL, 1, 0);
  winplat::Ui().MoveTo(box.combo, 21, 5);
  ASSERT_EQ(winplat::Ui().Tooltip(tip).tools, 1u);
  EXPECT_EQ(Shown(tip, box.combo, 20, 5), "the second item");
  // The tool spans the client area less the drop arrow. A point arrow + 2 pixels in from the right
  // edge still shows the tip; arrow + 1 in does not.
  const int arrow = GetSystemMetrics(SM_CXVSCROLL);
  RECT client{};
  GetClientRect(box.combo, &client);
  EXPECT_EQ(Shown(tip, box.combo, client.right - arrow - 2, 5), "the second item");
  EXPECT_EQ(Shown(tip, box.combo, client.right - arrow - 1, 5), "(none)") << "the arrow button is left out";

  box.tips->SetItemTip(1, NoCrtString("changed"));
  // The tool keeps its registered text until a pointer move registers it again with the new text.
  EXPECT_EQ(Shown(tip, box.combo, 20, 5), "the second item") << "until the next move";
  winplat::Ui().MoveTo(box.combo, 22, 5);
  EXPECT_EQ(Shown(tip, box.combo, 20, 5), "changed");

  box.tips->RemoveItemTip(1);
  // Removing the selected item's tip leaves no tool once the pointer moves.
  winplat::Ui().MoveTo(box.combo, 23, 5);
  EXPECT_EQ(winplat::Ui().Tooltip(tip).tools, 0u);
  DestroyWindow(box.parent);
}

TEST(ComboTips, TheOpenListRegistersTheItemUnderThePointerOnce) {
  FreshMachine machine;
  Box box = MakeBox();
  HWND tip = box.tips->Tooltip();
  ASSERT_NE(tip, nullptr);
  box.tips->SetItemTip(0, NoCrtString("first"));
  box.tips->SetItemTip(2, NoCrtString("third"));
  COMBOBOXINFO info{};
  info.cbSize = sizeof info;
  ASSERT_TRUE(GetComboBoxInfo(box.combo, &info));
  HWND list = info.hwndList;
  SendMessageA(box.combo, CB_SHOWDROPDOWN, TRUE, 0);
  const int height = static_cast<int>(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
  // With the height above 2 pixels, y = 1 and y = height − 1 are different points inside item 0.
  // Then height + 1 falls in item 1 and 2 × height + 1 falls in item 2.
  ASSERT_GT(height, 2);

  winplat::Ui().MoveTo(list, 5, 1);
  EXPECT_EQ(Shown(tip, list, 5, 1), "first");
  // Moving inside the same item: the tool stays as registered (a new registration would
  // have taken the changed text).
  box.tips->SetItemTip(0, NoCrtString("first, changed"));
  winplat::Ui().MoveTo(list, 6, height - 1);
  EXPECT_EQ(Shown(tip, list, 5, 1), "first");
  EXPECT_EQ(Shown(tip, list, 5, height + 1), "(none)") << "the tool covers item 0 only";

  winplat::Ui().MoveTo(list, 5, height + 1);
  // Item 1 has no tip, so moving onto it leaves the tooltip with no tool at all.
  EXPECT_EQ(winplat::Ui().Tooltip(tip).tools, 0u) << "item 1 has no text";
  winplat::Ui().MoveTo(list, 5, 2 * height + 1);
  EXPECT_EQ(Shown(tip, list, 5, 2 * height + 1), "third");
  // Tools over the open list belong to the list window, not to the combo.
  EXPECT_EQ(winplat::Ui().Tooltip(tip).toolWindow, list);
  DestroyWindow(box.parent);
}

}  // namespace

}  // namespace combo_tips_test
