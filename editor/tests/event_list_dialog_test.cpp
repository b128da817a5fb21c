// The event-list dialogs of both logging targets, opened from the logging page of a
// settings window over the default tree and driven in their modal loops: the rows and
// buttons they open with, check boxes, type buttons, "Load defaults", the ways out
// and what each keeps, editing disabled, sorting, the layout and the saved size.
#include "editor/event_list_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <cryptopp/cryptlib.h>

#include "VoRarEzu/crypto/nocrt_random.h"
#include "config/sections/log_level_enum.h"
#include "config/sections/settings_root.h"
#include "editor/member_map_page.h"
#include "editor/settings_editor.h"
#include "settings_host.h"
#include "testing/hex.h"
#include "testing/judges.h"
#include "ui/window_geometry.h"
#include "ui/window_metrics.h"
#include "win/commctrl.h"
#include "winplat/faults.h"
#include "winplat/testing.h"
#include "winplat/ui.h"

namespace event_list_dialog_test {

namespace {

using winplat::Ui;

// The type buttons' texts in slot order, types 1 to 5; each is looked up by text when the test
// collects the control ids.
const char* const kTypeButtons[] = {"Log Errors", "Log Warnings", "Log Info", "Log Trace", "Log Dump"};
// Event indices with no event: their rows read "unrecognized" and no type button switches them.
const uint32_t kUnrecognized[] = {3, 24, 86, 87, 88, 89, 91, 92};

// What the dialog showed, read while it was open.
struct Seen {
  std::string caption;
  HWND owner = nullptr;
  std::vector<winplat::ListRowInfo> rows;
  std::vector<std::string> columns;
  DWORD exStyle = 0;
  std::vector<UINT> buttons;
  bool okEnabled = false;
};

// One byte per event; event index i lives at Flags()[i - 1].
std::vector<BYTE> FlagsOf(EventList& list) { return {list.Flags(), list.Flags() + EventList::kFlagCount}; }

// A child's rectangle in its dialog's client coordinates.
RECT InClient(HWND dialog, HWND child) {
  RECT rect = Ui().Rect(child);
  RectScreenToClient(dialog, rect);
  return rect;
}

// The template read by the published layout: the list view's header sorts only with
// balloons on.
TEST(EventListTemplate, OkCancelAndTheListViewShareOneId) {
  winplat::testing::FreshMachine machine;
  InstallSettingsEditor();
  for (bool balloons : {false, true}) {
    EventList list;
    RootEvaluator root(list);
    root.Window().m_useBalloons = balloons;
    const CodePageText name("Textual log file events", 23, GetACP());
    list.SetEditorContext(&root, &root, name);
    list.CreateEditor(nullptr, name, CodePageText("server.logging.logFileEventList", 31, GetACP()), false, nullptr,
                      nullptr);
    const datavect<BYTE>& bytes = list.DialogTemplateBytes();
    EXPECT_EQ(qtest::PythonLine("dlgtemplate_fields.py", qtest::Hex(bytes.data(), bytes.Size())),
              std::string("82cd00c0|00000000|3|0,0,195,110|-|-|Textual log file events|9,MS Sans Serif"
                          ";58010000,00000000,5,39,55,14,101,#128,OK,-"
                          ";50010000,00000000,5,59,55,14,101,#128,Cancel,-;") +
                  (balloons ? "5081000d" : "5081800d") + ",00000200,10,35,210,54,101,SysListView32,EventListView,-")
        << balloons;
    // CreateEditor stores the path text it was given in the editor state.
    EXPECT_EQ(list.EditorState().m_pathText.Str(), "server.logging.logFileEventList");
  }
}

// Fixture that opens a full settings window and drives one event-list dialog at a time through its
// link on the logging page.
class EventListDialog : public ::testing::Test {
 protected:
  // The settings window over the default tree, both targets at the custom level so
  // both event lists are live, the logging page shown.
  void Open(const HostOptions& base = {}) {
    HostOptions options = base;
    options.rect = {0, 0, 1000, 900};
    m_host = std::make_unique<SettingsHost>();
    // Set before Open, so both event lists are live when the logging page is built.
    Logging().logToEventLog = 1;
    Logging().eventLogLevel = kLogLevelCustom;
    Logging().logFileLevel = kLogLevelCustom;
    ASSERT_NE(m_host->Open(options), nullptr);
    // Lets the window finish creating before the logging page is selected, and again afterwards so
    // the page and its member controls exist.
    Ui().PumpUntilIdle();
    SendMessageA(m_host->State().m_navTree, TVM_SELECTITEM, TVGN_CARET,
                 reinterpret_cast<LPARAM>(Logging().EditorState().m_navItem));
    Ui().PumpUntilIdle();
  }
  void TearDown() override {
    // Clears the idle hook before the host goes, so no leftover callback runs while the windows
    // are destroyed.
    Ui().OnIdle(nullptr);
    m_host.reset();
  }

  // The root node is downcast to SettingsRoot; a different root type makes dynamic_cast throw
  // std::bad_cast.
  LoggingSettings& Logging() { return dynamic_cast<SettingsRoot&>(m_host->Store().RootNode()).server.logging; }
  bool Modified() const { return m_host->State().m_modified; }

  // Opens the list's dialog through its link; `act` gets the dialog at its first idle
  // time and must end it (else it ends with -2 at the next, a failure).
  void Run(EventList& list, const std::function<void(HWND)>& act) {
    // The member name is chosen by comparing the list's address with the event-log list; any other
    // list counts as the log file list.
    const char16_t* name = &list == &Logging().eventLogEventList ? u"eventLogEventList" : u"logFileEventList";
    HWND link = GetMemberWindow(Logging().AccessMemberInfo(name), kControlWindow);
    ASSERT_NE(link, nullptr);
    ASSERT_TRUE(Ui().Enabled(link));
    bool acted = false, leftOpen = false;
    // Idle calls with no modal window are skipped. The first idle with a dialog runs `act`; any
    // later one means `act` left the dialog open, so it is ended with -2 and marked as a failure.
    Ui().OnIdle([&](winplat::ModalContext& m) {
      if (m.window == nullptr) return;
      if (!acted) {
        acted = true;
        act(m.window);
      } else {
        leftOpen = true;
        EndDialog(m.window, -2);
      }
    });
    // The modal loop, and so `act`, runs inside this click, 3 pixels in and halfway down the link.
    Ui().Click(link, 3, (Ui().Rect(link).bottom - Ui().Rect(link).top) / 2);
    // Removes the hook so later idle time in the same test is not handled by this one.
    Ui().OnIdle(nullptr);
    EXPECT_TRUE(acted);
    EXPECT_FALSE(leftOpen);
  }

  static EventListPage& Page(EventList& list) { return *EventListPage::Of(list); }
  static HWND ListView(EventList& list) { return Page(list).Control(EventListPage::kListViewSlot); }
  static HWND TypeButton(EventList& list, int type) {
    // Types run 1..5, so type 1 (errors) sits at kFirstTypeButtonSlot.
    return Page(list).Control(EventListPage::kFirstTypeButtonSlot + type - 1);
  }
  static std::vector<UINT> ButtonStates(EventList& list) {
    std::vector<UINT> states;
    // Checked returns the button's BST_* state, so a tri-state result shows as BST_INDETERMINATE.
    for (int type = 1; type <= 5; ++type) states.push_back(Ui().Checked(TypeButton(list, type)));
    return states;
  }
  static bool OkEnabled(EventList& list) { return Ui().Enabled(Page(list).Control(EventListPage::kOkSlot)); }
  // The row showing the event index.
  static int RowOf(HWND listView, uint32_t index) {
    const auto rows = Ui().ListView(listView).rows;
    for (size_t row = 0; row < rows.size(); ++row)
      if (rows[row].lParam == static_cast<LPARAM>(index)) return static_cast<int>(row);
    return -1;
  }
  // Clicks the row's check box, or its name with `onBox` false (which selects it); the
  // rows clicked are near the top, in view.
  static void ClickRow(HWND listView, uint32_t index, bool onBox = true) {
    const int row = RowOf(listView, index);
    RECT rect{};
    SendMessageA(listView, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&rect));
    // x 5 falls in the first, empty-titled column where the check box is; x 200 falls on the row's
    // text, which selects the row without toggling it.
    Ui().Click(listView, onBox ? 5 : 200, (rect.top + rect.bottom) / 2);
  }
  static UINT Image(HWND listView, uint32_t index) {
    // State image 1 is an unchecked box and 2 a checked one.
    return Ui().ListView(listView).rows[RowOf(listView, index)].state & LVIS_STATEIMAGEMASK;
  }
  // The first index of a type: "Error" ... "Dump".
  static uint32_t FirstOf(EventList& list, const std::string& type) {
    // A linear scan over indices 1..kFlagCount; 0, never a valid index, means the type has no
    // event.
    for (uint32_t index = 1; index <= EventList::kFlagCount; ++index)
      if (type == list.EventTypeNameAt(index)) return index;
    return 0;
  }

  // Members are destroyed in reverse order, so the host goes before the fresh machine it runs on.
  NoCrtRandomScope m_random;
  winplat::testing::FreshMachine m_machine;
  std::unique_ptr<SettingsHost> m_host;
};

// With one trace event switched on, the buttons show Errors, Warnings and Info checked, Trace
// indeterminate and Dump unchecked, and OK starts disabled. Escape ends the dialog without
// touching the flags or marking the window modified.
TEST_F(EventListDialog, BothListsOpenWith260CheckBoxRowsAndTheirTypeButtons) {
  Open();
  const struct {
    const char* caption;
    EventList LoggingSettings::*list;
  } cases[] = {{"Windows Event Log events", &LoggingSettings::eventLogEventList},
               {"Textual log file events", &LoggingSettings::logFileEventList}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption);
    EventList& list = Logging().*c.list;
    // FirstOf gives a 1-based index, hence the - 1.
    list.Flags()[FirstOf(list, "Trace") - 1] = 1;  // one trace event on
    const std::vector<BYTE> before = FlagsOf(list);
    Seen seen;
    std::map<std::string, int> ids;
    Run(list, [&](HWND dialog) {
      seen.caption = Ui().Text(dialog);
      seen.owner = GetWindow(dialog, GW_OWNER);
      const winplat::ListViewInfo view = Ui().ListView(ListView(list));
      seen.rows = view.rows;
      seen.exStyle = view.exStyle;
      for (const auto& column : view.columns) seen.columns.push_back(column.text);
      seen.buttons = ButtonStates(list);
      seen.okEnabled = OkEnabled(list);
      // Maps each child's text to its control id; texts that repeat keep the last id.
      for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
        ids[Ui().Text(child)] = GetDlgCtrlID(child);
      Ui().Press(VK_ESCAPE);
    });
    EXPECT_EQ(seen.caption, c.caption);
    EXPECT_EQ(seen.owner, m_host->Window());
    EXPECT_EQ(seen.columns, (std::vector<std::string>{"", "#", "Type", "Event Name"}));
    // Other extended styles may be set; only these two are required.
    EXPECT_EQ(seen.exStyle & (LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT), LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    ASSERT_EQ(seen.rows.size(), 260u);
    for (uint32_t index = 1; index <= 260; ++index) {
      const winplat::ListRowInfo& row = seen.rows[index - 1];
      EXPECT_EQ(row.lParam, static_cast<LPARAM>(index));
      EXPECT_EQ(row.texts, (std::vector<std::string>{"", std::to_string(index), list.EventTypeNameAt(index),
                                                     list.EventNameAt(index)}));
      EXPECT_EQ(row.state & LVIS_STATEIMAGEMASK, INDEXTOSTATEIMAGEMASK(before[index - 1] ? 2 : 1)) << index;
    }
    for (uint32_t index : kUnrecognized)
      EXPECT_EQ(seen.rows[index - 1].texts,
                (std::vector<std::string>{"", std::to_string(index), "unrecognized", "unrecognized event number"}));
    EXPECT_EQ(seen.buttons,
              (std::vector<UINT>{BST_CHECKED, BST_CHECKED, BST_CHECKED, BST_INDETERMINATE, BST_UNCHECKED}));
    EXPECT_FALSE(seen.okEnabled);
    // OK, Cancel and the list view all carry id 101, every type button 1114 and the link 1116.
    for (const char* text : {"OK", "Cancel", "EventListView"}) EXPECT_EQ(ids[text], 101) << text;
    for (const char* text : kTypeButtons) EXPECT_EQ(ids[text], 1114) << text;
    EXPECT_EQ(ids["Load defaults"], 1116);
    EXPECT_EQ(FlagsOf(list), before);
    EXPECT_FALSE(Modified());
  }
}

// Each step checks the flag, the box image, the Log Errors button and OK after one check-box
// click. Unchecking one error makes its button indeterminate and checking it back makes it
// checked; unchecking an unrecognized row clears only its own flag and leaves Log Errors as it is.
TEST_F(EventListDialog, ACheckBoxSwitchesItsFlagEvenOnASelectedRow) {
  Open();
  EventList& list = Logging().logFileEventList;
  const uint32_t error = FirstOf(list, "Error");
  const uint32_t unknown = kUnrecognized[0];
  const struct {
    const char* what;
    uint32_t index;
    bool selectFirst;
    BYTE flag;
    UINT errors;
  } steps[] = {
      {"uncheck an error", error, false, 0, BST_INDETERMINATE},
      {"select its row, then check it", error, true, 1, BST_CHECKED},
      {"uncheck a row without an event", unknown, false, 0, BST_CHECKED},
  };
  std::vector<std::string> failures;
  bool okAtFirst = true;
  Run(list, [&](HWND) {
    HWND view = ListView(list);
    okAtFirst = OkEnabled(list);
    for (const auto& s : steps) {
      // Clicking the name first selects the row, to show that a box click on a selected row still
      // toggles it.
      if (s.selectFirst) ClickRow(view, s.index, false);
      ClickRow(view, s.index);
      if (list.Flags()[s.index - 1] != s.flag) failures.push_back(std::string(s.what) + ": flag");
      if (Image(view, s.index) != INDEXTOSTATEIMAGEMASK(s.flag ? 2 : 1))
        failures.push_back(std::string(s.what) + ": box");
      if (Ui().Checked(TypeButton(list, 1)) != s.errors) failures.push_back(std::string(s.what) + ": Log Errors");
      if (!OkEnabled(list)) failures.push_back(std::string(s.what) + ": OK");
    }
    // OK keeps the changes and marks the settings window modified.
    Ui().Click(Page(list).Control(EventListPage::kOkSlot));
  });
  EXPECT_FALSE(okAtFirst);
  EXPECT_EQ(failures, std::vector<std::string>{});
  EXPECT_EQ(list.Flags()[error - 1], 1);
  EXPECT_EQ(list.Flags()[unknown - 1], 0) << "OK keeps the change";
  EXPECT_TRUE(Modified());
}

TEST_F(EventListDialog, ATypeButtonSwitchesEveryEventOfItsType) {
  Open();
  EventList& list = Logging().logFileEventList;
  const uint32_t error = FirstOf(list, "Error");
  for (uint32_t index : kUnrecognized) list.Flags()[index - 1] = 0;
  std::vector<std::vector<UINT>> states;
  std::vector<std::vector<BYTE>> flags;
  std::vector<bool> boxesFollow;
  Run(list, [&](HWND) {
    HWND view = ListView(list);
    // Clears the first error, so Log Errors starts indeterminate.
    ClickRow(view, error);
    // Records the button states and flags after each step, and whether every box image still
    // matches its flag.
    auto note = [&] {
      states.push_back(ButtonStates(list));
      flags.push_back(FlagsOf(list));
      bool follow = true;
      for (uint32_t index = 1; index <= 260; ++index)
        follow = follow && Image(view, index) == INDEXTOSTATEIMAGEMASK(list.Flags()[index - 1] ? 2 : 1);
      boxesFollow.push_back(follow);
    };
    note();
    // Trace: Errors indeterminate, clicked, turns every error on (checked); clicked again, every
    // error off (unchecked); then Trace, unchecked, turns every trace on. Other types keep their
    // flags at each step.
    for (int type : {1, 1, 4}) {
      Ui().Click(TypeButton(list, type));
      note();
    }
    // Cancel ends the dialog; the records were taken while it was open.
    Ui().Click(Page(list).Control(EventListPage::kCancelSlot));
  });
  constexpr UINT C = BST_CHECKED, U = BST_UNCHECKED, I = BST_INDETERMINATE;
  EXPECT_EQ(states,
            (std::vector<std::vector<UINT>>{{I, C, C, U, U}, {C, C, C, U, U}, {U, C, C, U, U}, {U, C, C, C, U}}));
  EXPECT_EQ(boxesFollow, std::vector<bool>(4, true));
  ASSERT_EQ(flags.size(), 4u);
  for (uint32_t index = 1; index <= 260; ++index) {
    const std::string type = list.EventTypeNameAt(index);
    EXPECT_EQ(flags[1][index - 1], type == "Error" ? 1 : flags[0][index - 1]) << index;
    EXPECT_EQ(flags[2][index - 1], type == "Error" ? 0 : flags[0][index - 1]) << index;
    EXPECT_EQ(flags[3][index - 1], type == "Trace" ? 1 : flags[2][index - 1]) << index;
  }
  for (uint32_t index : kUnrecognized) EXPECT_EQ(flags[3][index - 1], 0) << "no type switches " << index;
}

// Each way out is tried after the same edits: Log Trace on, then the first error's box clicked.
// Only OK keeps them and marks the window modified. OK runs last, so every earlier case starts
// from the flags the list was opened with.
TEST_F(EventListDialog, CancelEscapeAndTheCloseBoxPutTheFlagsBackAndOkKeepsThem) {
  Open();
  EventList& list = Logging().eventLogEventList;
  const std::vector<BYTE> opened = FlagsOf(list);
  const struct {
    const char* how;
    std::function<void(HWND)> end;
    bool keeps;
  } cases[] = {
      {"Cancel", [&](HWND) { Ui().Click(Page(list).Control(EventListPage::kCancelSlot)); }, false},
      {"Escape", [](HWND) { Ui().Press(VK_ESCAPE); }, false},
      {"close box",
       [](HWND dialog) {
         // Builds a click point in client coordinates inside the caption bar near the top-right
         // corner: left from the window's right edge by the frame width plus 10, and a frame
         // height plus 6 below the window's top, both relative to the client origin.
         RECT window{};
         GetWindowRect(dialog, &window);
         POINT origin{0, 0};
         ClientToScreen(dialog, &origin);
         Ui().Click(dialog, window.right - origin.x - GetSystemMetrics(SM_CXFRAME) - 10,
                    window.top - origin.y + GetSystemMetrics(SM_CYFRAME) + 6);
       },
       false},
      {"OK", [&](HWND) { Ui().Click(Page(list).Control(EventListPage::kOkSlot)); }, true},
  };
  for (const auto& c : cases) {
    Run(list, [&](HWND dialog) {
      Ui().Click(TypeButton(list, 4));
      ClickRow(ListView(list), FirstOf(list, "Error"));
      c.end(dialog);
    });
    EXPECT_EQ(Modified(), c.keeps) << c.how;
    EXPECT_EQ(FlagsOf(list) == opened, !c.keeps) << c.how;
  }
  // After OK the first error, on when opened, is off, and the trace events stay on.
  EXPECT_EQ(list.Flags()[FirstOf(list, "Error") - 1], 0);
  EXPECT_EQ(list.Flags()[FirstOf(list, "Trace") - 1], 1);
}

// Every flag is cleared first so the defaults differ from the current flags. Cancelling the
// confirmation changes nothing and OK stays disabled; confirming loads the defaults (Errors,
// Warnings and Info on, Trace and Dump off) and enables OK. The boxes follow the flags either way.
TEST_F(EventListDialog, LoadDefaultsAsksFirst) {
  Open();
  EventList& list = Logging().logFileEventList;
  list.SetAll(false);
  const struct {
    int answer;
    bool defaults;
  } cases[] = {{IDCANCEL, false}, {IDOK, true}};
  for (const auto& c : cases) {
    // Cleared each round so only this round's message box is compared.
    winplat::Transcript().Clear();
    Ui().AnswerMessageBoxes({c.answer});
    bool isDefault = false, ok = false, boxes = true;
    std::vector<UINT> buttons;
    Run(list, [&](HWND) {
      Ui().Click(Page(list).Control(EventListPage::kLinkSlot), 3, 3);
      isDefault = list.IsDefault();
      ok = OkEnabled(list);
      buttons = ButtonStates(list);
      for (uint32_t index = 1; index <= 260; ++index)
        boxes = boxes && Image(ListView(list), index) == INDEXTOSTATEIMAGEMASK(list.Flags()[index - 1] ? 2 : 1);
      Ui().Press(VK_ESCAPE);
    });
    EXPECT_EQ(
        winplat::Transcript().Texts("MessageBox"),
        std::vector<std::string>{"Confirm Default Set | Are you sure you want to set default values? | 0x00000021"});
    EXPECT_EQ(isDefault, c.defaults);
    EXPECT_EQ(ok, c.defaults);
    EXPECT_TRUE(boxes);
    const UINT on = c.defaults ? BST_CHECKED : BST_UNCHECKED;
    EXPECT_EQ(buttons, (std::vector<UINT>{on, on, on, BST_UNCHECKED, BST_UNCHECKED}));
  }
}

// With editing turned off while the dialog is open, a box click leaves its image unchecked and
// every flag at 0, and the type buttons are disabled. "Load defaults", confirmed, still refreshes
// every box to match the flags.
TEST_F(EventListDialog, WithEditingDisabledACheckBoxChangesNothing) {
  Open();
  EventList& list = Logging().logFileEventList;
  list.SetAll(false);
  const uint32_t error = FirstOf(list, "Error");
  UINT clicked = 0;
  bool buttonsEnabled = true, boxesFollow = true;
  std::vector<BYTE> afterClick;
  Ui().AnswerMessageBoxes({IDOK});
  Run(list, [&](HWND) {
    m_host->Root().EnableEditing(false);
    ClickRow(ListView(list), error);
    clicked = Image(ListView(list), error);
    afterClick = FlagsOf(list);
    buttonsEnabled = Ui().Enabled(TypeButton(list, 1));
    // Our own refresh still shows the flags.
    Ui().Click(Page(list).Control(EventListPage::kLinkSlot), 3, 3);
    for (uint32_t index = 1; index <= 260; ++index)
      boxesFollow =
          boxesFollow && Image(ListView(list), index) == INDEXTOSTATEIMAGEMASK(list.Flags()[index - 1] ? 2 : 1);
    Ui().Press(VK_ESCAPE);
  });
  EXPECT_EQ(clicked, INDEXTOSTATEIMAGEMASK(1));
  EXPECT_EQ(afterClick, std::vector<BYTE>(260, 0));
  EXPECT_FALSE(buttonsEnabled);
  EXPECT_TRUE(boxesFollow);
}

// The column's texts of every row, top to bottom.
std::vector<std::string> ColumnTexts(HWND listView, int column) {
  std::vector<std::string> texts;
  for (const auto& row : Ui().ListView(listView).rows) texts.push_back(row.texts[column]);
  return texts;
}

TEST_F(EventListDialog, ColumnsSortBothWays) {
  HostOptions options;
  // The header sorts only when balloons are on, as the template test shows through the list view's
  // style.
  options.useBalloons = true;  // a header that sorts
  Open(options);
  EventList& list = Logging().logFileEventList;
  std::map<std::string, int> rank = {{"Error", 1}, {"Warning", 2}, {"Info", 3},
                                     {"Trace", 4}, {"Dump", 5},    {"unrecognized", 6}};
  std::vector<std::vector<std::string>> sorted;
  Run(list, [&](HWND) {
    HWND view = ListView(list);
    HWND header = Ui().ListView(view).header;
    // Column 2 (Type) twice, column 1 (#) twice, then column 3 (Event Name) once; the texts are
    // read after each click.
    for (int column : {2, 2, 1, 1, 3}) {
      RECT item{};
      SendMessageA(header, HDM_GETITEMRECT, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&item));
      Ui().Click(header, (item.left + item.right) / 2, (item.top + item.bottom) / 2);
      sorted.push_back(ColumnTexts(view, column));
    }
    Ui().Press(VK_ESCAPE);
  });
  ASSERT_EQ(sorted.size(), 5u);
  // Types are compared by rank; rank.at throws for a type missing from the map, which fails the
  // test.
  auto byRank = [&](bool lowerFirst) {
    return [&, lowerFirst](const std::string& a, const std::string& b) {
      return lowerFirst ? rank.at(a) < rank.at(b) : rank.at(a) > rank.at(b);
    };
  };
  // The first Type click sorts by rank, errors first and unrecognized last; the second reverses
  // it.
  EXPECT_TRUE(std::is_sorted(sorted[0].begin(), sorted[0].end(), byRank(true)));
  EXPECT_TRUE(std::is_sorted(sorted[1].begin(), sorted[1].end(), byRank(false)));
  EXPECT_EQ(sorted[0].back(), "unrecognized");
  EXPECT_EQ(sorted[1].front(), "unrecognized");
  std::vector<std::string> numbers;
  // The # column sorts by number: its first click gives 260 down to 1, where text order would have
  // put "99" before "260".
  for (int index = 260; index >= 1; --index) numbers.push_back(std::to_string(index));
  EXPECT_EQ(sorted[2], numbers) << "by value, not as text";
  std::reverse(numbers.begin(), numbers.end());
  EXPECT_EQ(sorted[3], numbers);
  // Checking the reversed range for ascending order shows the names descend after the first click.
  EXPECT_TRUE(std::is_sorted(sorted[4].rbegin(), sorted[4].rend())) << "names, first click descending";
}

// Asking for 100 x 100 leaves the dialog at its minimum of 500 x 240. At full width all five
// buttons sit at y 12 and the list starts at button height + 20. When narrow, Log Dump moves to a
// second row at that height, the second-row buttons run from x 10 with 10-pixel gaps, and the list
// moves down by one button height plus 10.
TEST_F(EventListDialog, ANarrowDialogWrapsTheLastTypeButtonsAndCannotShrinkFurther) {
  Open();
  EventList& list = Logging().logFileEventList;
  RECT smallest{};
  int buttonHeight = 0;
  std::vector<RECT> wide, narrow;
  RECT wideList{}, narrowList{};
  Run(list, [&](HWND dialog) {
    auto read = [&](std::vector<RECT>& buttons, RECT& view) {
      for (int type = 1; type <= 5; ++type) buttons.push_back(InClient(dialog, TypeButton(list, type)));
      view = InClient(dialog, ListView(list));
    };
    // Button 2's height is taken as every button's height.
    buttonHeight = GetWindowHeight(TypeButton(list, 2));
    read(wide, wideList);
    SetWindowPos(dialog, nullptr, 0, 0, 100, 100, SWP_NOMOVE | SWP_NOZORDER);
    smallest = Ui().Rect(dialog);
    read(narrow, narrowList);
    Ui().Press(VK_ESCAPE);
  });
  EXPECT_EQ(smallest.right - smallest.left, 500);
  EXPECT_EQ(smallest.bottom - smallest.top, 240);
  ASSERT_EQ(wide.size(), 5u);
  ASSERT_EQ(narrow.size(), 5u);
  for (const RECT& button : wide) EXPECT_EQ(button.top, 12);
  EXPECT_EQ(wideList.top, buttonHeight + 20);
  EXPECT_EQ(narrow[4].top, buttonHeight + 20) << "Log Dump on the second row";
  int x = 10;
  for (const RECT& button : narrow) {
    // First-row buttons are skipped; only the wrapped row's spacing is checked.
    if (button.top == 12) continue;
    EXPECT_EQ(button.left, x);
    x = button.right + 10;
  }
  EXPECT_EQ(narrowList.top - wideList.top, buttonHeight + 10);
}

// Four cases: nothing saved gives the default size; a saved 640 x 480 is used; a saved 0 x 0 is
// ignored; and a saved size is ignored when layouts are not remembered. The default is the work
// area scaled by integer steps: 1920 x 1040 gives 19 * 96 = 1824 by 10 * 90 = 900.
TEST_F(EventListDialog, TheSizeIsSavedAndReusedOnlyWithRememberedLayouts) {
  SIZE work{};
  const struct {
    bool remember;
    bool saved;
    SIZE stored;
    bool usesStored;
  } cases[] = {
      {true, false, {}, false},
      {true, true, {640, 480}, true},
      {true, true, {0, 0}, false},
      {false, true, {640, 480}, false},
  };
  for (const auto& c : cases) {
    HostOptions options;
    // Opens with remembered layouts; the case's own setting is applied only after the stored size
    // is written.
    options.rememberLayout = true;
    Open(options);
    ASSERT_TRUE(GetWorkAreaSize(work));
    EventList& list = Logging().logFileEventList;
    const CodePageText name = list.EditorState().m_displayName;
    if (c.saved) m_host->Root().SaveWindowSize(name, c.stored.cx, c.stored.cy);
    m_host->Root().Window().m_rememberLayout = c.remember;
    RECT opened{};
    Run(list, [&](HWND dialog) {
      opened = Ui().Rect(dialog);
      SetWindowPos(dialog, nullptr, 0, 0, 700, 500, SWP_NOMOVE | SWP_NOZORDER);
      Ui().Press(VK_ESCAPE);
    });
    const SIZE expected = c.usesStored ? c.stored : SIZE{work.cx / 100 * 96, work.cy / 100 * 90};
    EXPECT_EQ(opened.right - opened.left, expected.cx) << c.remember << c.saved << c.stored.cx;
    EXPECT_EQ(opened.bottom - opened.top, expected.cy) << c.remember << c.saved << c.stored.cx;
    // The dialog is centred horizontally on the work area, within one pixel.
    EXPECT_NEAR((opened.left + opened.right) / 2, work.cx / 2, 1) << "centred";
    // Set to true so the stored size is read back whatever the case used.
    m_host->Root().Window().m_rememberLayout = true;
    int32_t width = 0, height = 0;
    // A value exists if the 700 x 500 resize was saved on close, which happens only when layouts
    // are remembered, or if the case stored one beforehand.
    ASSERT_EQ(m_host->Root().LoadWindowSize(name, width, height), c.remember || c.saved);
    if (c.remember) {
      EXPECT_EQ(width, 700);
      EXPECT_EQ(height, 500);
    }
    // Each case opens a fresh host; TearDown's reset then finds nothing left to destroy.
    m_host.reset();
  }
}

TEST_F(EventListDialog, FailuresToOpenAreErrorsAndChangeNothing) {
  Open();
  EventList& list = Logging().logFileEventList;
  const std::vector<BYTE> before = FlagsOf(list);
  // Without its event list the procedure refuses to start.
  std::string refusal;
  // Called with lParam 0, DialogProc throws CryptoPP::InvalidArgument instead of running the
  // dialog.
  try {
    DialogBoxIndirectParamA(nullptr, reinterpret_cast<LPCDLGTEMPLATEA>(list.DialogTemplateBytes().Data()),
                            m_host->Window(), EventListPage::DialogProc, 0);
  } catch (const CryptoPP::InvalidArgument& error) {
    refusal = error.what();
  }
  EXPECT_EQ(refusal, "lParam must point to a EventList.");
  // The "Load defaults" link is the first static window the dialog makes.
  winplat::Faults().Add("CreateWindowExA", ERROR_NOT_ENOUGH_MEMORY, 1, "STATIC");
  winplat::Transcript().Clear();
  HWND link = GetMemberWindow(Logging().AccessMemberInfo(u"logFileEventList"), kControlWindow);
  Ui().Click(link, 3, (Ui().Rect(link).bottom - Ui().Rect(link).top) / 2);
  EXPECT_EQ(winplat::Transcript().Texts("MessageBox"),
            std::vector<std::string>{"Error | CreateWindow call failed | 0x00000010"});
  EXPECT_EQ(FlagsOf(list), before);
  EXPECT_FALSE(Modified());
  // All ten stored window handles are zeroed after the failed open.
  EXPECT_EQ(list.EditorWindows(), (std::array<UINT_PTR, 10>{})) << "the handles are forgotten";
}

}  // namespace

}  // namespace event_list_dialog_test
