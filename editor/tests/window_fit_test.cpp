// Settings windows and entry dialogs at the sizes they take: no page covers OK or
// Cancel, and at the window's minimum size every page fits under its header: the
// controls of member pages inside the page (or the page scrolls), the list pages with
// their buttons and at least three rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "access_list_helpers.h"
#include "config/access/group.h"
#include "config/sections/settings_root.h"
#include "editor/evaluator_page.h"
#include "editor/list_page.h"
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

// A box's vertical extent, relative to the top of `client`.
std::string Rows(const RECT& box, const RECT& client) {
  return std::to_string(box.top - client.top) + ".." + std::to_string(box.bottom - client.top) + " of " +
         std::to_string(client.bottom - client.top);
}

// A window's client area in screen coordinates.
RECT ScreenClient(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&client), 2);
  return client;
}

// The page's vertical bar has something to scroll.
bool Scrolls(HWND page) {
  if ((GetWindowLongA(page, GWL_STYLE) & WS_VSCROLL) == 0) return false;
  SCROLLINFO bar{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
  return GetScrollInfo(page, SB_VERT, &bar) && bar.nMax - bar.nMin + 1 > static_cast<int>(bar.nPage);
}

// Visible windows of `page`, at any depth, that reach out of the page they lie on,
// described: left or right always, above or below unless the page scrolls.
void CollectOutside(HWND page, std::vector<std::string>& outside) {
  const RECT client = ScreenClient(page);
  const bool scrolls = Scrolls(page);
  for (HWND child = GetWindow(page, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    if (!IsWindowVisible(child)) continue;
    const RECT box = Ui().Rect(child);
    if (box.left < client.left || box.right > client.right)
      outside.push_back(Describe(child) + " " + std::to_string(box.left - client.left) + ".." +
                        std::to_string(box.right - client.left) + " of " + std::to_string(client.right - client.left));
    if (!scrolls && (box.top < client.top || box.bottom > client.bottom))
      outside.push_back(Describe(child) + " rows " + Rows(box, client));
    if (IsDialog(child)) CollectOutside(child, outside);
  }
}

// The page shown in the window: the header (title, path, description) and the page lie
// inside the tab page, one below the other; a member page's controls inside it (or it
// scrolls); a list page's list view and buttons inside it, the list showing at least
// the minimum rows.
void CheckShownPage(const SettingsWindowState& w, Evaluator& evaluator, std::vector<std::string>& faults) {
  auto* shown = dynamic_cast<EvaluatorPage*>(evaluator.AttachedPage());
  HWND page = shown != nullptr ? shown->PageWindow() : nullptr;
  if (page == nullptr) return;
  const RECT tab = ScreenClient(w.m_tabPages[0]);
  LONG headerBottom = tab.top;
  for (HWND header : {w.m_pageTitle, w.m_pathLabel, w.m_description}) {
    if (!IsWindowVisible(header)) continue;
    const RECT box = Ui().Rect(header);
    if (box.top < tab.top || box.bottom > tab.bottom) faults.push_back(Describe(header) + " rows " + Rows(box, tab));
    headerBottom = std::max(headerBottom, box.bottom);
  }
  const RECT box = Ui().Rect(page);
  if (box.top < headerBottom || box.bottom > tab.bottom || box.bottom <= box.top)
    faults.push_back("page rows " + Rows(box, tab) + ", header to " + std::to_string(headerBottom - tab.top));
  if (MemberMapPage::Of(evaluator) != nullptr) CollectOutside(page, faults);
  if (ListPage* list = ListPage::Of(evaluator)) {
    const RECT client = ScreenClient(page);
    std::vector<HWND> parts{list->ListView()};
    for (ListPage::Button button :
         {ListPage::kAddButton, ListPage::kCopyButton, ListPage::kEditButton, ListPage::kRemoveButton})
      parts.push_back(list->ButtonWindow(button));
    for (HWND part : parts) {
      const RECT at = Ui().Rect(part);
      if (at.left < client.left || at.right > client.right || at.top < client.top || at.bottom > client.bottom)
        faults.push_back(Describe(part) + " rows " + Rows(at, client));
    }
    const auto rows = static_cast<int>(SendMessageA(list->ListView(), LVM_GETCOUNTPERPAGE, 0, 0));
    if (rows < ListPage::kMinimumRows) faults.push_back("the list shows " + std::to_string(rows) + " rows");
  }
}

// Every page of the window's tree (or every list page), selected in turn: none has a
// fault.
void EveryPageFits(RootEvaluator& window, bool listsOnly = false) {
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
    if (!evaluator->EditorState().m_enabled || (listsOnly && ListPage::Of(*evaluator) == nullptr)) continue;
    SelectIn(window, *evaluator);
    SCOPED_TRACE(evaluator->EditorState().m_pathText.Str());
    std::vector<std::string> faults;
    CheckShownPage(w, *evaluator, faults);
    EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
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
      EXPECT_GE(minimum.cy, kSettingsMinHeight);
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
  EXPECT_GE(minimum.cy, kSettingsMinHeight);
  ButtonsOnTop(w.State());
  EveryPageFits(w.Root());

  // The splitter dragged right: narrower pages wrap their descriptions into more lines,
  // and the window grows to keep the list pages' rows.
  HWND splitter = w.State().m_splitter;
  Ui().ButtonDown(splitter, 0, 20);
  Ui().MoveTo(splitter, 200, 20);
  Ui().ButtonUp(splitter, 200, 20);
  Ui().PumpUntilIdle();
  SCOPED_TRACE("splitter moved");
  EXPECT_GT(WindowSize(w.window).cy, minimum.cy);
  EveryPageFits(w.Root(), true);
}

}  // namespace

}  // namespace window_fit_test
