// Settings windows and entry dialogs at the sizes they take: no page covers OK or
// Cancel, and every visible control of every member page lies inside its page at the
// window's minimum size.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "access_list_helpers.h"
#include "config/access/group.h"
#include "config/sections/settings_root.h"
#include "editor/member_map_page.h"
#include "editor/settings_window.h"
#include "list_page_fixture.h"
#include "settings_host.h"

namespace window_fit_test {

namespace {

using access_lists::SelectIn;
using access_lists::SelectList;
using winplat::Ui;
using List = SortedListEvaluatorBase;

std::string Describe(HWND window) {
  char name[64] = {};
  GetClassNameA(window, name, sizeof name);
  return std::string(name) + " \"" + Ui().Text(window) + "\"";
}

// OK and Cancel answer WindowFromPoint 2 pixels below their tops.
void ButtonsOnTop(const SettingsWindowState& w) {
  for (HWND button : {w.m_okButton, w.m_cancelButton}) {
    const RECT box = Ui().Rect(button);
    const HWND found = WindowFromPoint(POINT{(box.left + box.right) / 2, box.top + 2});
    EXPECT_EQ(found, button) << Describe(button) << " is under " << Describe(found);
  }
}

bool IsDialog(HWND window) {
  char name[16] = {};
  GetClassNameA(window, name, sizeof name);
  return std::strcmp(name, "#32770") == 0;
}

// Visible windows of `page`, at any depth, that reach out of the page they lie on
// (left or right), described.
void CollectOutside(HWND page, std::vector<std::string>& outside) {
  RECT client{};
  GetClientRect(page, &client);
  MapWindowPoints(page, nullptr, reinterpret_cast<POINT*>(&client), 2);
  for (HWND child = GetWindow(page, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    if (!IsWindowVisible(child)) continue;
    const RECT box = Ui().Rect(child);
    if (box.left < client.left || box.right > client.right)
      outside.push_back(Describe(child) + " " + std::to_string(box.left - client.left) + ".." +
                        std::to_string(box.right - client.left) + " of " + std::to_string(client.right - client.left));
    if (IsDialog(child)) CollectOutside(child, outside);
  }
}

// Every member page of the window's tree, selected in turn: none has a control outside.
void EveryPageFits(RootEvaluator& window) {
  const SettingsWindowState& w = window.Window();
  std::vector<Evaluator*> pages;
  auto next = [&](HTREEITEM item, UINT direction) {
    return reinterpret_cast<HTREEITEM>(
        SendMessageA(w.m_navTree, TVM_GETNEXTITEM, direction, reinterpret_cast<LPARAM>(item)));
  };
  std::function<void(HTREEITEM)> collect = [&](HTREEITEM item) {
    for (; item != nullptr; item = next(item, TVGN_NEXT)) {
      TVITEMA data{};
      data.mask = TVIF_PARAM;
      data.hItem = item;
      SendMessageA(w.m_navTree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&data));
      if (data.lParam != 0) pages.push_back(reinterpret_cast<Evaluator*>(data.lParam));
      collect(next(item, TVGN_CHILD));
    }
  };
  collect(next(nullptr, TVGN_ROOT));
  ASSERT_FALSE(pages.empty());
  for (Evaluator* evaluator : pages) {
    MemberMapPage* page = MemberMapPage::Of(*evaluator);
    if (page == nullptr || !evaluator->EditorState().m_enabled) continue;
    SelectIn(window, *evaluator);
    SCOPED_TRACE(evaluator->EditorState().m_pathText.Str());
    std::vector<std::string> outside;
    CollectOutside(page->PageWindow(), outside);
    EXPECT_TRUE(outside.empty()) << ::testing::PrintToString(outside);
  }
}

SIZE WindowSize(HWND window) {
  const RECT box = Ui().Rect(window);
  return SIZE{box.right - box.left, box.bottom - box.top};
}

// The window resized by a user to (width, height); the minimum tracking size holds.
void Resize(HWND window, int width, int height) {
  SetWindowPos(window, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
  Ui().PumpUntilIdle();
}

SettingsRoot& Settings(ListPageWindow& w) { return w.Settings(); }

TEST(WindowFit, EntryDialogsKeepTheirButtonsAndFitTheirPages) {
  ListPageWindow w;
  ASSERT_NE(w.window, nullptr);
  SettingsRoot& s = Settings(w);
  // Opens the dialog: Edit of the first row, else Add; the list whose dialog it is.
  auto open = [](RootEvaluator& window, List& list) -> List& {
    ListPage& page = SelectList(window, list);
    if (list.EntryCount() != 0) {
      SelectRow(page.ListView(), 0);
      Ui().Click(page.ButtonWindow(ListPage::kEditButton));
    } else {
      Ui().Click(page.ButtonWindow(ListPage::kAddButton));
    }
    return list;
  };
  Group& group = s.access.winGroups.GetAt(0);
  const struct {
    const char* what;
    std::function<List&()> dialog;
  } cases[] = {
      {"binding", [&]() -> List& { return open(w.Root(), s.server.bindings); }},
      {"proxy profile", [&]() -> List& { return open(w.Root(), s.proxyProfiles); }},
      {"host IP rule", [&]() -> List& { return open(w.Root(), s.access.hosts.ipRules); }},
      {"Windows group", [&]() -> List& { return open(w.Root(), s.access.winGroups); }},
      {"virtual group", [&]() -> List& { return open(w.Root(), s.access.virtGroups); }},
      {"Windows account", [&]() -> List& { return open(w.Root(), s.access.winAccounts); }},
      {"virtual account", [&]() -> List& { return open(w.Root(), s.access.virtAccounts); }},
      {"a group's DNS connect rule",
       [&]() -> List& {
         open(w.Root(), s.access.winGroups);
         return open(s.access.winGroups.EntryRoot(), group.connectRules.dnsNameRules);
       }},
      {"a group's listen rule",
       [&]() -> List& {
         open(w.Root(), s.access.winGroups);
         return open(s.access.winGroups.EntryRoot(), group.listenRules);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    List& list = c.dialog();
    RootEvaluator& dialog = list.EntryRoot();
    HWND window = dialog.Window().m_window;
    ASSERT_NE(window, nullptr);
    // OK enabled, as after a change: a disabled window is never the one under a point.
    dialog.SetModified(true);
    const SIZE opening = WindowSize(window);
    {
      SCOPED_TRACE("opening size " + std::to_string(opening.cx) + " x " + std::to_string(opening.cy));
      ButtonsOnTop(dialog.Window());
    }
    Resize(window, 1, 1);
    const SIZE minimum = WindowSize(window);
    {
      SCOPED_TRACE("minimum " + std::to_string(minimum.cx) + " x " + std::to_string(minimum.cy));
      EXPECT_GE(minimum.cx, kSettingsMinWidth);
      EXPECT_EQ(minimum.cy, kSettingsMinHeight);
      ButtonsOnTop(dialog.Window());
      EveryPageFits(dialog);
    }
    Resize(window, opening.cx + 150, opening.cy + 100);
    {
      SCOPED_TRACE("resized");
      ButtonsOnTop(dialog.Window());
    }
    Ui().Click(dialog.Window().m_cancelButton);
    if (&list != &s.access.winGroups && list.EditorState().m_settingsWindow == &s.access.winGroups.EntryRoot())
      Ui().Click(s.access.winGroups.EntryRoot().Window().m_cancelButton);
    EXPECT_EQ(s.access.winGroups.EntryEdit().mode, List::kNoEntryEdit);
  }
}

TEST(WindowFit, EveryPageOfTheSettingsWindowFitsAtItsMinimum) {
  ListPageWindow w;
  ASSERT_NE(w.window, nullptr);
  w.Root().SetModified(true);
  {
    SCOPED_TRACE("opened at 640 x 420");
    EXPECT_GE(WindowSize(w.window).cx, 640);
    ButtonsOnTop(w.State());
  }
  Resize(w.window, 1, 1);
  const SIZE minimum = WindowSize(w.window);
  SCOPED_TRACE("minimum " + std::to_string(minimum.cx) + " x " + std::to_string(minimum.cy));
  EXPECT_EQ(minimum.cy, kSettingsMinHeight);
  ButtonsOnTop(w.State());
  EveryPageFits(w.Root());
}

}  // namespace

}  // namespace window_fit_test
