// Showing member-map pages in the settings window: the pages of the default tree
// reached through the navigation tree, the scroll range and control rectangle, the
// help panes shown by their state, the "Expand / Collapse all help" command and what
// destroying the window gives back.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "demo_window.h"
#include "editor/editor_registry.h"
#include "evaluators/sorted_list_base.h"
#include "settings_host.h"
#include "ui/subclass.h"
#include "win/commctrl.h"
#include "winplat/draw.h"
#include "winwrap/registry.h"

namespace member_page_show_test {

namespace {

using winplat::Ui;

std::string Ansi(const WString& text) { return CodePageText(text, GetACP()).Str(); }

// A page the navigation tree reaches: its evaluator, title, member path and tree label.
struct TreePage {
  Evaluator* evaluator;
  std::string title;
  std::string path;
  std::string label;
};

// The pages of a section's subtree in tree order: every nested section that is not drawn
// inline gets a page, its own pages after it. Those of an inline section follow its
// parent's, labelled "<inline title>: <title>". A list's page has none under it;
// passwords, the event list and the client keys have no page of their own.
// Each inline section goes into `inlinePages` with the section whose page holds it.
void CollectTreePages(MemberMapEvaluator& section, const std::string& path, const std::string& inlineTitle,
                      std::vector<TreePage>& pages, std::vector<std::pair<Evaluator*, Evaluator*>>& inlinePages) {
  MemberMap& map = section.GetMemberMap();
  for (const MemberOrderEntry& entry : map.m_order) {
    if (entry.m_kind != MemberOrderEntry::kMember) continue;
    auto found = map.m_byName.find(entry.m_name);
    if (found == map.m_byName.end()) continue;
    const MemberInfo& member = found->second;
    if (member.m_kind != kMemberConstructed) continue;
    const std::string name = Ansi(member.m_name);
    const std::string title = member.m_caption.Length() != 0 ? Ansi(member.m_caption) : name;
    const std::string nestedPath = path.empty() ? name : path + "." + name;
    const std::string label = inlineTitle.empty() ? title : inlineTitle + ": " + title;
    if (auto* list = dynamic_cast<SortedListEvaluatorBase*>(member.m_nested)) {
      pages.push_back({list, title, nestedPath, label});
      continue;
    }
    auto* nested = dynamic_cast<MemberMapEvaluator*>(member.m_nested);
    if (nested == nullptr) continue;
    if (member.m_nestedIsMemberMap) {
      inlinePages.emplace_back(nested, &section);
      CollectTreePages(*nested, nestedPath, title, pages, inlinePages);
      continue;
    }
    pages.push_back({nested, title, nestedPath, label});
    CollectTreePages(*nested, nestedPath, "", pages, inlinePages);
  }
}

HTREEITEM Selected(HWND tree) {
  return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
}

// The evaluator and label of a tree item.
std::pair<Evaluator*, std::string> ItemOf(HWND tree, HTREEITEM item) {
  char text[256] = {};
  TVITEMA data = {};
  data.mask = TVIF_PARAM | TVIF_TEXT;
  data.hItem = item;
  data.pszText = text;
  data.cchTextMax = sizeof(text);
  SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&data));
  return {reinterpret_cast<Evaluator*>(data.lParam), text};
}

bool HasStyle(HWND window, LONG style) { return (GetWindowLongA(window, GWL_STYLE) & style) == style; }

TEST(MemberPageShow, DownInTheTreeShowsEveryPageOfTheDefaultTree) {
  winplat::testing::FreshMachine machine;
  SettingsHost host;
  ASSERT_NE(host.Open(), nullptr);
  Ui().PumpUntilIdle();
  const SettingsWindowState& w = host.State();
  auto& top = dynamic_cast<MemberMapEvaluator&>(*w.m_owner);
  std::vector<TreePage> expected{{&top, "Settings", "", "Settings"}};
  std::vector<std::pair<Evaluator*, Evaluator*>> inlinePages;
  CollectTreePages(top, "", "", expected, inlinePages);
  ASSERT_GT(expected.size(), 3u);
  ASSERT_FALSE(inlinePages.empty());
  for (const auto& [nested, parent] : inlinePages) {
    MemberMapPage* page = MemberMapPage::Of(*nested);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(GetParent(page->PageWindow()), MemberMapPage::Of(*parent)->PageWindow());
    EXPECT_EQ(nested->EditorState().m_navItem, parent->EditorState().m_navItem);
  }
  EXPECT_EQ(static_cast<size_t>(SendMessageA(w.m_navTree, TVM_GETCOUNT, 0, 0)), expected.size());

  SetFocus(w.m_navTree);
  HWND shownBefore = nullptr;
  for (size_t i = 0; i < expected.size(); ++i) {
    const TreePage& page = expected[i];
    SCOPED_TRACE("item " + std::to_string(i) + " " + page.label);
    if (i > 0) {
      Ui().Press(VK_DOWN);
      Ui().PumpUntilIdle();
    }
    const auto [evaluator, label] = ItemOf(w.m_navTree, Selected(w.m_navTree));
    EXPECT_EQ(evaluator, page.evaluator);
    EXPECT_EQ(label, page.label);
    EXPECT_EQ(w.m_currentPage, page.evaluator);
    EXPECT_EQ(Ui().Text(w.m_pageTitle), page.title);
    EXPECT_EQ(Ui().Text(w.m_pathLabel), page.path);
    auto* shown = dynamic_cast<EvaluatorPage*>(page.evaluator->AttachedPage());
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(shown->PageWindow(), nullptr);
    EXPECT_TRUE(HasStyle(shown->PageWindow(), WS_VISIBLE));
    if (shownBefore != nullptr) {
      EXPECT_FALSE(HasStyle(shownBefore, WS_VISIBLE));
    }
    shownBefore = shown->PageWindow();
  }
  Ui().Press(VK_DOWN);
  Ui().PumpUntilIdle();
  EXPECT_EQ(ItemOf(w.m_navTree, Selected(w.m_navTree)).first, expected.back().evaluator) << "the last item stays";
}

TEST(MemberPageShow, ScrollRangeAndControlRectFollowTheContent) {
  DemoWindow demo;
  MemberMapPage& top = demo.Page();
  MemberMapPage& inner = demo.Page(demo.section.inner);
  for (MemberMapPage* page : {&top, &inner}) {
    SCOPED_TRACE(page == &top ? "top page" : "embedded page");
    HWND window = page->PageWindow();
    ASSERT_GT(page->ContentHeight(), 0);
    page->UpdateScrollRange();
    RECT client{};
    GetClientRect(window, &client);
    RECT rect{};
    page->GetControlRect(rect);
    EXPECT_EQ(rect.left, client.left);
    EXPECT_EQ(rect.top, client.top);
    EXPECT_EQ(rect.right, client.right);
    EXPECT_EQ(rect.bottom, page->ContentHeight());
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(window, SB_VERT, &info));
    EXPECT_EQ(info.nMin, 0);
    EXPECT_EQ(info.nMax, page->ContentHeight() + 20);
    // The bar's page is never longer than its range.
    EXPECT_EQ(info.nPage, std::min(static_cast<UINT>(client.bottom), static_cast<UINT>(info.nMax - info.nMin + 1)));
    EXPECT_EQ(page->ScrollOffset(), 0);
  }

  // A taller window gives the top page a bigger page size at its next showing.
  RECT before{};
  GetClientRect(top.PageWindow(), &before);
  RECT frame{};
  GetWindowRect(demo.window, &frame);
  SetWindowPos(demo.window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top + 200,
               SWP_NOMOVE | SWP_NOZORDER);
  Ui().PumpUntilIdle();
  top.ShowEditor();
  RECT after{};
  GetClientRect(top.PageWindow(), &after);
  EXPECT_EQ(after.bottom, before.bottom + 200);
  SCROLLINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = SIF_ALL;
  ASSERT_TRUE(GetScrollInfo(top.PageWindow(), SB_VERT, &info));
  EXPECT_EQ(info.nPage, static_cast<UINT>(after.bottom));
  EXPECT_EQ(info.nMax, top.ContentHeight() + 20);
}

// Every help row of a page and of its embedded pages.
std::vector<MemberMapPage::HelpRow> AllHelpRows(MemberMapPage& page) {
  std::vector<MemberMapPage::HelpRow> rows;
  for (const auto& [toggle, row] : page.HelpRows()) rows.push_back(row);
  for (Evaluator* embedded : page.EmbeddedPages()) {
    for (const MemberMapPage::HelpRow& row : AllHelpRows(*MemberMapPage::Of(*embedded))) rows.push_back(row);
  }
  return rows;
}

TEST(MemberPageShow, ShowingAParentShowsEveryPaneByItsState) {
  HostOptions options;
  options.rememberLayout = true;
  DemoWindow demo(options);
  // Saved layouts open the first help row of each page: the demo's "enabled" and the
  // description of the embedded "inner".
  demo.Host().Close();
  datavect<BYTE> firstOpen(1u);
  firstOpen[0] = 1;
  for (const char* name : {"Settings", "inner"}) {
    RUDuv::RegValueWriter writer(kEvaluatorsKeyPath, name, firstOpen, REG_BINARY);
    ASSERT_TRUE(writer.Succeeded()) << name;
  }
  ASSERT_NE(demo.Host().Open(options), nullptr);
  Ui().PumpUntilIdle();
  MemberMapPage& top = demo.Page();
  MemberMapPage& inner = demo.Page(demo.section.inner);
  ASSERT_FALSE(inner.HelpRows().empty());

  std::vector<MemberMapPage::HelpRow> rows = AllHelpRows(top);
  size_t expanded = 0;
  for (const MemberMapPage::HelpRow& row : rows) expanded += row.expanded ? 1 : 0;
  ASSERT_EQ(expanded, 2u) << "the saved layouts were read";
  ASSERT_GT(rows.size(), expanded);
  const bool innerExpanded = inner.HelpRows().begin()->second.expanded;
  EXPECT_TRUE(innerExpanded);

  // Every pane shown the wrong way, then the parent shown.
  for (const MemberMapPage::HelpRow& row : rows) ShowWindow(row.pane, row.expanded ? SW_HIDE : SW_SHOW);
  top.ShowEditor();
  for (const MemberMapPage::HelpRow& row : rows) EXPECT_EQ(HasStyle(row.pane, WS_VISIBLE), row.expanded);
  EXPECT_TRUE(HasStyle(inner.PageWindow(), WS_VISIBLE));
  RECT box{};
  GetWindowRect(inner.PageWindow(), &box);
  EXPECT_EQ(box.bottom - box.top, inner.GetPageHeight() + 20) << "the embedded page keeps its own height";
  EXPECT_EQ(Ui().Text(demo.State().m_pageTitle), "Settings") << "an embedded page keeps its parent's title";
}

TEST(MemberPageShow, TheAllHelpLinkIsTheOnlyCommandHandledSoFar) {
  DemoWindow demo;
  MemberMapPage& top = demo.Page();
  HWND link = top.AllHelpLink();
  ASSERT_NE(link, nullptr);
  // Focus notifications stay unhandled.
  const MemberInfo& count = demo.section.AccessMemberInfo(u"count");
  HWND edit = GetMemberWindow(count, kControlWindow);
  ASSERT_NE(edit, nullptr);
  EXPECT_TRUE(top.OnCommand(top.PageWindow(), MAKEWPARAM(kEditBoxId, EN_SETFOCUS), edit));

  const std::vector<MemberMapPage::HelpRow> before = AllHelpRows(top);
  ASSERT_GT(before.size(), 2u);
  for (const MemberMapPage::HelpRow& row : before) ASSERT_FALSE(row.expanded);
  Ui().Click(link);
  Ui().PumpUntilIdle();
  for (const MemberMapPage::HelpRow& row : AllHelpRows(top)) {
    EXPECT_TRUE(row.expanded);
    EXPECT_TRUE(HasStyle(row.pane, WS_VISIBLE));
  }
  EXPECT_FALSE(top.OnCommand(top.PageWindow(), MAKEWPARAM(kLinkId, STN_CLICKED), link));
  Ui().PumpUntilIdle();
  for (const MemberMapPage::HelpRow& row : AllHelpRows(top)) {
    EXPECT_FALSE(row.expanded);
    EXPECT_FALSE(HasStyle(row.pane, WS_VISIBLE));
  }
}

// The reference count of a counted object (RefCountedBase keeps it protected).
struct CountPeek : RefCountedBase {
  static LONG Of(RefCounted& object) { return (dynamic_cast<RefCountedBase&>(object).*&CountPeek::RefCount)(); }
};

// The handlers stacked on a window (the window's holders are its subclass properties).
std::vector<RefPtr<SubclassHandler>> StackedHandlers(HWND window) {
  std::vector<RefPtr<SubclassHandler>> handlers;
  for (int n = 0; n < 10; ++n) {
    const std::string name = "QUARVEL_SUBWND_" + std::to_string(n);
    auto* holder = static_cast<RefPtr<SubclassHandler>*>(GetPropA(window, name.c_str()));
    if (holder != nullptr) handlers.push_back(*holder);
  }
  return handlers;
}

BOOL CALLBACK AddHandlers(HWND window, LPARAM list) {
  for (RefPtr<SubclassHandler>& handler : StackedHandlers(window))
    reinterpret_cast<std::vector<RefPtr<SubclassHandler>>*>(list)->push_back(handler);
  return TRUE;
}

// Looks at the page's font and brush right after the page procedure's WM_DESTROY.
class DestroyProbe : public SubclassHandler, public RefCountedBase {
 public:
  DestroyProbe(HFONT font, HBRUSH brush) : m_font(font), m_brush(brush) {}
  LRESULT WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
    const LRESULT result = CallPrevious(window, message, wParam, lParam);
    if (message == WM_DESTROY) {
      LOGFONTA font{};
      LOGBRUSH brush{};
      fontAlive = GetObjectA(m_font, sizeof(font), &font) != 0;
      brushAlive = GetObjectA(m_brush, sizeof(brush), &brush) != 0;
      seen = true;
    }
    return result;
  }
  bool seen = false;
  bool fontAlive = false;
  bool brushAlive = true;

 private:
  HFONT m_font;
  HBRUSH m_brush;
};

TEST(MemberPageShow, DestroyingTheWindowGivesBackHandlersAndGdiObjectsOnce) {
  DemoWindow demo;
  MemberMapPage& top = demo.Page();
  MemberMapPage& inner = demo.Page(demo.section.inner);
  std::vector<RefPtr<SubclassHandler>> handlers;
  EnumChildWindows(top.PageWindow(), AddHandlers, reinterpret_cast<LPARAM>(&handlers));
  AddHandlers(top.PageWindow(), reinterpret_cast<LPARAM>(&handlers));
  ASSERT_GT(handlers.size(), 20u);
  for (RefPtr<SubclassHandler>& handler : handlers) ASSERT_GE(CountPeek::Of(*handler), 2);

  std::vector<RefPtr<DestroyProbe>> probes;
  for (MemberMapPage* page : {&top, &inner}) {
    ASSERT_NE(page->PageBrush(), nullptr);
    probes.emplace_back(new DestroyProbe(page->PageFont(), page->PageBrush()));
    ASSERT_TRUE(SubclassWindow(page->PageWindow(), RefPtr<SubclassHandler>(probes.back().Get())));
  }
  const size_t objectsOpen = winplat::LiveGdiObjectCount();
  demo.Host().Close();
  for (const RefPtr<DestroyProbe>& probe : probes) {
    EXPECT_TRUE(probe->seen);
    EXPECT_TRUE(probe->fontAlive) << "the dialog's font is the dialog's";
    EXPECT_FALSE(probe->brushAlive);
  }
  size_t index = 0;
  for (RefPtr<SubclassHandler>& handler : handlers)
    EXPECT_EQ(CountPeek::Of(*handler), 1) << "handler " << index++ << " is still held";
  EXPECT_EQ(top.PageWindow(), nullptr);
  EXPECT_EQ(top.PageBrush(), nullptr);
  EXPECT_TRUE(top.HelpRows().empty());
  handlers.clear();
  const size_t objectsClosed = winplat::LiveGdiObjectCount();

  // A second window leaves exactly as many objects behind as the first.
  ASSERT_NE(demo.Host().Open(), nullptr);
  Ui().PumpUntilIdle();
  EXPECT_EQ(winplat::LiveGdiObjectCount(), objectsOpen);
  demo.Host().Close();
  EXPECT_EQ(winplat::LiveGdiObjectCount(), objectsClosed);
}

}  // namespace

}  // namespace member_page_show_test
