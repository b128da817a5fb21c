/*
 * Tests the tree view against a fresh simulated machine. Each test builds a dialog with a small
 * tree through Make, then drives it with messages, key presses and clicks. It checks the
 * selection, the parent's logged notifications, the draw log and the testing reader's view of the
 * items. The optional Answer given to Make is the parent's reply to notifications, which tests use
 * to supply children counts, refuse selection changes or colour items. Log is cleared just before
 * the step under test, and Only narrows what was logged to the named notifications.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comctl_test_support.h"
#include "win/win.h"
#include "winplat/testing.h"
#include "winplat/ui.h"

namespace tree_view_test {

namespace {

using cctest::Log;
using cctest::Only;
using winplat::testing::FreshMachine;

// The tree's control id, which is why every logged notification reads "id 200".
constexpr int kTree = 200;
// Rows are kRow apart, so the fourth visible row (Logs) spans y 48..63 and is clicked at kRow * 3
// + 4 = 52.
constexpr LONG kRow = 16;  // the font model's cell 13 + 3

// Inserts one item with text, lParam and children count and returns the handle TVM_INSERTITEMA
// answers; a null `after` appends it last among the parent's children. The const_cast is needed
// because pszText is a non-const LPSTR.
HTREEITEM Insert(HWND tree, HTREEITEM parent, const std::string& text, LPARAM lParam, int children = 0,
                 HTREEITEM after = nullptr) {
  TVINSERTSTRUCTA insert{};
  insert.hParent = parent;
  insert.hInsertAfter = after;
  insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_CHILDREN;
  insert.item.pszText = const_cast<LPSTR>(text.c_str());
  insert.item.lParam = lParam;
  insert.item.cChildren = children;
  return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
}

// TVM_GETNEXTITEM with a TVGN_* code in `how`; `item` is the starting item and may be null for
// codes that need none, such as TVGN_ROOT and TVGN_CARET.
HTREEITEM Next(HWND tree, HTREEITEM item, UINT how) {
  return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(item)));
}

// TVGN_CARET ignores the item, so null asks for the current selection.
HTREEITEM Selected(HWND tree) { return Next(tree, nullptr, TVGN_CARET); }

// A tree: "Settings" (1) with "Sites" (2, children asked for) and "Keys" (3), then
// "Logs" (4). Only the first level is expanded.
struct Fixture {
  HWND dialog, tree;
  // `site` ("Halvern") sits under Sites, which is never expanded by Make, so it is not shown.
  HTREEITEM settings, sites, keys, logs, site;
};

// Logs is inserted before Sites and Keys to show that root inserts still land after Settings.
// Settings and Sites carry I_CHILDRENCALLBACK, so the tree asks the parent for their children
// count through TVN_GETDISPINFOA. Expanding only Settings leaves four rows shown: Settings, Sites,
// Keys, Logs.
Fixture Make(cctest::Answer answer = nullptr) {
  Fixture f{};
  f.dialog = cctest::MakeDialog(std::move(answer));
  f.tree = cctest::Child(f.dialog, WC_TREEVIEWA,
                         TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_DISABLEDRAGDROP | TVS_SHOWSELALWAYS, 0,
                         0, 200, 160, kTree);
  f.settings = Insert(f.tree, TVI_ROOT, "Settings", 1, I_CHILDRENCALLBACK);
  f.logs = Insert(f.tree, TVI_ROOT, "Logs", 4);
  f.sites = Insert(f.tree, f.settings, "Sites", 2, I_CHILDRENCALLBACK);
  f.keys = Insert(f.tree, f.settings, "Keys", 3);
  f.site = Insert(f.tree, f.sites, "Halvern", 5);
  SendMessageA(f.tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(f.settings));
  return f;
}

TEST(TreeView, InsertionOrderAndNavigation) {
  FreshMachine machine;
  Fixture f = Make();
  // No insert-after item appends last; TVI_FIRST puts it first; an item after it.
  HTREEITEM first = Insert(f.tree, f.settings, "First", 6, 0, TVI_FIRST);
  // Inserting after Sites places Middle between Sites and Keys.
  HTREEITEM middle = Insert(f.tree, f.settings, "Middle", 7, 0, f.sites);
  std::vector<HTREEITEM> kids;
  // Walks the children: TVGN_CHILD gives the first one, then TVGN_NEXT until it answers null.
  for (HTREEITEM i = Next(f.tree, f.settings, TVGN_CHILD); i; i = Next(f.tree, i, TVGN_NEXT)) kids.push_back(i);
  EXPECT_EQ(kids, (std::vector<HTREEITEM>{first, f.sites, middle, f.keys}));
  EXPECT_EQ(Next(f.tree, f.keys, TVGN_PREVIOUS), middle);
  EXPECT_EQ(Next(f.tree, f.keys, TVGN_PARENT), f.settings);
  // A root item has no parent, so the answer is null rather than TVI_ROOT.
  EXPECT_EQ(Next(f.tree, f.settings, TVGN_PARENT), nullptr);
  EXPECT_EQ(Next(f.tree, nullptr, TVGN_ROOT), f.settings);
  char text[100] = {};
  TVITEMA item{};
  item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_CHILDREN;
  item.hItem = f.sites;
  item.pszText = text;
  item.cchTextMax = sizeof text;
  ASSERT_TRUE(SendMessageA(f.tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item)));
  EXPECT_EQ(std::string(text), "Sites");
  EXPECT_EQ(item.lParam, 2);
  // TVM_GETITEMA reports the stored I_CHILDRENCALLBACK itself instead of asking the parent.
  EXPECT_EQ(item.cChildren, I_CHILDRENCALLBACK);
  // Deleting an item takes its children; TVI_ROOT clears the tree.
  EXPECT_TRUE(SendMessageA(f.tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(f.sites)));
  // Seven items before (Settings, Logs, Sites, Keys, Halvern, First, Middle); deleting Sites also
  // removes Halvern, leaving 5.
  EXPECT_EQ(SendMessageA(f.tree, TVM_GETCOUNT, 0, 0), 5);
  item.hItem = f.site;
  // The handle of a deleted child is refused afterwards.
  EXPECT_FALSE(SendMessageA(f.tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item)));
  EXPECT_TRUE(SendMessageA(f.tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT)));
  EXPECT_EQ(SendMessageA(f.tree, TVM_GETCOUNT, 0, 0), 0);
  EXPECT_TRUE(winplat::Ui().TreeView(f.tree).items.empty());
}

TEST(TreeView, SelectionChangesCarryHowTheyHappened) {
  FreshMachine machine;
  // Every children request is answered with 1, so Sites can be expanded below.
  Fixture f = Make([](NMHDR* h) -> LRESULT {
    if (h->code == TVN_GETDISPINFOA) reinterpret_cast<NMTVDISPINFOA*>(h)->item.cChildren = 1;
    return 0;
  });
  const LONG textX = 2 + 19 * 2 + 5;  // a level-1 item's text with lines at the root
  // The cases run in order on one tree, each starting from the selection the previous one left.
  // The logged action is TVC_UNKNOWN (0) for a message, TVC_BYMOUSE (1) for a click and
  // TVC_BYKEYBOARD (2) for a key.
  struct Case {
    const char* what;
    std::function<void()> act;
    std::vector<std::string> log;
    HTREEITEM selected;
  } cases[] = {
      {"TVM_SELECTITEM",
       [&] { SendMessageA(f.tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(f.settings)); },
       {"TVN_SELCHANGINGA id 200 action 0", "TVN_SELCHANGEDA id 200 action 0"},
       f.settings},
      {"Down",
       [&] {
         // Focus is needed for key presses to reach the tree and stays there for the following
         // cases.
         SetFocus(f.tree);
         winplat::Ui().Press(VK_DOWN);
       },
       {"TVN_SELCHANGINGA id 200 action 2", "TVN_SELCHANGEDA id 200 action 2"},
       f.sites},
      {"Down passes the collapsed item's child",
       [&] { winplat::Ui().Press(VK_DOWN); },
       {"TVN_SELCHANGINGA id 200 action 2", "TVN_SELCHANGEDA id 200 action 2"},
       f.keys},
      {"a click on an item",
       [&] { winplat::Ui().Click(f.tree, 2 + 19 + 8, kRow * 3 + 4); },
       {"TVN_SELCHANGINGA id 200 action 1", "TVN_SELCHANGEDA id 200 action 1"},
       f.logs},
      {"a click on the selected item", [&] { winplat::Ui().Click(f.tree, textX, kRow * 3 + 4); }, {}, f.logs},
  };
  // Clearing the log per case keeps each comparison to the notifications of that one act.
  for (const Case& c : cases) {
    Log().clear();
    c.act();
    EXPECT_EQ(Only({"TVN_SELCHANGINGA", "TVN_SELCHANGEDA"}), c.log) << c.what;
    EXPECT_EQ(Selected(f.tree), c.selected) << c.what;
  }
  // Right on an item whose children are asked for: TVN_GETDISPINFOA, then expanded.
  SendMessageA(f.tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(f.sites));
  Log().clear();
  winplat::Ui().Press(VK_RIGHT);
  EXPECT_FALSE(Only({"TVN_GETDISPINFOA"}).empty());
  winplat::Ui().Press(VK_RIGHT);
  EXPECT_EQ(Selected(f.tree), f.site);
  winplat::Ui().Press(VK_LEFT);
  EXPECT_EQ(Selected(f.tree), f.sites);
}

TEST(TreeView, RefusalsAndChildrenAskedOfTheParent) {
  FreshMachine machine;
  HTREEITEM refused = nullptr;
  // The answer refuses a selection change to `refused` by returning nonzero from TVN_SELCHANGINGA,
  // and reports children only for the item whose lParam is 1 (Settings).
  Fixture f = Make([&](NMHDR* h) -> LRESULT {
    if (h->code == TVN_SELCHANGINGA) return reinterpret_cast<NMTREEVIEWA*>(h)->itemNew.hItem == refused;
    if (h->code == TVN_GETDISPINFOA) {
      auto* info = reinterpret_cast<NMTVDISPINFOA*>(h);
      info->item.cChildren = info->item.lParam == 1 ? 1 : 0;
    }
    return 0;
  });
  // Set only after Make; until then `refused` is null and no item is refused.
  refused = f.keys;
  SendMessageA(f.tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(f.sites));
  Log().clear();
  // A refused TVM_SELECTITEM returns FALSE, logs the changing notice with no changed notice, and
  // keeps the old selection.
  EXPECT_FALSE(SendMessageA(f.tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(f.keys)));
  EXPECT_EQ(Only({"TVN_SELCHANGINGA", "TVN_SELCHANGEDA"}),
            std::vector<std::string>{"TVN_SELCHANGINGA id 200 action 0"});
  EXPECT_EQ(Selected(f.tree), f.sites);
  // Painting asks for the children of the callback items shown; the answer decides
  // whether a button is drawn ("Sites" gets 0, so no button though it has a child).
  Log().clear();
  // Painting asks once each for the two callback items shown, Settings and Sites.
  UpdateWindow(f.tree);
  EXPECT_EQ(Only({"TVN_GETDISPINFOA"}).size(), 2U);
  int buttons = 0;
  for (const winplat::DrawEntry& e : winplat::Ui().DrawLog(f.tree))
    if (e.kind == winplat::DrawKind::Frame && e.rect.right - e.rect.left == 9) ++buttons;
  EXPECT_EQ(buttons, 1);
  const winplat::TreeViewInfo info = winplat::Ui().TreeView(f.tree);
  // The reader lists all five items depth-first, including the hidden Halvern right after its
  // parent, with root items at depth 0.
  ASSERT_EQ(info.items.size(), 5U);
  EXPECT_EQ(info.items[1].text, "Sites");
  EXPECT_EQ(info.items[1].depth, 1);
  EXPECT_EQ(info.items[2].text, "Halvern");
  EXPECT_TRUE(info.items[0].expanded);
  EXPECT_EQ(info.selected, f.sites);
}

// As the settings window passes over a disabled item: the parent refuses it and, for
// a key, selects another item while the change is being asked.
TEST(TreeView, AParentMaySelectAnotherItemWhileRefusing) {
  FreshMachine machine;
  // Declared before Make so the answer can capture `f` by reference and read the handles once they
  // are assigned.
  Fixture f{};
  f = Make([&](NMHDR* h) -> LRESULT {
    if (h->code != TVN_SELCHANGINGA) return 0;
    const auto* change = reinterpret_cast<NMTREEVIEWA*>(h);
    // Sites is always refused. A keyboard change to it selects Keys from inside the notification
    // instead.
    if (change->itemNew.hItem != f.sites) return 0;
    if (change->action == TVC_BYKEYBOARD)
      SendMessageA(f.tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(f.keys));
    return TRUE;
  });
  SendMessageA(f.tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(f.settings));
  SetFocus(f.tree);
  Log().clear();
  // Down from Settings targets Sites. The nested TVM_SELECTITEM logs its own changing and changed
  // notices with action 0, and the refused outer change gets no changed notice.
  winplat::Ui().Press(VK_DOWN);
  EXPECT_EQ(Selected(f.tree), f.keys);
  EXPECT_EQ(Only({"TVN_SELCHANGINGA", "TVN_SELCHANGEDA"}),
            (std::vector<std::string>{"TVN_SELCHANGINGA id 200 action 2", "TVN_SELCHANGINGA id 200 action 0",
                                      "TVN_SELCHANGEDA id 200 action 0"}));
  Log().clear();
  // Clicks Sites' text (x 45, y 20); the refusal by mouse selects nothing else, so Keys stays
  // selected.
  winplat::Ui().Click(f.tree, 2 + 19 * 2 + 5, kRow + 4);
  EXPECT_EQ(Selected(f.tree), f.keys);
  EXPECT_EQ(Only({"TVN_SELCHANGINGA", "TVN_SELCHANGEDA"}),
            std::vector<std::string>{"TVN_SELCHANGINGA id 200 action 1"});
}

TEST(TreeView, CustomDrawColoursItems) {
  FreshMachine machine;
  // The prepaint answer CDRF_NOTIFYITEMDRAW asks for one notification per item. The item with
  // lParam 3 (Keys) gets a new text colour, and CDRF_NEWFONT makes the tree use it.
  Fixture f = Make([](NMHDR* h) -> LRESULT {
    if (h->code != NM_CUSTOMDRAW) return 0;
    auto* draw = reinterpret_cast<NMTVCUSTOMDRAW*>(h);
    if (draw->nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
    if (draw->nmcd.lItemlParam != 3) return CDRF_DODEFAULT;
    draw->clrText = RGB(172, 168, 153);
    return CDRF_NEWFONT;
  });
  UpdateWindow(f.tree);
  // One prepaint plus one item notification for each of the four rows shown.
  EXPECT_EQ(Only({"NM_CUSTOMDRAW"}).size(), 1U + 4U);
  for (const winplat::DrawEntry& e : winplat::Ui().DrawLog(f.tree)) {
    if (e.kind != winplat::DrawKind::Text) continue;
    // Only Keys changes colour; every other text keeps the window text colour.
    EXPECT_EQ(e.color, e.text == "Keys" ? RGB(172, 168, 153) : GetSysColor(COLOR_WINDOWTEXT)) << e.text;
  }
}

}  // namespace

}  // namespace tree_view_test
