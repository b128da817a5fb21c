// The entry dialogs of a list page in the settings window: their titles and names, OK
// with its balloons, the ways to cancel, and Remove.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/member_map_page.h"
#include "evaluators/expression_result.h"
#include "list_page_fixture.h"

namespace entry_dialog_test {

namespace {

using winplat::Ui;
using List = SortedListEvaluatorBase;

// Converts through the current ANSI code page.
std::string Narrow(const WString& text) { return CodePageText(text, GetACP()).Str(); }

class EntryDialogTest : public ::testing::Test {
 protected:
  // Takes options so that the balloon fixture can pass its own.
  explicit EntryDialogTest(const HostOptions& options = {}) : w(options) {}

  BindingsList& Bindings() { return w.Settings().server.bindings; }
  ListPage& Page() { return w.Select(Bindings()); }
  const SettingsWindowState& Dialog() { return Bindings().EntryRoot().Window(); }
  // Selects a row and opens Edit on it.
  void EditRow(int row) {
    ListPage& page = Page();
    SelectRow(page.ListView(), row);
    ASSERT_TRUE(page.OnEdit());
    Ui().PumpUntilIdle();
  }
  // Types over the port of the binding the dialog shows.
  void TypePort(const std::string& text) {
    Evaluator* entry = Dialog().m_entry;
    ASSERT_NE(entry, nullptr);
    // A dynamic_cast on a reference throws std::bad_cast if the entry is no MemberMapEvaluator;
    // the port's control window is looked up through its member info.
    HWND control = GetMemberWindow(dynamic_cast<MemberMapEvaluator&>(*entry).AccessMemberInfo(u"port"), kControlWindow);
    ASSERT_NE(control, nullptr);
    SetFocus(control);
    Ui().PumpUntilIdle();
    // Selects all text in whichever window holds the focus, so the typed digits replace the port
    // instead of being added to it.
    SendMessageA(GetFocus(), EM_SETSEL, 0, -1);
    Ui().Type(text);
  }
  void ClickOk() {
    Ui().Click(Dialog().m_okButton);
    Ui().PumpUntilIdle();
  }
  std::string Ask(const std::u16string& query) {
    ExpressionResult result;
    w.Root().Evaluate(WString(query), result, RootEvaluator::kQueryContext);
    WString text;
    return Narrow(result.ToString(text, false));
  }
  // Also checks IsWindow, because a handle can remain set after its window is destroyed.
  bool DialogOpen() { return Dialog().m_window != nullptr && IsWindow(Dialog().m_window); }

  ListPageWindow w;
};

class EntryDialogBalloons : public EntryDialogTest {
 protected:
  EntryDialogBalloons() : EntryDialogTest(Balloons()) {}
  static HostOptions Balloons() {
    HostOptions options;
    // With balloons, a refusal shows as a tooltip on OK instead of in the message bar.
    options.useBalloons = true;
    return options;
  }
};

TEST_F(EntryDialogTest, TitlesNamesAndPaths) {
  const struct {
    const char* what;
    // A pointer to the page member that opens the dialog, called on row 0 below.
    bool (ListPage::*open)();
    const char* title;
    const char* name;
    const char* path;
    bool okEnabled;
  } cases[] = {
      {"add", &ListPage::OnAdd, "Adding new entry to Bindings", "New entry in Bindings", "server.bindings.New", true},
      {"copy", &ListPage::OnCopy, "Adding new copied entry to Bindings", "New copied entry in Bindings",
       "server.bindings.New", true},
      {"edit", &ListPage::OnEdit, "Edit existing entry of Bindings", "Entry 1 in Bindings", "server.bindings.1", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ListPage& page = Page();
    SelectRow(page.ListView(), 0);
    ASSERT_TRUE((page.*c.open)());
    Ui().PumpUntilIdle();
    ASSERT_TRUE(DialogOpen());
    EXPECT_EQ(Ui().Text(Dialog().m_window), c.title);
    const EvaluatorEditorState& entry = Dialog().m_entry->EditorState();
    EXPECT_EQ(entry.m_displayName.Str(), c.name);
    EXPECT_EQ(entry.m_pathText.Str(), c.path);
    EXPECT_EQ(Ui().Text(Dialog().m_pathLabel), c.path);
    // Add and Copy start with OK enabled; Edit starts with it disabled.
    EXPECT_EQ(Ui().Enabled(Dialog().m_okButton), c.okEnabled);
    // The dialog is over the settings window, which takes no edits meanwhile.
    EXPECT_EQ(GetWindow(Dialog().m_window, GW_OWNER), w.window);
    // While the dialog is open the settings window takes no edits; cancelling turns editing back
    // on.
    EXPECT_FALSE(w.State().m_editingEnabled);
    Ui().Click(Dialog().m_cancelButton);
    Ui().PumpUntilIdle();
    EXPECT_FALSE(DialogOpen());
    EXPECT_TRUE(w.State().m_editingEnabled);
  }
}

TEST_F(EntryDialogBalloons, AddThenOk) {
  ListPage& page = Page();
  ASSERT_TRUE(page.OnAdd());
  Ui().PumpUntilIdle();
  ClickOk();
  ASSERT_TRUE(DialogOpen());
  ASSERT_NE(Dialog().m_balloon, nullptr);
  const winplat::TooltipInfo tip = Ui().Tooltip(Dialog().m_balloon);
  EXPECT_EQ(tip.toolWindow, Dialog().m_okButton);
  EXPECT_EQ(tip.title, "Entry not unique.");
  EXPECT_EQ(tip.text, "The new entry is not unique. \n\nPlease check fields with underlined names.");
  // A refused OK does not mark the window modified.
  EXPECT_FALSE(w.State().m_modified);

  TypePort("2222");
  // Port 2222 makes the entry unique, so OK commits it, closes the dialog and marks the window
  // modified.
  ClickOk();
  EXPECT_FALSE(DialogOpen());
  EXPECT_EQ(RowTexts(page.ListView()), (std::vector<std::vector<std::string>>{{"0.0.0.0", "22"}, {"0.0.0.0", "2222"}}));
  EXPECT_EQ(Bindings().PendingElement(), nullptr);
  EXPECT_TRUE(w.State().m_modified);
  EXPECT_TRUE(Ui().Enabled(w.State().m_okButton));
  EXPECT_TRUE(w.State().m_editingEnabled);
}

TEST_F(EntryDialogTest, RefusalInTheMessageBarWithoutBalloons) {
  ListPage& page = Page();
  SelectRow(page.ListView(), 0);
  ASSERT_TRUE(page.OnCopy());
  Ui().PumpUntilIdle();
  // Copying row 0 duplicates it, so OK is refused in the same way; without balloons the refusal
  // goes to the message bar, and the entry count stays at 1.
  ClickOk();
  EXPECT_TRUE(DialogOpen());
  EXPECT_EQ(Dialog().m_balloon, nullptr);
  ASSERT_NE(Dialog().m_messageBar, nullptr);
  // The bar shows line feeds as line breaks.
  EXPECT_EQ(Ui().Text(Dialog().m_messageBar),
            "The new entry is not unique. \r\n\r\nPlease check fields with underlined names.");
  EXPECT_EQ(Bindings().EntryCount(), 1u);
}

TEST_F(EntryDialogTest, EditMovingTheEntry) {
  // Adds a second binding with port 2222, so row 0 (port 22) can be edited to 3333.
  w.Run({u"server.bindings.New.port 2222", u"server.bindings.NewCommit"});
  EditRow(0);
  TypePort("3333");
  ClickOk();
  EXPECT_FALSE(DialogOpen());
  // The entry sits at its new place; its row keeps its place until the next refresh.
  EXPECT_EQ(Ask(u"server.bindings.All"), "server.bindings.3\r\nserver.bindings.1\r\n");
  EXPECT_EQ(RowTexts(Page().ListView()),
            (std::vector<std::vector<std::string>>{{"0.0.0.0", "3333"}, {"0.0.0.0", "2222"}}));
  EXPECT_TRUE(w.State().m_modified);
}

TEST_F(EntryDialogTest, CancelRestores) {
  const struct {
    const char* what;
    void (*cancel)(const SettingsWindowState& dialog);
  } cases[] = {
      {"Cancel", [](const SettingsWindowState& d) { Ui().Click(d.m_cancelButton); }},
      {"Escape",
       [](const SettingsWindowState& d) {
         SetFocus(d.m_okButton);
         Ui().Press(VK_ESCAPE);
       }},
      {"close box",
       [](const SettingsWindowState& d) {
         RECT window{};
         GetWindowRect(d.m_window, &window);
         POINT origin{0, 0};
         ClientToScreen(d.m_window, &origin);
         // At the caption's right end, above the client area.
         const int x = window.right - origin.x - GetSystemMetrics(SM_CXSIZEFRAME) - 4 - 6;
         // window.top - origin.y is negative, so y stays inside the caption above the client area.
         const int y = window.top - origin.y + GetSystemMetrics(SM_CYSIZEFRAME) + 6;
         Ui().Click(d.m_window, x, y);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case edits row 0 afresh, and each must restore port 22, leave no entry edit and leave
    // the window unmodified.
    EditRow(0);
    TypePort("3333");
    c.cancel(Dialog());
    Ui().PumpUntilIdle();
    EXPECT_FALSE(DialogOpen());
    EXPECT_EQ(Ask(u"server.bindings.All.port"), "22\r\n");
    EXPECT_EQ(Bindings().EntryEdit().mode, List::kNoEntryEdit);
    EXPECT_TRUE(w.State().m_editingEnabled);
    EXPECT_FALSE(w.State().m_modified);
  }
}

TEST_F(EntryDialogTest, RemoveAtOnce) {
  w.Run({u"server.bindings.New.port 2222", u"server.bindings.NewCommit"});
  ListPage& page = Page();
  SelectRow(page.ListView(), -1);
  // With no row selected, Remove does nothing and returns false.
  EXPECT_FALSE(page.OnRemove());
  EXPECT_EQ(Bindings().EntryCount(), 2u);

  SelectRow(page.ListView(), 0);
  // With a row selected, the entry goes at once without a dialog, and the focus returns to the
  // list view.
  ASSERT_TRUE(page.OnRemove());
  Ui().PumpUntilIdle();
  EXPECT_EQ(RowTexts(page.ListView()), (std::vector<std::vector<std::string>>{{"0.0.0.0", "2222"}}));
  EXPECT_EQ(Ask(u"server.bindings.All.port"), "2222\r\n");
  EXPECT_TRUE(w.State().m_modified);
  EXPECT_EQ(GetFocus(), page.ListView());
}

}  // namespace

}  // namespace entry_dialog_test
