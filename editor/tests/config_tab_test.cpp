// The Configuration tab over a stub tree: header layout, disabled items, the splitter,
// description links, the path label and the Load Defaults link.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "editor/config_tab.h"
#include "editor/path_label.h"
#include "settings_host.h"
#include "stub_nodes.h"
#include "ui/window_metrics.h"
#include "win/commctrl.h"
#include "winplat/testing.h"
#include "winplat/transcript.h"
#include "winplat/ui.h"

namespace config_tab_test {

namespace {

using winplat::Faults;
using winplat::Ui;
using winplat::testing::FreshMachine;

// A tab wide enough puts the link at its right edge (395 for a tab of 480). Narrower tabs, a zero
// width among them, put it at 370, the spot right after the title.
TEST(LoadDefaultsLink, PlacedRightOrAfterTheTitle) {
  const struct {
    int link, tree, title, tab, x;
  } cases[] = {
      {80, 150, 200, 480, 395},  // fits: right edge
      {80, 150, 200, 454, 370},  // 454 is not below 454: after the title
      {80, 150, 200, 455, 370},
      {80, 150, 200, 0, 370},
  };
  for (const auto& c : cases) EXPECT_EQ(LoadDefaultsLinkX(c.link, c.tree, c.title, c.tab), c.x) << c.tab;
}

class ConfigTabTest : public ::testing::Test {
 protected:
  // Three children are added to the top before the host opens, so the tree has four items. Members
  // are built in declaration order, so `m_top` has to come before the root and the child
  // references. The window is resized to 700 by 500 and pumped so that every test starts from a
  // finished layout.
  ConfigTabTest()
      : m_top("Settings"),
        m_root(m_top),
        m_server(m_top.Add("Server")),
        m_access(m_top.Add("Access")),
        m_logging(m_top.Add("Logging")),
        m_host(m_root) {
    m_host.Open();
    SetWindowPos(m_host.Window(), nullptr, 0, 0, 700, 500, SWP_NOMOVE | SWP_NOZORDER);
    Ui().PumpUntilIdle();
  }
  const SettingsWindowState& W() const { return m_root.Window(); }
  // TVGN_CARET gives the tree's selected item.
  HTREEITEM Selected() const {
    return reinterpret_cast<HTREEITEM>(SendMessageA(W().m_navTree, TVM_GETNEXTITEM, TVGN_CARET, 0));
  }
  // Selects through the tree control, so the window's selection handling runs and can refuse the
  // change.
  void Select(StubNode& node) {
    SendMessageA(W().m_navTree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(node.Item()));
  }
  // Maps both corners from screen coordinates into the first tab page's client coordinates, the
  // frame the header positions are given in.
  RECT InTab(HWND control) const {
    RECT rect = {};
    GetWindowRect(control, &rect);
    MapWindowPoints(nullptr, W().m_tabPages[0], reinterpret_cast<POINT*>(&rect), 2);
    return rect;
  }

  FreshMachine m_machine;
  StubNode m_top;
  RootEvaluator m_root;
  StubNode& m_server;
  StubNode& m_access;
  StubNode& m_logging;
  SettingsHost m_host;
};

// Selecting Server makes it the current page and shows it exactly once.
TEST_F(ConfigTabTest, TreeItemsAndSelection) {
  const winplat::TreeViewInfo tree = Ui().TreeView(W().m_navTree);
  ASSERT_EQ(tree.items.size(), 4u);
  EXPECT_EQ(tree.items[0].lParam, reinterpret_cast<LPARAM>(&m_top));
  EXPECT_TRUE(tree.items[0].expanded);
  EXPECT_EQ(tree.items[2].text, "Access");
  EXPECT_EQ(tree.items[2].parent, m_top.Item());
  const int shownBefore = m_server.shown;
  Select(m_server);
  EXPECT_EQ(W().m_currentPage, &m_server);
  EXPECT_EQ(m_server.shown, shownBefore + 1);
}

// The tree's width and height, and the splitter's height, follow from the splitter rectangle and
// the tab's client height. The title, path label and description line up 5 pixels right of the
// splitter at tops 3, 21 and 41, and the link's x comes from LoadDefaultsLinkX with the current
// widths.
TEST_F(ConfigTabTest, HeaderLayout) {
  const RECT splitter = GetSplitterRect(W());
  const int tabHeight = GetClientHeight(W().m_tabPages[0]);
  EXPECT_EQ(GetWindowWidth(W().m_navTree), splitter.right - 10);
  EXPECT_EQ(GetWindowHeight(W().m_navTree), tabHeight - 10);
  EXPECT_EQ(GetWindowHeight(W().m_splitter), tabHeight - 8);
  const struct {
    HWND control;
    int y;
  } header[] = {{W().m_pageTitle, 3}, {W().m_pathLabel, 21}, {W().m_description, 41}};
  for (const auto& h : header) {
    const RECT rect = InTab(h.control);
    EXPECT_EQ(rect.left, splitter.right + 5);
    EXPECT_EQ(rect.top, h.y);
  }
  m_root.SetPageTitle(CodePageText("Server", kTextAll, GetACP()));
  EXPECT_EQ(Ui().Text(W().m_pageTitle), "Server");
  m_root.PositionLoadDefaultsLink();
  const RECT link = InTab(W().m_loadDefaults);
  EXPECT_EQ(link.top, 4);
  EXPECT_EQ(link.left, LoadDefaultsLinkX(GetWindowWidth(W().m_loadDefaults), GetWindowWidth(W().m_navTree),
                                         GetWindowWidth(W().m_pageTitle), GetWindowWidth(W().m_tabPages[0])));
  EXPECT_EQ(Ui().Text(W().m_loadDefaults), "Load Defaults");
}

TEST_F(ConfigTabTest, Description) {
  // Empty text hides the description and returns 0. Other text returns a height that the window
  // also gets, and a narrower width wraps the text onto more lines.
  EXPECT_EQ(m_root.ShowHeaderText(u"", 300), 0);
  EXPECT_FALSE(IsWindowVisible(W().m_description));
  const int one = m_root.ShowHeaderText(u"A short line.", 300);
  EXPECT_TRUE(IsWindowVisible(W().m_description));
  EXPECT_GT(one, 0);
  EXPECT_EQ(GetWindowHeight(W().m_description), one);
  EXPECT_EQ(Ui().Text(W().m_description), "A short line.");
  const int wrapped =
      m_root.ShowHeaderText(u"A longer description that wraps over several lines in a narrow pane.", 80);
  EXPECT_GT(wrapped, one);
}

TEST_F(ConfigTabTest, DescriptionLinkOpens) {
  Select(m_server);
  const char* url = "http://example.com/x";
  ASSERT_GT(m_root.ShowHeaderText(u"http://example.com/x", 300), 0);
  winplat::Transcript().Clear();
  // The pointer moves onto the link before the click; the transcript then holds one ShellExecute
  // "open" call for the URL.
  Ui().MoveTo(W().m_description, 3, 5);
  Ui().Click(W().m_description, 3, 5);
  EXPECT_EQ(winplat::Transcript().Texts("ShellExecute"),
            std::vector<std::string>{"\"open\" \"" + std::string(url) + "\" null 1"});
}

// The tab page handles the tree's custom draw. At prepaint it asks for per-item calls; at item
// prepaint it greys and returns CDRF_NEWFONT only for a disabled node. Results are read from
// DWLP_MSGRESULT because the page is a dialog.
TEST_F(ConfigTabTest, DisabledItems) {
  m_access.SetEnabled(false);
  // Custom draw: grey text for the disabled item only.
  NMTVCUSTOMDRAW draw = {};
  draw.nmcd.hdr.hwndFrom = W().m_navTree;
  draw.nmcd.hdr.code = NM_CUSTOMDRAW;
  draw.nmcd.dwDrawStage = CDDS_PREPAINT;
  HWND tab = W().m_tabPages[0];
  SendMessageA(tab, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&draw));
  EXPECT_EQ(GetWindowLongPtrA(tab, DWLP_MSGRESULT), CDRF_NOTIFYITEMDRAW);
  draw.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
  for (StubNode* node : {&m_server, &m_access}) {
    draw.nmcd.lItemlParam = reinterpret_cast<LPARAM>(node);
    // Reset before each call so that an untouched color can be told apart from a grey one.
    draw.clrText = 0;
    SendMessageA(tab, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&draw));
    const bool disabled = node == &m_access;
    EXPECT_EQ(GetWindowLongPtrA(tab, DWLP_MSGRESULT), disabled ? CDRF_NEWFONT : CDRF_DODEFAULT);
    EXPECT_EQ(draw.clrText, disabled ? kDisabledItemColor : 0u);
  }

  // The tree itself draws the disabled item grey.
  InvalidateRect(W().m_navTree, nullptr, TRUE);
  std::map<std::string, COLORREF> drawn;
  for (const winplat::DrawEntry& e : Ui().DrawLog(W().m_navTree))
    if (e.kind == winplat::DrawKind::Text) drawn[e.text] = e.color;
  ASSERT_EQ(drawn.count("Access"), 1u);
  EXPECT_EQ(drawn["Access"], RGB(172, 168, 153));
  EXPECT_NE(drawn["Logging"], RGB(172, 168, 153));

  Select(m_server);
  // The tree refuses to select a disabled item, and the arrow keys step over disabled items. When
  // no enabled item lies below, the selection stays where it is.
  Select(m_access);  // refused
  EXPECT_EQ(Selected(), m_server.Item());
  SetFocus(W().m_navTree);
  Ui().Press(VK_DOWN);  // skips to the next enabled sibling
  EXPECT_EQ(Selected(), m_logging.Item());
  Ui().Press(VK_UP);
  EXPECT_EQ(Selected(), m_server.Item());
  m_logging.SetEnabled(false);
  Ui().Press(VK_DOWN);  // none enabled below: stays
  EXPECT_EQ(Selected(), m_server.Item());
}

// The splitter captures the mouse on button down. After a drag of 40 pixels the splitter, tree and
// header are laid out again and the current page is shown once more.
TEST_F(ConfigTabTest, SplitterDragLaysOutAgain) {
  Select(m_server);
  const RECT before = GetSplitterRect(W());
  const int shown = m_server.shown;
  HWND splitter = W().m_splitter;
  // Its client area is 2 pixels wide inside the border.
  Ui().ButtonDown(splitter, 0, 20);
  EXPECT_EQ(GetCapture(), splitter);
  Ui().MoveTo(splitter, 40, 20);
  Ui().ButtonUp(splitter, 40, 20);
  Ui().PumpUntilIdle();
  const RECT after = GetSplitterRect(W());
  EXPECT_NEAR(after.left, before.left + 40, 1);  // the splitter ends by the bar, not the pointer
  EXPECT_EQ(GetWindowWidth(W().m_navTree), after.right - 10);
  EXPECT_EQ(InTab(W().m_pageTitle).left, after.right + 5);
  EXPECT_EQ(m_server.shown, shown + 1);
}

// The link asks only the current page, not the top, to load its defaults.
TEST_F(ConfigTabTest, LoadDefaultsAsksTheCurrentPage) {
  Select(m_server);
  m_root.PositionLoadDefaultsLink();
  Ui().Click(W().m_loadDefaults);
  Ui().PumpUntilIdle();
  EXPECT_EQ(m_server.defaultsAsked, 1);
  EXPECT_EQ(m_top.defaultsAsked, 0);
}

// A click copies the path label's text and leaves the clipboard closed.
TEST_F(ConfigTabTest, PathLabelCopiesItsText) {
  m_root.SetPagePath(CodePageText("server.bindings.1", kTextAll, GetACP()));
  EXPECT_EQ(Ui().Text(W().m_pathLabel), "server.bindings.1");
  Ui().Click(W().m_pathLabel);
  winplat::ClipboardInfo clipboard = Ui().Clipboard();
  EXPECT_FALSE(clipboard.open);
  EXPECT_EQ(clipboard.owner, W().m_pathLabel);
  ASSERT_TRUE(clipboard.text.has_value());
  EXPECT_EQ(*clipboard.text, "server.bindings.1");

  // A failure to set the data closes the clipboard before the error goes up.
  Faults().Add("SetClipboardData", 8, 1);
  try {
    CopyLabelText(W().m_pathLabel);
    ADD_FAILURE() << "no exception";
  } catch (const char* text) {
    EXPECT_STREQ(text, "Error setting clipboard data");
  }
  EXPECT_FALSE(Ui().Clipboard().open);
  // The clipboard cannot be opened: nothing happens.
  Faults().Add("OpenClipboard", 5, 1);
  EXPECT_NO_THROW(CopyLabelText(W().m_pathLabel));
  EXPECT_FALSE(Ui().Clipboard().open);
}

// A window over a single entry has no pages under it, so the tree and splitter are hidden, the
// tree's width is 0, and there is no second tab page and no tab labels.
TEST(ConfigTabEntry, NoSubPagesHidesTreeAndSplitter) {
  FreshMachine machine;
  StubNode top("Settings");
  RootEvaluator root(top);
  SettingsHost host(root);
  host.Open();
  StubNode entry("Entry");
  RootEvaluator child(top);
  child.InitFromParent(root, &entry, host.Window());
  entry.SetEditorContext(&child, &child, CodePageText("Entry", kTextAll, GetACP()));
  HWND dialog = child.CreateDialog(host.Window());
  ASSERT_NE(dialog, nullptr);
  const SettingsWindowState& w = child.Window();
  EXPECT_FALSE(IsWindowVisible(w.m_navTree));
  EXPECT_FALSE(IsWindowVisible(w.m_splitter));
  EXPECT_EQ(GetWindowWidth(w.m_navTree), 0);
  EXPECT_EQ(w.m_tabPages[1], nullptr);
  EXPECT_TRUE(Ui().Tabs(w.m_tabControl).labels.empty());
  // Enter and Alt+C of an entry dialog.
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(8, 0), 0);
  EXPECT_EQ(entry.enters, 1);
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(2, 1), 0);
  EXPECT_EQ(entry.commands, std::vector<int>{2});
  DestroyWindow(dialog);
}

}  // namespace

}  // namespace config_tab_test
