// The keyboard in the settings window and its entry dialogs, as a user meets it: Tab
// and Shift+Tab from an editable combo box go on to the fields around it, to OK and to
// Cancel; an entry dialog opens with the focus where no key at once discards it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "access_list_helpers.h"
#include "config/sections/settings_root.h"
#include "editor/member_map_page.h"
#include "list_page_fixture.h"

namespace dialog_keys_e2e_test {

namespace {

using access_lists::Describe;
using access_lists::MemberControl;
using access_lists::SelectIn;
using access_lists::SelectList;
using winplat::Ui;
using List = SortedListEvaluatorBase;

// The focus after a key.
HWND After(UINT key, unsigned modifiers = winplat::kNoModifiers) {
  Ui().Press(key, modifiers);
  Ui().PumpUntilIdle();
  return GetFocus();
}

// The focus in the combo box's edit, as a click into it leaves it.
void FocusComboEdit(HWND combo) {
  HWND edit = GetWindow(combo, GW_CHILD);
  ASSERT_NE(edit, nullptr);
  SetFocus(edit);
  Ui().PumpUntilIdle();
  ASSERT_EQ(GetFocus(), edit);
}

// The page's stops before and after the combo box, as Enter steps through them.
struct Neighbours {
  HWND before = nullptr;
  HWND after = nullptr;
};
Neighbours StopsAround(MemberMapPage& page, HWND combo) {
  std::vector<HWND> stops;
  page.CollectTabStops(stops);
  Neighbours around;
  auto at = std::find(stops.begin(), stops.end(), combo);
  if (at == stops.end()) return around;
  if (at != stops.begin()) around.before = *(at - 1);
  if (at + 1 != stops.end()) around.after = *(at + 1);
  return around;
}

// Tab and Shift+Tab from the combo box's edit go to the page's stops around the combo.
void ExpectTabStepsAround(MemberMapPage& page, HWND combo) {
  const Neighbours around = StopsAround(page, combo);
  ASSERT_NE(around.after, nullptr);
  ASSERT_NE(around.before, nullptr);
  FocusComboEdit(combo);
  EXPECT_EQ(After(VK_TAB), around.after) << Describe(GetFocus());
  FocusComboEdit(combo);
  EXPECT_EQ(After(VK_TAB, winplat::kShift), around.before) << Describe(GetFocus());
}

class DialogKeys : public ::testing::Test {
 protected:
  SettingsRoot& S() { return w.Settings(); }
  // Add on the list's page: the dialog's new element.
  Evaluator& Add(RootEvaluator& window, List& list) {
    Ui().Click(SelectList(window, list).ButtonWindow(ListPage::kAddButton));
    Ui().PumpUntilIdle();
    return *list.PendingElement();
  }

  ListPageWindow w;
};

// Tab from the virtual account's "Virtual group" reaches the fields after it, then OK
// and Cancel; Shift+Tab goes back to the stop before it.
TEST_F(DialogKeys, TabFromTheVirtualGroupComboReachesOkAndCancel) {
  List& accounts = S().access.virtAccounts;
  Evaluator& account = Add(w.Root(), accounts);
  const SettingsWindowState& dialog = accounts.EntryRoot().Window();
  HWND combo = MemberControl(account, u"group");
  ExpectTabStepsAround(*MemberMapPage::Of(account), combo);

  // On through the page to the buttons, never through the tree.
  FocusComboEdit(combo);
  std::vector<HWND> visited;
  for (int i = 0; i < 200 && (visited.empty() || visited.back() != dialog.m_cancelButton); ++i)
    visited.push_back(After(VK_TAB));
  const auto reached = [&](HWND window) { return std::find(visited.begin(), visited.end(), window) != visited.end(); };
  EXPECT_TRUE(reached(MemberControl(account, u"useDefaultWinAccount")));
  EXPECT_TRUE(reached(dialog.m_okButton));
  EXPECT_TRUE(reached(dialog.m_cancelButton));
  const auto tree = std::find(visited.begin(), visited.end(), dialog.m_navTree);
  EXPECT_TRUE(tree == visited.end() || tree > std::find(visited.begin(), visited.end(), dialog.m_cancelButton))
      << "the tree came before the buttons";
  Ui().Click(dialog.m_cancelButton);
  EXPECT_EQ(accounts.EntryEdit().mode, List::kNoEntryEdit);
}

// Logging's "Repeat time" in the settings window ("By time" ticked): Tab and Shift+Tab
// go to the stops around it in its page.
TEST_F(DialogKeys, TabFromTheRepeatTimeComboStaysInItsPage) {
  LoggingSettings& logging = S().server.logging;
  SelectIn(w.Root(), logging);
  SetFocus(MemberControl(logging, u"logFileRolloverByTime"));
  Ui().PumpUntilIdle();
  Ui().Press(VK_SPACE);
  Ui().PumpUntilIdle();
  HWND combo = MemberControl(logging, u"logFileRolloverRepeatHr");
  ASSERT_NE(combo, nullptr);
  ASSERT_TRUE(IsWindowVisible(combo) && IsWindowEnabled(combo));
  ExpectTabStepsAround(*MemberMapPage::Of(logging), combo);
}

// Enter and Space at once after Add, Copy or Edit leave the dialog open with its entry:
// the focus is on the tree, or without one on the page's first field.
TEST_F(DialogKeys, NoKeyAtOnceDiscardsAnEntryDialog) {
  const struct {
    const char* what;
    List* list;
    bool tree;
  } cases[] = {
      {"binding", &S().server.bindings, false},
      {"proxy profile", &S().proxyProfiles, false},
      {"virtual account", &S().access.virtAccounts, true},
      {"Windows group", &S().access.winGroups, true},
  };
  for (const auto& c : cases) {
    for (UINT key : {VK_RETURN, VK_SPACE}) {
      SCOPED_TRACE(std::string(c.what) + (key == VK_RETURN ? ", Enter" : ", Space"));
      Add(w.Root(), *c.list);
      const SettingsWindowState& dialog = c.list->EntryRoot().Window();
      HWND focus = GetFocus();
      if (c.tree) {
        EXPECT_EQ(focus, dialog.m_navTree) << Describe(focus);
      } else {
        EXPECT_TRUE(IsChild(dialog.m_tabPages[0], focus)) << Describe(focus);
        EXPECT_NE(GetWindowLongA(focus, GWL_STYLE) & WS_TABSTOP, 0) << Describe(focus);
      }
      Ui().Press(key);
      Ui().PumpUntilIdle();
      EXPECT_EQ(c.list->EntryEdit().mode, List::kAddEntry);
      EXPECT_TRUE(IsWindow(dialog.m_window));
      Ui().Click(dialog.m_cancelButton);
      EXPECT_EQ(c.list->EntryEdit().mode, List::kNoEntryEdit);
    }
  }
}

// The settings window itself opens with the focus on its tree.
TEST_F(DialogKeys, TheSettingsWindowOpensOnItsTree) { EXPECT_EQ(GetFocus(), w.State().m_navTree); }

}  // namespace

}  // namespace dialog_keys_e2e_test
