// Building a list page in the settings window: the bindings page's list view, columns,
// first row and buttons, their layout, the buttons' state, the failures of the build,
// and what closing the window leaves.
#include <gtest/gtest.h>

#include <cryptopp/cryptlib.h>

#include "evaluators/evaluation_err.h"
#include "list_page_fixture.h"
#include "testing/thrown.h"
#include "ui/dialog_template.h"
#include "ui/window_geometry.h"
#include "ui/window_metrics.h"
#include "win/uxtheme.h"
#include "winplat/faults.h"
#include "winplat/transcript.h"

namespace list_page_build_test {

namespace {

using winplat::Ui;

// A window's rectangle in its parent's client coordinates.
RECT InParent(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  RectScreenToClient(GetParent(window), rect);
  return rect;
}

LONG_PTR ListPointer(SortedListEvaluatorBase& list) { return reinterpret_cast<LONG_PTR>(&list); }

TEST(ListPageBuild, TheBindingsPageShowsItsColumnsAndItsRow) {
  // Options off, then balloons and themes on.
  for (bool balloons : {false, true}) {
    SCOPED_TRACE(balloons ? "balloons" : "no balloons");
    HostOptions options;
    options.useBalloons = balloons;
    options.themed = balloons;
    ListPageWindow w(options);
    BindingsList& bindings = w.Settings().server.bindings;
    ListPage& page = w.Select(bindings);
    EXPECT_EQ(w.State().m_currentPage, &bindings);
    EXPECT_EQ(Ui().Text(w.State().m_pageTitle), "Bindings");
    EXPECT_EQ(Ui().Text(w.State().m_pathLabel), "server.bindings");

    HWND list = page.ListView();
    ASSERT_NE(list, nullptr);
    const winplat::ListViewInfo view = Ui().ListView(list);
    EXPECT_EQ(ColumnHeaders(list), (std::vector<std::string>{"Listening interface", "Listening port"}));
    for (const winplat::HeaderItemInfo& column : view.columns) {
      EXPECT_EQ(column.width, 120);
      EXPECT_EQ(column.format & 3, HDF_CENTER) << "centred";
    }
    ASSERT_EQ(RowTexts(list), (std::vector<std::vector<std::string>>{{"0.0.0.0", "22"}}));
    EXPECT_EQ(view.rows[0].lParam, reinterpret_cast<LPARAM>(&bindings.EntryAt(0)));
    EXPECT_EQ(SelectedRow(list), 0);

    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(list, GWL_STYLE)), balloons ? 0x5081000dU : 0x5081800dU);
    EXPECT_EQ(GetWindowLongA(list, GWL_EXSTYLE) & WS_EX_CLIENTEDGE, WS_EX_CLIENTEDGE);
    EXPECT_EQ(view.exStyle, static_cast<DWORD>(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES));
    EXPECT_EQ(GetDlgCtrlID(list), ListPage::kListViewId);
    EXPECT_EQ(GetWindowLongPtrA(list, GWLP_USERDATA), ListPointer(bindings));

    HWND pageWindow = page.PageWindow();
    EXPECT_EQ(GetParent(list), pageWindow);
    EXPECT_EQ(GetWindowLongPtrA(pageWindow, DWLP_USER), ListPointer(bindings));
    EXPECT_EQ(Ui().Text(pageWindow), "SortedListEvaluatorDialog");
    EXPECT_EQ(GetWindowLongA(pageWindow, GWL_STYLE) & WS_VSCROLL, 0) << "the scroll bar is hidden";
    EXPECT_EQ(Ui().ThemeTexture(pageWindow), balloons ? static_cast<DWORD>(ETDT_USETABTEXTURE) : 0u);
    // Building the page used up the pending entry it asked for its columns.
    EXPECT_EQ(bindings.PendingElement(), nullptr);
  }
}

// The buttons of the shown bindings page stand left to right Add, Copy, Edit, Remove,
// 3 pixels apart and 6 above the page's bottom; the list view fills the page above
// them. The same after the settings window grew.
TEST(ListPageBuild, ButtonsAndListViewShareThePage) {
  ListPageWindow w;
  ListPage& page = w.Select(w.Settings().server.bindings);
  HWND pageWindow = page.PageWindow();
  const struct {
    ListPage::Button button;
    const char* text;
    int dialogWidth;
  } row[] = {{ListPage::kAddButton, "Add", 32},
             {ListPage::kCopyButton, "Copy", 32},
             {ListPage::kEditButton, "Edit", 32},
             {ListPage::kRemoveButton, "Remove", 40}};
  for (int grow : {0, 120}) {
    SCOPED_TRACE(grow);
    if (grow != 0) {
      RECT frame{};
      GetWindowRect(w.window, &frame);
      SetWindowPos(w.window, nullptr, 0, 0, frame.right - frame.left + grow, frame.bottom - frame.top + grow,
                   SWP_NOMOVE | SWP_NOZORDER);
      Ui().PumpUntilIdle();
    }
    RECT client{};
    GetClientRect(pageWindow, &client);
    ASSERT_GT(client.bottom, 50);
    int left = 3;
    int height = 0;
    for (const auto& b : row) {
      SCOPED_TRACE(b.text);
      HWND button = page.ButtonWindow(b.button);
      EXPECT_EQ(Ui().Text(button), b.text);
      EXPECT_EQ(GetDlgCtrlID(button), ListPage::kButtonId);
      const POINT size = DialogPointToPixels(pageWindow, POINT{b.dialogWidth, 12});
      const RECT rect = InParent(button);
      EXPECT_EQ(Edges(rect), Edges({left, client.bottom - size.y - 6, left + size.x, client.bottom - 6}));
      left = rect.right + 3;
      height = size.y;
    }
    EXPECT_EQ(Edges(InParent(page.ListView())), Edges({3, 0, client.right - 7, client.bottom - height - 12}));
  }
}

// Edit, Remove and Copy need a selected row; Add is never touched. While editing is
// disabled the buttons stay as they are.
TEST(ListPageBuild, EditRemoveAndCopyNeedASelectedRow) {
  ListPageWindow w;
  BindingsList& bindings = w.Settings().server.bindings;
  ListPage& page = w.Select(bindings);
  HWND list = page.ListView();
  const std::vector<bool> all{true, true, true, true};
  const std::vector<bool> addOnly{true, false, false, false};
  const struct {
    const char* why;
    std::vector<std::u16string> instructions;
    int select;
    std::vector<bool> enabled;
  } cases[] = {
      {"row 0 selected", {}, 0, all},
      {"no row selected", {}, -1, addOnly},
      {"a second row selected", {u"server.bindings.New.port 2222", u"server.bindings.NewCommit"}, 1, all},
      {"no rows", {u"server.bindings.Clear"}, 0, addOnly},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    if (!c.instructions.empty()) w.Run(c.instructions);
    SelectRow(list, c.select);
    EXPECT_TRUE(page.UpdateButtons());
    EXPECT_EQ(ButtonsEnabled(page), c.enabled);
  }

  w.Root().Window().m_editingEnabled = false;
  EnableWindow(page.ButtonWindow(ListPage::kEditButton), TRUE);
  EXPECT_FALSE(page.UpdateButtons());
  EXPECT_EQ(ButtonsEnabled(page), (std::vector<bool>{true, false, true, false}));
}

TEST(ListPageBuild, EnableControlsCoversAllFourButtons) {
  ListPageWindow w;
  ListPage& page = w.Select(w.Settings().server.bindings);
  for (bool enable : {false, true}) {
    page.EnableControls(enable);
    EXPECT_EQ(ButtonsEnabled(page), std::vector<bool>(4, enable));
  }
  RECT client{};
  GetClientRect(page.ListView(), &client);
  RECT control{};
  page.GetControlRect(control);
  EXPECT_EQ(Edges(control), Edges({client.left, client.top, client.right + 15, client.bottom + 5}));
}

// A list page built outside the window's tree, over the window's tab page.
class LoosePage {
 public:
  explicit LoosePage(ListPageWindow& w) : m_parent(w.State().m_tabPages[0]) {
    list.SetEditorContext(&w.Root(), &w.Root(), CodePageText("Loose", 5, GetACP()));
  }
  ~LoosePage() {
    ListPage* page = ListPage::Of(list);
    if (page != nullptr && page->PageWindow() != nullptr && IsWindow(page->PageWindow()))
      DestroyWindow(page->PageWindow());
  }
  void Build() {
    const CodePageText name("Loose", 5, GetACP());
    list.CreateEditor(nullptr, name, name, false, m_parent, nullptr);
  }
  BindingsList list;

 private:
  HWND m_parent;
};

TEST(ListPageBuild, FailedWindowsRaiseOsErrors) {
  const struct {
    const char* className;
    const char* message;
  } cases[] = {
      {"SysListView32", "CreateWindow call failed"},
      {"BUTTON", "Error creating Add, Remove and Edit buttons."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.className);
    ListPageWindow w;
    LoosePage loose(w);
    winplat::Faults().Add("CreateWindowExA", ERROR_NOT_ENOUGH_MEMORY, 1, c.className);
    try {
      loose.Build();
      ADD_FAILURE() << "no exception";
    } catch (const CryptoPP::OS_Error& e) {
      EXPECT_STREQ(e.what(), c.message);
      EXPECT_EQ(e.GetOperation(), "CreateWindow");
      EXPECT_EQ(e.GetErrorCode(), static_cast<int>(ERROR_NOT_ENOUGH_MEMORY));
    }
    winplat::Faults().Clear();
  }
}

TEST(ListPageBuild, ThePageProcedureNeedsItsList) {
  ListPageWindow w;
  DialogTemplate dialog;
  LoosePage loose(w);
  loose.list.GetDialogTemplate(dialog);
  const datavect<BYTE> bytes = dialog.Build();
  const auto create = [&](LPARAM parameter) {
    CreateDialogIndirectParamA(nullptr, reinterpret_cast<LPCDLGTEMPLATEA>(bytes.Data()), w.window,
                               ListPage::PageDialogProc, parameter);
  };
  EXPECT_EQ(qtest::Thrown<CryptoPP::InvalidArgument>([&] { create(0); }), "lParam must point to a SortedListEvaluator");

  DialogTemplate noFont;
  noFont.SetStyle(WS_CHILD);
  const datavect<BYTE> noFontBytes = noFont.Build();
  try {
    CreateDialogIndirectParamA(nullptr, reinterpret_cast<LPCDLGTEMPLATEA>(noFontBytes.Data()), w.window,
                               ListPage::PageDialogProc,
                               reinterpret_cast<LPARAM>(static_cast<SortedListEvaluatorBase*>(&loose.list)));
    ADD_FAILURE() << "no exception";
  } catch (const CryptoPP::OS_Error& e) {
    EXPECT_STREQ(e.what(), "WM_GETFONT message returned invalid font handle");
    EXPECT_EQ(e.GetOperation(), "WM_GETFONT");
  }
}

// Closing the window resets the page: no windows, no pending entry, no entry edit. An
// open entry dialog is cancelled first (the edited entry gets its values back), and
// the column widths are the last value written under the list's name.
TEST(ListPageBuild, ClosingTheWindowCancelsAndResets) {
  HostOptions options;
  options.rememberLayout = true;
  const struct {
    const char* why;
    bool (ListPage::*open)();
  } cases[] = {{"no dialog", nullptr}, {"Add", &ListPage::OnAdd}, {"Edit", &ListPage::OnEdit}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    ListPageWindow w(options);
    BindingsList& bindings = w.Settings().server.bindings;
    ListPage& page = w.Select(bindings);
    auto& first = dynamic_cast<Binding&>(bindings.EntryAt(0));
    if (c.open != nullptr) {
      ASSERT_TRUE((page.*c.open)());
      ASSERT_NE(bindings.EntryEdit().mode, SortedListEvaluatorBase::kNoEntryEdit);
      // What the dialog's page would have changed.
      auto& edited = dynamic_cast<Binding&>(*bindings.EntryEdit().edited);
      edited.m_port = 2222;
    } else {
      ASSERT_NE(bindings.GetNewEvaluator(), nullptr);
    }
    w.Close();
    EXPECT_EQ(page.PageWindow(), nullptr);
    EXPECT_EQ(page.ListView(), nullptr);
    EXPECT_EQ(page.ButtonWindow(ListPage::kAddButton), nullptr);
    EXPECT_EQ(page.SelectedItem(), -1);
    EXPECT_EQ(bindings.PendingElement(), nullptr);
    EXPECT_EQ(bindings.EntryEdit().mode, SortedListEvaluatorBase::kNoEntryEdit);
    EXPECT_EQ(bindings.EntryEdit().edited, nullptr);
    ASSERT_EQ(bindings.EntryCount(), 1u);
    EXPECT_EQ(first.m_port, 22u);
    EXPECT_EQ(SavedLayoutHex("Bindings"), "0000007800000078");
  }
}

// An entry the list handed back (its re-sort failed) waits in the pending slot through
// a rebuilt page; Add then opens it as it is, and its own Cancel discards it.
TEST(ListPageBuild, AHandedBackEntrySurvivesARebuiltPage) {
  ListPageWindow w;
  BindingsList& bindings = w.Settings().server.bindings;
  w.Run({u"server.bindings.New.port 2222", u"server.bindings.NewCommit",
         u"server.bindings.(port == 2222).interface 10.0.0.1"});
  // Port 22 on 10.0.0.1 conflicts with port 22 on every interface.
  EXPECT_THROW(w.Root().Process(u"server.bindings.(port == 2222).port 22"), EvaluationErr);
  Evaluator* handedBack = bindings.PendingElement();
  ASSERT_NE(handedBack, nullptr);
  ASSERT_TRUE(bindings.PendingHandedBack());

  w.Close();
  ASSERT_NE(w.Host().Open(), nullptr);
  Ui().PumpUntilIdle();
  ListPage& page = w.Select(bindings);
  ASSERT_EQ(bindings.PendingElement(), handedBack);
  Ui().Click(page.ButtonWindow(ListPage::kAddButton));
  EXPECT_EQ(bindings.EntryEdit().edited, handedBack);
  EXPECT_EQ(dynamic_cast<Binding&>(*handedBack).m_interface, 0x0A000001u) << "not reset to the defaults";
  Ui().Click(bindings.EntryRoot().Window().m_cancelButton);
  EXPECT_EQ(bindings.PendingElement(), nullptr);
  EXPECT_EQ(bindings.EntryCount(), 1u);
}

// An exception while the page handles a click or a key never leaves its procedure: it
// becomes an error box.
// The failure's own text, through each road to an entry dialog; nothing is left half
// open and the next Add opens its dialog.
TEST(ListPageBuild, AFailedEntryDialogBecomesAnErrorBox) {
  const char* const ways[] = {"Add clicked", "Insert pressed", "row double-clicked"};
  for (const char* way : ways) {
    SCOPED_TRACE(way);
    ListPageWindow w;
    SortedListEvaluatorBase& bindings = w.Settings().server.bindings;
    ListPage& page = w.Select(bindings);
    winplat::Transcript().Clear();
    winplat::Faults().Add("CreateDialogIndirectParamA", ERROR_NOT_ENOUGH_MEMORY, 1);
    if (std::string(way) == "Add clicked") {
      Ui().Click(page.ButtonWindow(ListPage::kAddButton));
    } else if (std::string(way) == "Insert pressed") {
      SetFocus(page.ListView());
      Ui().Press(VK_INSERT);
    } else {
      RECT row{};
      SendMessageA(page.ListView(), LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row));
      Ui().DoubleClick(page.ListView(), row.left + 5, (row.top + row.bottom) / 2);
    }
    winplat::Faults().Clear();
    EXPECT_EQ(winplat::Transcript().Texts("MessageBox"),
              std::vector<std::string>{"Error | CreateDialogIndirectParam call failed | 0x00000010"});
    // Nothing is left half open.
    EXPECT_EQ(bindings.EntryEdit().mode, SortedListEvaluatorBase::kNoEntryEdit);
    EXPECT_TRUE(w.State().m_editingEnabled);
    EXPECT_EQ(bindings.EntryCount(), 1u);
    Ui().Click(page.ButtonWindow(ListPage::kAddButton));
    EXPECT_EQ(bindings.EntryEdit().mode, SortedListEvaluatorBase::kAddEntry);
    EXPECT_TRUE(IsWindow(bindings.EntryRoot().Window().m_window));
    Ui().Click(bindings.EntryRoot().Window().m_cancelButton);
  }
}

}  // namespace

}  // namespace list_page_build_test
