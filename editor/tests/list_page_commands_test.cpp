// The list page's commands on the bindings page of the default tree, driven as a user
// would: buttons, double clicks, keys and accelerators open the entry dialogs or remove
// at once, and do nothing while a dialog is open; header clicks sort; rows are striped.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "access_list_helpers.h"
#include "editor/keyboard_hooks.h"
#include "editor/list_page.h"
#include "list_page_fixture.h"
#include "winplat/ui.h"

namespace list_page_commands_test {

namespace {

using winplat::Ui;

// The bindings in entry order: 0.0.0.0:22 (the default), 0.0.0.0:2222, 10.0.0.1:80.
const std::vector<std::u16string> kThreeBindings = {u"server.bindings.New.port 2222", u"server.bindings.NewCommit",
                                                    u"server.bindings.New.interface 10.0.0.1",
                                                    u"server.bindings.New.port 80", u"server.bindings.NewCommit"};

// Public: the command table acts on it.
class ListPageCommandsTest : public ::testing::Test {
 public:
  explicit ListPageCommandsTest(bool useBalloons = false) : w(HostOptions{useBalloons}) {
    w.Run(kThreeBindings);
    page = &w.Select(Bindings());
  }

  SortedListEvaluatorBase& Bindings() { return w.Settings().server.bindings; }
  HWND ListView() const { return page->ListView(); }
  HWND Header() const { return reinterpret_cast<HWND>(SendMessageA(ListView(), LVM_GETHEADER, 0, 0)); }
  // The element shown in a row.
  Evaluator* RowElement(int row) const {
    return reinterpret_cast<Evaluator*>(Ui().ListView(ListView()).rows.at(static_cast<size_t>(row)).lParam);
  }
  std::vector<std::string> Ports() const {
    std::vector<std::string> ports;
    for (const std::vector<std::string>& row : RowTexts(ListView())) ports.push_back(row.at(1));
    return ports;
  }
  RECT RowRect(int row) const {
    RECT rect{};
    SendMessageA(ListView(), LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&rect));
    return rect;
  }
  void ClickColumn(int column) {
    RECT rect{};
    SendMessageA(Header(), HDM_GETITEMRECT, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&rect));
    Ui().Click(Header(), (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
  }
  // The header's sort marks, one per column: '+' ascending, '-' descending, '.' none.
  std::string SortMarks() const {
    std::string marks;
    for (const winplat::HeaderItemInfo& item : Ui().HeaderItems(Header()))
      marks += (item.format & HDF_SORTUP) ? '+' : (item.format & HDF_SORTDOWN) ? '-' : '.';
    return marks;
  }

  ListPageWindow w;
  ListPage* page = nullptr;
};

class ListPageSortingTest : public ListPageCommandsTest {
 protected:
  ListPageSortingTest() : ListPageCommandsTest(true) {}
};

// What a command left: the entry-edit mode, the edited element, the rows' texts.
struct Outcome {
  int32_t mode;
  Evaluator* edited;
  std::vector<std::vector<std::string>> rows;
  bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& outcome, std::ostream* out) {
  *out << "mode " << outcome.mode << ", edited " << outcome.edited << ", rows";
  for (const auto& row : outcome.rows) *out << " " << row.at(0) << ":" << row.at(1);
}

struct Command {
  const char* name;
  std::function<void(ListPageCommandsTest&)> act;
  // Expected with row 1 (0.0.0.0:2222) selected: 'a' Add, 'c' Copy, 'e' Edit, 'r' Remove.
  char opens;
};

void Focused(ListPageCommandsTest& t, UINT key) {
  SetFocus(t.page->ListView());
  Ui().Press(key);
}

const std::vector<Command> kCommands = {
    {"Add button", [](ListPageCommandsTest& t) { Ui().Click(t.page->ButtonWindow(ListPage::kAddButton)); }, 'a'},
    {"Copy button", [](ListPageCommandsTest& t) { Ui().Click(t.page->ButtonWindow(ListPage::kCopyButton)); }, 'c'},
    {"Edit button", [](ListPageCommandsTest& t) { Ui().Click(t.page->ButtonWindow(ListPage::kEditButton)); }, 'e'},
    {"Remove button", [](ListPageCommandsTest& t) { Ui().Click(t.page->ButtonWindow(ListPage::kRemoveButton)); }, 'r'},
    {"double click below the rows",
     [](ListPageCommandsTest& t) {
       RECT client{};
       GetClientRect(t.ListView(), &client);
       ASSERT_LT(t.RowRect(2).bottom, client.bottom - 4);
       Ui().DoubleClick(t.ListView(), 10, client.bottom - 4);
     },
     'a'},
    {"double click on the row",
     [](ListPageCommandsTest& t) {
       // The row hit is the one edited, whatever was selected before.
       SelectRow(t.ListView(), 0);
       const RECT row = t.RowRect(1);
       Ui().DoubleClick(t.ListView(), row.left + 10, (row.top + row.bottom) / 2);
     },
     'e'},
    {"Insert", [](ListPageCommandsTest& t) { Focused(t, VK_INSERT); }, 'a'},
    {"Enter", [](ListPageCommandsTest& t) { Focused(t, VK_RETURN); }, 'e'},
    {"Delete", [](ListPageCommandsTest& t) { Focused(t, VK_DELETE); }, 'r'},
    // A key the dialog manager would keep reaches the list view only when sent to it.
    {"Enter sent to the list view",
     [](ListPageCommandsTest& t) { SendMessageA(t.ListView(), WM_KEYDOWN, VK_RETURN, 0); }, 'e'},
    {"Alt+A", [](ListPageCommandsTest&) { Ui().Alt('a'); }, 'a'},
    {"Alt+E", [](ListPageCommandsTest&) { Ui().Alt('e'); }, 'e'},
    {"Alt+R", [](ListPageCommandsTest&) { Ui().Alt('r'); }, 'r'},
};

TEST_F(ListPageCommandsTest, EachCommandOpensItsDialogOrRemoves) {
  const std::vector<std::vector<std::string>> rows = RowTexts(ListView());
  ASSERT_EQ(rows, (std::vector<std::vector<std::string>>{{"0.0.0.0", "22"}, {"0.0.0.0", "2222"}, {"10.0.0.1", "80"}}));
  for (const Command& command : kCommands) {
    SCOPED_TRACE(command.name);
    SelectRow(ListView(), 1);
    Evaluator* selected = RowElement(1);
    command.act(*this);
    Ui().PumpUntilIdle();
    const SortedListEvaluatorBase::EntryEditState edit = Bindings().EntryEdit();
    const Outcome outcome{edit.mode, edit.edited, RowTexts(ListView())};
    switch (command.opens) {
      case 'a':
        EXPECT_EQ(outcome, (Outcome{SortedListEvaluatorBase::kAddEntry, Bindings().PendingElement(), rows}));
        break;
      case 'c':
        EXPECT_EQ(outcome, (Outcome{SortedListEvaluatorBase::kAddEntry, selected, rows}));
        break;
      case 'e':
        EXPECT_EQ(outcome, (Outcome{SortedListEvaluatorBase::kEditEntry, selected, rows}));
        EXPECT_EQ(edit.editIndex, 1);
        break;
      default:
        EXPECT_EQ(outcome, (Outcome{SortedListEvaluatorBase::kNoEntryEdit, nullptr, {rows[0], rows[2]}}));
        EXPECT_EQ(Bindings().IndexOfElement(selected), -1);
        w.Run({u"server.bindings.New.port 2222", u"server.bindings.NewCommit"});
        page->RefreshControls(0);
        break;
    }
    HWND dialog = Bindings().EntryRoot().Window().m_window;
    EXPECT_EQ(dialog != nullptr && IsWindow(dialog), command.opens != 'r');
    if (command.opens != 'r') Ui().Click(Bindings().EntryRoot().Window().m_cancelButton);
    EXPECT_EQ(Bindings().EntryEdit().mode, SortedListEvaluatorBase::kNoEntryEdit) << "the dialog's Cancel reached us";
    EXPECT_EQ(RowTexts(ListView()), rows);
  }
}

TEST_F(ListPageCommandsTest, NothingActsWhileADialogIsOpen) {
  for (const Command& command : kCommands) {
    SCOPED_TRACE(command.name);
    SelectRow(ListView(), 0);
    Ui().Click(page->ButtonWindow(ListPage::kEditButton));
    ASSERT_EQ(Bindings().EntryEdit().mode, SortedListEvaluatorBase::kEditEntry);
    ASSERT_FALSE(w.State().m_editingEnabled);
    const Outcome open{SortedListEvaluatorBase::kEditEntry, RowElement(0), RowTexts(ListView())};
    HWND dialog = Bindings().EntryRoot().Window().m_window;
    SelectRow(ListView(), 1);
    command.act(*this);
    Ui().PumpUntilIdle();
    const SortedListEvaluatorBase::EntryEditState& edit = Bindings().EntryEdit();
    EXPECT_EQ((Outcome{edit.mode, edit.edited, RowTexts(ListView())}), open);
    EXPECT_EQ(edit.editIndex, 0);
    EXPECT_EQ(Bindings().EntryRoot().Window().m_window, dialog);
    EXPECT_EQ(w.State().m_dialogs, std::vector<HWND>{dialog});
    Ui().Click(Bindings().EntryRoot().Window().m_cancelButton);
    EXPECT_TRUE(w.State().m_editingEnabled);
  }
}

TEST_F(ListPageCommandsTest, OnlyClicksOfItsOwnButtonsCount) {
  HWND pageWindow = page->PageWindow();
  SelectRow(ListView(), 1);
  // Another notification than a click from a button, and a click from a window that is
  // none of the buttons.
  for (const auto& [code, control] : {std::pair<WORD, HWND>{BN_SETFOCUS, page->ButtonWindow(ListPage::kAddButton)},
                                      {BN_KILLFOCUS, page->ButtonWindow(ListPage::kRemoveButton)},
                                      {BN_CLICKED, ListView()},
                                      {BN_CLICKED, nullptr}}) {
    SendMessageA(pageWindow, WM_COMMAND, MAKEWPARAM(ListPage::kButtonId, code), reinterpret_cast<LPARAM>(control));
    EXPECT_EQ(Bindings().EntryEdit().mode, SortedListEvaluatorBase::kNoEntryEdit) << code;
    EXPECT_EQ(RowTexts(ListView()).size(), 3u) << code;
  }
  // The entry dialog's OK: an unchanged Edit is accepted and closes the dialog.
  Ui().Click(page->ButtonWindow(ListPage::kEditButton));
  ASSERT_EQ(Bindings().EntryEdit().mode, SortedListEvaluatorBase::kEditEntry);
  HWND dialog = Bindings().EntryRoot().Window().m_window;
  SendMessageA(pageWindow, WM_COMMAND, IDOK, reinterpret_cast<LPARAM>(Bindings().EntryRoot().Window().m_okButton));
  EXPECT_EQ(Bindings().EntryEdit().mode, SortedListEvaluatorBase::kNoEntryEdit);
  EXPECT_FALSE(IsWindow(dialog));
  EXPECT_TRUE(w.State().m_editingEnabled);
}

// Edit, Copy and Remove are enabled exactly while a row is selected, whichever road
// changed the rows: the Query tab (its selected entry stays selected while it is listed),
// Remove and Add.
TEST_F(ListPageCommandsTest, ButtonsFollowTheSelection) {
  const std::vector<bool> chosen = {true, true, true, true};
  const std::vector<bool> none = {true, false, false, false};
  const auto query = [&](const std::vector<std::string>& lines) {
    SendMessageA(w.window, WM_COMMAND, MAKEWPARAM(kQueryTabCommand, 1), 0);
    Ui().PumpUntilIdle();
    for (const std::string& line : lines) {
      SetFocus(w.State().m_queryInput);
      Ui().Type(line);
      Ui().Press(VK_RETURN);
    }
    EXPECT_EQ(Ui().RichEdit(w.State().m_queryResults).text.find("Evaluator: Input"), std::string::npos);
    SendMessageA(w.window, WM_COMMAND, MAKEWPARAM(kConfigurationTabCommand, 1), 0);
    Ui().PumpUntilIdle();
  };
  const auto add = [&](const char* port) {
    Ui().Click(page->ButtonWindow(ListPage::kAddButton));
    auto& pending = dynamic_cast<MemberMapEvaluator&>(*Bindings().PendingElement());
    access_lists::TypeOver(GetMemberWindow(pending.AccessMemberInfo(u"port"), kControlWindow), port);
    Ui().Click(Bindings().EntryRoot().Window().m_okButton);
    Ui().PumpUntilIdle();
    ASSERT_EQ(Bindings().EntryEdit().mode, SortedListEvaluatorBase::kNoEntryEdit);
  };
  // The path of the entry a row shows, by the row's port.
  const auto entry = [&](const std::string& port) {
    const std::vector<std::string> ports = Ports();
    const auto row = static_cast<int>(std::find(ports.begin(), ports.end(), port) - ports.begin());
    const int32_t index = Bindings().IndexOfElement(RowElement(row));
    return "server.bindings." + std::to_string(Bindings().EntryIdAt(static_cast<uint32_t>(index)));
  };
  const auto remove = [&] { Ui().Click(page->ButtonWindow(ListPage::kRemoveButton)); };
  const struct {
    const char* road;
    const char* selectBefore;  // the port of the row selected first; null: none
    std::function<void()> act;
    bool keeps;  // the entry selected before is selected after
  } cases[] = {
      {"another entry changed", "80", [&] { query({entry("2222") + ".port 2223"}); }, true},
      {"the selected entry changed", "2223", [&] { query({entry("2223") + ".port 2224"}); }, true},
      {"an entry added", "80",
       [&] {
         query({"server.bindings.New.port 4444", "server.bindings.NewCommit"});
       },
       true},
      {"the selected entry erased", "80", [&] { query({"server.bindings.Erase(port == 80)"}); }, false},
      {"nothing selected", nullptr, [&] { query({entry("2224") + ".port 2222"}); }, false},
      {"Remove", "4444", remove, false},
      {"Add", "2222", [&] { add("5555"); }, true},
      {"Add without a selection", nullptr, [&] { add("6666"); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.road);
    const std::vector<std::string> ports = Ports();
    const auto found = c.selectBefore == nullptr ? ports.end() : std::find(ports.begin(), ports.end(), c.selectBefore);
    ASSERT_EQ(found == ports.end(), c.selectBefore == nullptr);
    const int row = found == ports.end() ? -1 : static_cast<int>(found - ports.begin());
    SelectRow(ListView(), row);
    Evaluator* before = row < 0 ? nullptr : RowElement(row);
    EXPECT_EQ(ButtonsEnabled(*page), before != nullptr ? chosen : none);
    c.act();
    const int after = SelectedRow(ListView());
    if (c.keeps) {
      ASSERT_NE(after, -1);
      EXPECT_EQ(RowElement(after), before);
    } else {
      EXPECT_EQ(after, -1);
    }
    EXPECT_EQ(ButtonsEnabled(*page), after != -1 ? chosen : none);
    // Edit without a selection does nothing, and says nothing.
    if (after == -1) {
      Ui().Click(page->ButtonWindow(ListPage::kEditButton));
      EXPECT_EQ(Bindings().EntryEdit().mode, SortedListEvaluatorBase::kNoEntryEdit);
    }
  }
}

TEST_F(ListPageSortingTest, HeaderClicksSortReverseAndSurviveARefresh) {
  EXPECT_EQ(Ports(), (std::vector<std::string>{"22", "2222", "80"}));
  EXPECT_EQ(SortMarks(), "..");
  ClickColumn(1);
  EXPECT_EQ(Ports(), (std::vector<std::string>{"2222", "80", "22"})) << "digits by value, first descending";
  EXPECT_EQ(SortMarks(), ".-");
  EXPECT_EQ(page->SortState().iItem, 1);
  EXPECT_EQ(page->SortState().hdr.hwndFrom, Header());
  ClickColumn(1);
  EXPECT_EQ(Ports(), (std::vector<std::string>{"22", "80", "2222"}));
  EXPECT_EQ(SortMarks(), ".+");
  EXPECT_EQ(RowTexts(ListView()).at(1), (std::vector<std::string>{"10.0.0.1", "80"})) << "rows move whole";

  // Another button than the left one leaves the order a refresh restores.
  NMHEADERA right{};
  right.hdr = {Header(), 0, static_cast<UINT>(HDN_ITEMCLICKA)};
  right.iItem = 0;
  right.iButton = 1;
  SendMessageA(page->PageWindow(), WM_NOTIFY, ListPage::kListViewId, reinterpret_cast<LPARAM>(&right));
  EXPECT_EQ(page->SortState().iItem, 1);

  w.Run({u"server.bindings.New.interface 10.0.0.2", u"server.bindings.New.port 443", u"server.bindings.NewCommit"});
  page->RefreshControls(0);
  EXPECT_EQ(Ports(), (std::vector<std::string>{"22", "80", "443", "2222"}));
  EXPECT_EQ(SortMarks(), ".+");

  ClickColumn(0);
  EXPECT_EQ(Ports(), (std::vector<std::string>{"443", "80", "22", "2222"})) << "equal texts keep their order";
  EXPECT_EQ(SortMarks(), "-.");
}

TEST_F(ListPageSortingTest, HeaderClicksWaitWhileADialogIsOpen) {
  Ui().Click(page->ButtonWindow(ListPage::kAddButton));
  ASSERT_FALSE(w.State().m_editingEnabled);
  ClickColumn(1);
  EXPECT_EQ(Ports(), (std::vector<std::string>{"22", "2222", "80"}));
  EXPECT_EQ(page->SortState().hdr.hwndFrom, nullptr);
}

TEST_F(ListPageCommandsTest, WithoutBalloonsTheHeaderDoesNotSort) {
  ClickColumn(1);
  EXPECT_EQ(Ports(), (std::vector<std::string>{"22", "2222", "80"}));
  EXPECT_EQ(SortMarks(), "..");
  EXPECT_EQ(page->SortState().hdr.hwndFrom, nullptr);
}

TEST_F(ListPageCommandsTest, RowsAreStriped) {
  const std::vector<winplat::DrawEntry> log = Ui().DrawLog(ListView());
  std::vector<COLORREF> backgrounds(3, CLR_INVALID);
  std::vector<COLORREF> texts(3, CLR_INVALID);
  const std::vector<std::vector<std::string>> rows = RowTexts(ListView());
  for (int row = 0; row < 3; ++row) {
    const RECT rect = RowRect(row);
    for (const winplat::DrawEntry& entry : log) {
      if (entry.nonClient) continue;
      if (entry.kind == winplat::DrawKind::Fill && entry.rect.top == rect.top && entry.rect.bottom == rect.bottom)
        backgrounds[row] = entry.color;
      if (entry.kind == winplat::DrawKind::Text && entry.text == rows.at(row).at(1)) texts[row] = entry.color;
    }
  }
  EXPECT_EQ(backgrounds,
            (std::vector<COLORREF>{GetSysColor(COLOR_WINDOW), RGB(255, 250, 238), GetSysColor(COLOR_WINDOW)}));
  EXPECT_EQ(texts, std::vector<COLORREF>(3, RGB(30, 16, 200)));
}

}  // namespace

}  // namespace list_page_commands_test
