#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "demo_section.h"
#include "recording_page.h"
#include "stub_tree.h"
#include "winplat/testing.h"

namespace editor_page_test {

namespace {

using winplat::testing::FreshMachine;

using Log = std::vector<std::string>;

class Stub : public StubBase {
 public:
  void Query(const WString&, RootEvaluator&, const WString&, const WString&, ExpressionResult& result) override {
    result.Clear();
  }
};

CodePageText Ansi(const char* text) { return CodePageText(text, kTextAll, GetACP()); }

HWND Window(uintptr_t value) { return reinterpret_cast<HWND>(value); }

// The storage of a dialog template: the slots only pass its address along.
alignas(8) unsigned char g_template[8];
DialogTemplate& Template() { return *reinterpret_cast<DialogTemplate*>(g_template); }

// One forwarded slot: the call, the page's log line, the answer it passes back from the
// page and the answer without a page (empty for slots without one).
struct SlotCase {
  const char* name;
  std::function<std::string(Evaluator&)> call;
  std::string logLine;
  std::string answer;
  std::string neutral;
};

std::vector<SlotCase> ForwardedSlots() {
  return {
      {"CreateEditor",
       [](Evaluator& e) {
         e.CreateEditor(reinterpret_cast<HTREEITEM>(32), Ansi("Title"), Ansi("a.b"), true, Window(16), &e);
         return std::string();
       },
       "CreateEditor(32,Title,a.b,1,16,owner)", "", ""},
      {"RefreshControls", [](Evaluator& e) { return e.RefreshControls(2), std::string(); }, "RefreshControls(2)", "",
       ""},
      {"DescribeColumns",
       [](Evaluator& e) {
         std::vector<WString> paths, headers;
         e.DescribeColumns(paths, headers, u"p", u"c");
         return paths.empty() ? std::string() : Narrow(paths.at(0) + u"/" + headers.at(0));
       },
       "DescribeColumns", "p/c", ""},
      {"GetColumnText",
       [](Evaluator& e) {
         WString text = u"kept";
         e.GetColumnText(text, u"port");
         return Narrow(text);
       },
       "GetColumnText", "text of port", "kept"},
      {"GetPageHeight", [](Evaluator& e) { return std::to_string(e.GetPageHeight()); }, "GetPageHeight", "11", "0"},
      {"HideEditor", [](Evaluator& e) { return e.HideEditor(), std::string(); }, "HideEditor", "", ""},
      {"ShowEditor", [](Evaluator& e) { return e.ShowEditor(), std::string(); }, "ShowEditor", "", ""},
      {"OnSize", [](Evaluator& e) { return std::to_string(e.OnSize(300, 200)); }, "OnSize(300,200)", "500", "0"},
      {"ExecuteCommand", [](Evaluator& e) { return e.ExecuteCommand(4), std::string(); }, "ExecuteCommand(4)", "", ""},
      {"OnEnterKey", [](Evaluator& e) { return e.OnEnterKey(), std::string(); }, "OnEnterKey", "", ""},
      {"ConfirmSetDefaults", [](Evaluator& e) { return e.ConfirmSetDefaults(), std::string(); }, "ConfirmSetDefaults",
       "", ""},
      {"GetControlRect",
       [](Evaluator& e) {
         RECT rect{9, 9, 9, 9};
         e.GetControlRect(rect);
         return std::to_string(rect.left) + std::to_string(rect.top) + std::to_string(rect.right) +
                std::to_string(rect.bottom);
       },
       "GetControlRect", "1234", "9999"},
      {"EnableControls", [](Evaluator& e) { return e.EnableControls(false), std::string(); }, "EnableControls(0)", "",
       ""},
      {"HasSubPages", [](Evaluator& e) { return std::to_string(e.HasSubPages()); }, "HasSubPages", "1", "0"},
      {"UpdateButtons", [](Evaluator& e) { return std::to_string(e.UpdateButtons()); }, "UpdateButtons", "0", "1"},
      {"HasHelp", [](Evaluator& e) { return std::to_string(e.HasHelp()); }, "HasHelp", "1", "0"},
      {"ToggleAllHelp", [](Evaluator& e) { return e.ToggleAllHelp(), std::string(); }, "ToggleAllHelp", "", ""},
      {"UsesOwnDialog", [](Evaluator& e) { return std::to_string(e.UsesOwnDialog()); }, "UsesOwnDialog", "1", "0"},
      {"MeasureLabelWidth", [](Evaluator& e) { return std::to_string(e.MeasureLabelWidth()); }, "MeasureLabelWidth",
       "13", "0"},
      {"ValidateMembers", [](Evaluator& e) { return std::to_string(e.ValidateMembers()); }, "ValidateMembers", "0",
       "1"},
      {"SaveLayout", [](Evaluator& e) { return std::to_string(e.SaveLayout()); }, "SaveLayout", "1", "0"},
      {"LoadSavedLayout",
       [](Evaluator& e) {
         datavect<BYTE> buffer;
         const bool read = e.LoadSavedLayout(buffer);
         return std::to_string(read) + "," + std::to_string(buffer.Size());
       },
       "LoadSavedLayout", "1,1", "0,0"},
      {"GetDialogTemplate",
       [](Evaluator& e) { return std::to_string(&e.GetDialogTemplate(Template()) == &Template()); },
       "GetDialogTemplate", "1", "1"},
      {"OnCommand", [](Evaluator& e) { return std::to_string(e.OnCommand(Window(5), 0x10002, Window(6))); },
       "OnCommand(5,65538,6)", "1", "0"},
      {"OnNotify", [](Evaluator& e) { return std::to_string(e.OnNotify(Window(5), 7001, 99)); }, "OnNotify(5,7001,99)",
       "17", "0"},
  };
}

// Each slot reaches the page once with its arguments and passes the page's answer back;
// the first one makes the page through the factory.
TEST(EditorPage, SlotsForwardToThePage) {
  FreshMachine machine;
  RecordingPageFactory factory;
  Stub evaluator;
  EXPECT_EQ(evaluator.AttachedPage(), nullptr);
  for (const SlotCase& slot : ForwardedSlots()) {
    factory.m_log.clear();
    EXPECT_EQ(slot.call(evaluator), slot.answer) << slot.name;
    EXPECT_EQ(factory.m_log, Log{slot.logLine}) << slot.name;
  }
  EXPECT_EQ(factory.m_asked, 1);
  ASSERT_NE(evaluator.AttachedPage(), nullptr);
  EXPECT_EQ(&static_cast<RecordingPage*>(evaluator.AttachedPage())->Owner(), &evaluator);
}

// Without a factory, or with one that gives no page, every forwarded slot keeps the
// neutral answer of an evaluator without a page.
TEST(EditorPage, WithoutAPageTheSlotsAreNeutral) {
  FreshMachine machine;
  const std::vector<SlotCase> slots = ForwardedSlots();
  ASSERT_EQ(InstalledEditorPageFactory(), nullptr);
  Stub bare;
  for (const SlotCase& slot : slots) EXPECT_EQ(slot.call(bare), slot.neutral) << slot.name;
  EXPECT_EQ(bare.AttachedPage(), nullptr);

  RecordingPageFactory factory;
  factory.m_refuse = true;
  Stub refused;
  for (const SlotCase& slot : slots) EXPECT_EQ(slot.call(refused), slot.neutral) << slot.name;
  EXPECT_EQ(refused.AttachedPage(), nullptr);
  EXPECT_EQ(factory.m_asked, static_cast<int>(slots.size()));  // asked again each time
  EXPECT_TRUE(factory.m_log.empty());
}

// The context, the kind and the unused check stay the evaluator's own: they make no
// page and reach none.
TEST(EditorPage, SlotsThatAreNotForwarded) {
  FreshMachine machine;
  RecordingPageFactory factory;
  Stub evaluator;
  StubTree tree;
  RootEvaluator root(tree);
  evaluator.SetEditorContext(&root, &root, Ansi("Server"));
  EXPECT_FALSE(evaluator.IsMemberMap());
  EXPECT_TRUE(evaluator.ReservedCheck(1, 2));
  EXPECT_EQ(evaluator.ResetEditor(), 0);
  evaluator.DestroyEditor();
  EXPECT_EQ(factory.m_asked, 0);
  EXPECT_EQ(evaluator.AttachedPage(), nullptr);

  evaluator.ShowEditor();
  factory.m_log.clear();
  evaluator.SetEditorContext(nullptr, nullptr, Ansi("Other"));
  EXPECT_FALSE(evaluator.IsMemberMap());
  EXPECT_TRUE(evaluator.ReservedCheck(1, 2));
  EXPECT_TRUE(factory.m_log.empty());
}

// ResetEditor and DestroyEditor tell an attached page and make none; a member map's
// DestroyEditor (also run by its destructor) resets through the slot after it; the page
// goes last.
TEST(EditorPage, ResetAndDestroyReachTheAttachedPage) {
  FreshMachine machine;
  RecordingPageFactory factory;
  {
    demo::InnerSection section;
    section.EnableControls(true);
    factory.m_log.clear();
    EXPECT_EQ(section.ResetEditor(), 0);
    EXPECT_EQ(factory.m_log, Log{"ResetEditor"});
    factory.m_log.clear();
    section.DestroyEditor();
    EXPECT_EQ(factory.m_log, (Log{"DestroyEditor", "ResetEditor"}));
    factory.m_log.clear();
  }
  EXPECT_EQ(factory.m_log, (Log{"DestroyEditor", "ResetEditor", "~"}));
  EXPECT_EQ(factory.m_asked, 1);
}

// A copy starts without a page and makes its own; assignment keeps the target's page;
// each page is destroyed with its own evaluator.
TEST(EditorPage, CopiesDoNotShareAPage) {
  FreshMachine machine;
  RecordingPageFactory factory;
  StubTree tree;
  RootEvaluator root(tree);
  Stub original;
  original.SetEditorContext(&root, &root, Ansi("Server"));
  original.ShowEditor();
  EditorPage* const originalPage = original.AttachedPage();
  ASSERT_NE(originalPage, nullptr);
  {
    Stub copy(original);
    EXPECT_EQ(copy.EditorState().m_settingsWindow, &root);  // the context is copied
    EXPECT_EQ(copy.AttachedPage(), nullptr);
    copy.ShowEditor();
    ASSERT_NE(copy.AttachedPage(), nullptr);
    EXPECT_NE(copy.AttachedPage(), originalPage);
    EXPECT_EQ(&static_cast<RecordingPage*>(copy.AttachedPage())->Owner(), &copy);

    EditorPage* const copyPage = copy.AttachedPage();
    copy = original;
    EXPECT_EQ(copy.AttachedPage(), copyPage);
    original = copy;
    EXPECT_EQ(original.AttachedPage(), originalPage);
    factory.m_log.clear();
  }
  EXPECT_EQ(factory.m_log, Log{"~"});
  EXPECT_EQ(original.AttachedPage(), originalPage);

  demo::InnerSection section;
  section.ShowEditor();
  demo::InnerSection sectionCopy(section);
  EXPECT_EQ(sectionCopy.AttachedPage(), nullptr);
}

}  // namespace

}  // namespace editor_page_test
