/*
 * Tests the settings window state that RootEvaluator holds and the window operations it forwards.
 * Clear must reset flags, handles, dialogs and history while keeping the owner, title, window rect
 * and fonts. InitFromParent must copy options, fonts and the instance from a parent window. With
 * no operations installed, the forwarding methods must only set their flags and give neutral
 * answers; once RecordingOps is installed, they must reach it. The previously installed operations
 * are put back at the end.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "evaluators/root_evaluator.h"
#include "stub_tree.h"

namespace root_window_test {

namespace {

// An entry whose page has sub-pages or not.
class SubPagesStub : public StubTree {
 public:
  explicit SubPagesStub(bool subPages) : m_subPages(subPages) {}
  // InitFromParent returns this answer, which makes it possible to check both the true and false
  // paths.
  bool HasSubPages() override { return m_subPages; }

 private:
  bool m_subPages;
};

HWND FakeWindow(uintptr_t n) { return reinterpret_cast<HWND>(n); }

// Records what reaches the installed operations.
class RecordingOps : public SettingsWindowOps {
 public:
  // Returning the parent lets the test see that the dialog request came through.
  HWND CreateDialog(RootEvaluator&, HWND parent) override { return parent; }
  // Stores the opposite of the requested flag, so the test can tell a forwarded call apart from
  // RootEvaluator setting the flag itself.
  void SetModified(RootEvaluator& root, bool modified) override { root.Window().m_modified = !modified; }
  void EnableEditing(RootEvaluator&, bool) override { ++calls; }
  bool LoadWindowSize(RootEvaluator&, const CodePageText&, int32_t& width, int32_t& height) override {
    // 7 and 8 differ from the test's starting 1 and 2, so the overwrite is visible.
    width = 7;
    height = 8;
    return true;
  }
  bool SaveWindowSize(RootEvaluator&, const CodePageText&, int32_t, int32_t) override { return true; }
  void ShowBalloonTip(RootEvaluator&, HWND, const WString& message, const WString&) override { last = message; }
  bool HideBalloonTip(RootEvaluator&) override { return true; }
  void PositionBalloonTip(RootEvaluator&, HWND) override { ++calls; }
  HTREEITEM AddNavigationItem(RootEvaluator&, HTREEITEM parent, const CodePageText&, Evaluator*) override {
    return parent;
  }
  void SetPageTitle(RootEvaluator&, const CodePageText&) override { ++calls; }
  void SetPagePath(RootEvaluator&, const CodePageText&) override { ++calls; }
  int ShowHeaderText(RootEvaluator&, const WString&, int width) override { return width; }
  void PositionLoadDefaultsLink(RootEvaluator&) override { ++calls; }

  int calls = 0;
  WString last;
};

TEST(RootWindow, ClearKeepsTitleRectAndSharedFonts) {
  StubTree tree;
  RootEvaluator root(tree);
  SettingsWindowState& w = root.Window();
  EXPECT_EQ(w.m_owner, &tree);
  // These are the flags a newly constructed evaluator starts with.
  EXPECT_TRUE(w.m_editingEnabled && w.m_hasSubPages && w.m_browseButtons);
  EXPECT_FALSE(w.m_useBalloons || w.m_themed || w.m_rememberLayout || w.m_modified);

  w.m_title = u"Settings";
  w.m_windowRect = {1, 2, 3, 4};
  w.m_titleFont = reinterpret_cast<HFONT>(1);
  w.m_pageTitle = FakeWindow(2);
  w.m_window = FakeWindow(3);
  w.m_okButton = FakeWindow(4);
  w.m_kind = 1;
  w.m_modified = w.m_useBalloons = w.m_rememberLayout = true;
  w.m_editingEnabled = w.m_hasSubPages = w.m_browseButtons = false;
  w.m_dialogs.push_back(FakeWindow(5));
  w.m_history.push_back(u"q a");
  w.m_historyPos = 1;
  // Every field was moved away from its default first, so each check below shows whether Clear
  // reset that field or kept it.
  root.Clear();
  EXPECT_EQ(w.m_owner, &tree);
  EXPECT_EQ(w.m_title, u"Settings");
  EXPECT_EQ(w.m_windowRect.right, 3);
  EXPECT_EQ(w.m_titleFont, reinterpret_cast<HFONT>(1));
  EXPECT_EQ(w.m_pageTitle, FakeWindow(2));
  EXPECT_EQ(w.m_window, nullptr);
  EXPECT_EQ(w.m_okButton, nullptr);
  EXPECT_EQ(w.m_kind, 0);
  EXPECT_FALSE(w.m_modified || w.m_useBalloons || w.m_rememberLayout);
  EXPECT_TRUE(w.m_editingEnabled && w.m_hasSubPages && w.m_browseButtons);
  EXPECT_TRUE(w.m_dialogs.empty());
  EXPECT_TRUE(w.m_history.empty());
  EXPECT_EQ(w.m_historyPos, 0);
}

TEST(RootWindow, InitFromParentCopiesOptionsAndFonts) {
  StubTree tree;
  RootEvaluator parent(tree);
  parent.Window().m_themed = parent.Window().m_rememberLayout = true;
  parent.Window().m_boldLinkFont = reinterpret_cast<HFONT>(9);
  parent.Window().m_instance = reinterpret_cast<HINSTANCE>(8);
  for (bool subPages : {true, false}) {
    SubPagesStub entry(subPages);
    RootEvaluator child(tree);
    // The return value and m_hasSubPages both follow the entry's HasSubPages answer.
    EXPECT_EQ(child.InitFromParent(parent, &entry, FakeWindow(6)), subPages);
    const SettingsWindowState& w = child.Window();
    EXPECT_EQ(w.m_kind, 1);
    EXPECT_EQ(w.m_entry, &entry);
    EXPECT_EQ(w.m_ownerWindow, FakeWindow(6));
    EXPECT_EQ(w.m_hasSubPages, subPages);
    EXPECT_TRUE(w.m_themed && w.m_rememberLayout);
    EXPECT_EQ(w.m_boldLinkFont, reinterpret_cast<HFONT>(9));
    EXPECT_EQ(w.m_instance, reinterpret_cast<HINSTANCE>(8));
  }
}

TEST(RootWindow, OperationsReachTheInstalledEditor) {
  StubTree tree;
  RootEvaluator root(tree);
  // Installing nullptr removes any operations; the earlier pointer is kept so it can be restored
  // at the end.
  SettingsWindowOps* before = InstallSettingsWindowOps(nullptr);
  // Without an editor: the flags only, neutral answers.
  root.SetModified(true);
  EXPECT_TRUE(root.Window().m_modified);
  root.EnableEditing(false);
  EXPECT_FALSE(root.Window().m_editingEnabled);
  int32_t width = 1, height = 2;
  EXPECT_FALSE(root.LoadWindowSize(CodePageText("Settings", kTextAll, 1252), width, height));
  EXPECT_EQ(width, 1);
  EXPECT_FALSE(root.HideBalloonTip());
  EXPECT_EQ(root.ShowHeaderText(u"x", 5), 0);
  // Without operations, CreateDialog throws logic_error instead of returning a handle.
  EXPECT_THROW(root.CreateDialog(nullptr), std::logic_error);

  RecordingOps ops;
  InstallSettingsWindowOps(&ops);
  EXPECT_EQ(root.CreateDialog(FakeWindow(4)), FakeWindow(4));
  root.SetModified(true);
  // RecordingOps stored the inverted flag, so false shows that the call reached it.
  EXPECT_FALSE(root.Window().m_modified);
  EXPECT_TRUE(root.LoadWindowSize(CodePageText("Settings", kTextAll, 1252), width, height));
  EXPECT_EQ(width, 7);
  root.ShowBalloonTip(nullptr, u"bad", u"title");
  EXPECT_EQ(ops.last, u"bad");
  EXPECT_EQ(root.ShowHeaderText(u"x", 5), 5);
  root.EnableEditing(true);
  root.PositionLoadDefaultsLink();
  // Of the calls made here, only EnableEditing and PositionLoadDefaultsLink count, which gives 2.
  EXPECT_EQ(ops.calls, 2);
  // Restoring the earlier operations keeps later tests independent of this one.
  InstallSettingsWindowOps(before);
}

}  // namespace

}  // namespace root_window_test
