/*
 * Checks the editor state every Evaluator carries for its settings page, and the neutral answers
 * of the page slots a subclass leaves alone. PageStub counts calls of its own ResetEditor and can
 * fill the page fields. This lets the tests tell whether the base reset or the virtual slot ran,
 * and whether a reset cleared what Dirty set. FreshMachine gives each test its own machine setup,
 * with code page 932 set where the state's texts are checked.
 */
#include <gtest/gtest.h>

#include "stub_tree.h"
#include "winplat/testing.h"

namespace evaluator_test {

namespace {

using winplat::testing::FreshMachine;

// Counts calls of its own ResetEditor and can dirty the page state.
class PageStub : public StubBase {
 public:
  void Query(const WString&, RootEvaluator&, const WString&, const WString&, ExpressionResult& result) override {
    result.Clear();
  }
  // Counts the call, then runs the base reset so the page fields are still cleared.
  int ResetEditor() override {
    ++ownResets;
    return Evaluator::ResetEditor();
  }
  // Sets each field that ExpectPageForgotten checks to a non-reset value, plus a description that
  // resets keep. The static item gives a non-null address that outlives the stub.
  void Dirty() {
    static HTREEITEM__ item;
    m_editor.m_navItem = &item;
    m_editor.m_parent = this;
    m_editor.m_nested = 1;
    m_editor.m_enabled = 0;
    m_editor.m_description = u"help";
  }
  // The reset values are no navigation item, no parent, nesting 0 and enabled 1.
  void ExpectPageForgotten() const {
    EXPECT_EQ(EditorState().m_navItem, nullptr);
    EXPECT_EQ(EditorState().m_parent, nullptr);
    EXPECT_EQ(EditorState().m_nested, 0);
    EXPECT_EQ(EditorState().m_enabled, 1);
  }
  int ownResets = 0;
};

// Construction leaves ownResets at 0 even though the reset state is in place, so the page was
// cleared by the base body and not by the virtual slot. The three texts take the machine's code
// page.
TEST(EvaluatorBase, EditorStateLifecycle) {
  FreshMachine machine;
  machine.SetCodePages(932);
  PageStub page;
  page.ExpectPageForgotten();
  EXPECT_EQ(page.ownResets, 0);  // the constructor runs the base body
  EXPECT_EQ(page.EditorState().m_displayName.CodePage(), 932u);
  EXPECT_EQ(page.EditorState().m_contextName.CodePage(), 932u);
  EXPECT_EQ(page.EditorState().m_pathText.CodePage(), 932u);
  EXPECT_EQ(page.EditorState().m_settingsWindow, nullptr);

  StubTree tree;
  RootEvaluator window(tree);
  RootEvaluator model(tree);
  // SetEditorContext stores the window, model root and context name. Dirty runs after it to show
  // that it does not touch them.
  page.SetEditorContext(&window, &model, CodePageText("Server", kTextAll, 932));
  page.Dirty();
  EXPECT_EQ(page.EditorState().m_settingsWindow, &window);
  EXPECT_EQ(page.EditorState().m_modelRoot, &model);
  EXPECT_EQ(page.EditorState().m_contextName.Str(), "Server");

  // A copy carries the page context of its source; assignment too.
  PageStub copy(page);
  EXPECT_EQ(copy.EditorState().m_settingsWindow, &window);
  EXPECT_EQ(copy.EditorState().m_navItem, page.EditorState().m_navItem);
  EXPECT_EQ(copy.EditorState().m_description, u"help");
  PageStub assigned;
  assigned = page;
  EXPECT_EQ(assigned.EditorState().m_contextName.Str(), "Server");
  EXPECT_EQ(assigned.EditorState().m_nested, 1);

  // DestroyEditor runs the base reset, not the slot; the context stays.
  page.DestroyEditor();
  EXPECT_EQ(page.ownResets, 0);
  page.ExpectPageForgotten();
  EXPECT_EQ(page.EditorState().m_settingsWindow, &window);
  EXPECT_EQ(page.EditorState().m_description, u"help");
  copy.Dirty();
  // Calling the slot directly reaches the override: it counts once and returns the base's 0.
  EXPECT_EQ(copy.ResetEditor(), 0);
  EXPECT_EQ(copy.ownResets, 1);
  copy.ExpectPageForgotten();
}

// Each slot is called through an Evaluator reference, so the base versions answer. Loading a
// layout leaves the buffer as it was, commands, notifications and measures give false or 0, and
// the two checks pass. Hiding and showing the editor leaves the page fields reset.
TEST(EvaluatorBase, NeutralPageSlots) {
  FreshMachine machine;
  PageStub page;
  Evaluator& e = page;
  datavect<BYTE> buffer;
  buffer.PushBack(7);
  EXPECT_FALSE(e.LoadSavedLayout(buffer));
  EXPECT_EQ(buffer.Size(), 1u);
  EXPECT_FALSE(e.SaveLayout());
  EXPECT_FALSE(e.OnCommand(nullptr, 0, nullptr));
  EXPECT_EQ(e.OnNotify(nullptr, 0, 0), 0);
  EXPECT_EQ(e.GetPageHeight(), 0);
  EXPECT_EQ(e.MeasureLabelWidth(), 0);
  EXPECT_TRUE(e.ValidateMembers());
  EXPECT_TRUE(e.ReservedCheck(1, 2));
  EXPECT_FALSE(e.HasHelp());
  EXPECT_FALSE(e.IsMemberMap());
  EXPECT_FALSE(e.HasSubPages());
  EXPECT_FALSE(e.UsesOwnDialog());
  e.HideEditor();
  e.ShowEditor();
  page.ExpectPageForgotten();
}

}  // namespace

}  // namespace evaluator_test
