// The member-page control handler: typing marks the window modified; focus by keyboard
// scrolls what the user must see; an error balloon follows its control.
#include "editor/member_control.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/settings_editor.h"
#include "evaluators/member_map.h"
#include "evaluators/root_evaluator.h"
#include "host_dialog.h"
#include "winplat/testing.h"
#include "winplat/ui.h"

namespace member_control_test {

namespace {

using winplat::testing::FreshMachine;

// A section page that records what it is asked to scroll and answers help rows from
// a table.
class RecordingSection : public MemberMapEvaluator {
 public:
  void RegisterMembers(MemberMap&) override {}
  void ScrollIntoView(HWND control) override { scrolled.push_back(control); }
  const HelpRow* FindHelpRow(const MemberInfo* member) override {
    for (auto& entry : rows)
      if (entry.first == member) return &entry.second;
    return nullptr;
  }
  std::vector<HWND> scrolled;
  std::vector<std::pair<const MemberInfo*, HelpRow>> rows;
};

INT_PTR CALLBACK PageProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG ? TRUE : FALSE; }

// Two distinct descriptors; the handler only passes them on.
const MemberInfo* Member(int n) {
  static char storage[2];
  return reinterpret_cast<const MemberInfo*>(&storage[n]);
}

struct Page {
  RecordingSection section;
  RootEvaluator root{section};
  HWND page = nullptr;
  HWND first = nullptr;   // no MemberInfo
  HWND toggle = nullptr;  // member 0's help toggle
  HWND field = nullptr;   // member 0's edit
  HWND other = nullptr;   // member 1, no help row
  HWND pane = nullptr;

  Page() {
    InstallSettingsEditor();
    section.SetEditorContext(&root, &root, CodePageText(std::string("Section"), 0, -1, GetACP()));
    root.Window().m_window = MakeHostDialog(PageProc);
    root.Window().m_okButton = CreateWindowExA(0, "Button", "OK", WS_CHILD | WS_VISIBLE | WS_DISABLED, 300, 250, 60, 24,
                                               root.Window().m_window, nullptr, nullptr, nullptr);
    page = root.Window().m_window;
    SetWindowLongPtrA(page, DWLP_USER, reinterpret_cast<LONG_PTR>(static_cast<MemberMapEvaluator*>(&section)));
    first = Control("Edit", 10, nullptr);
    toggle = Control("Button", 40, Member(0));
    field = Control("Edit", 70, Member(0));
    other = Control("Edit", 100, Member(1));
    pane =
        CreateWindowExA(0, "Static", "help", WS_CHILD | WS_VISIBLE, 10, 130, 200, 40, page, nullptr, nullptr, nullptr);
  }
  ~Page() { DestroyWindow(page); }

  HWND Control(const char* className, int y, const MemberInfo* member) {
    HWND control = CreateWindowExA(0, className, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10, y, 200, 24, page, nullptr,
                                   nullptr, nullptr);
    SetWindowLongPtrA(control, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(member));
    EXPECT_TRUE(SubclassWindow(control, RefPtr<SubclassHandler>(new MemberControlSubclass(page))));
    return control;
  }
};

TEST(MemberControl, TypingOrPastingMarksTheWindowModified) {
  FreshMachine machine;
  for (UINT message : {WM_KEYDOWN, WM_PASTE}) {
    Page p;
    EXPECT_FALSE(IsWindowEnabled(p.root.Window().m_okButton));
    SendMessageA(p.field, message, message == WM_KEYDOWN ? 'A' : 0, 0);
    EXPECT_TRUE(IsWindowEnabled(p.root.Window().m_okButton)) << message;
    EXPECT_TRUE(p.root.Window().m_modified) << message;
  }
  // Without a page evaluator nothing happens.
  Page p;
  SetWindowLongPtrA(p.page, DWLP_USER, 0);
  SendMessageA(p.field, WM_KEYDOWN, 'A', 0);
  EXPECT_FALSE(p.root.Window().m_modified);
}

TEST(MemberControl, FocusByKeyboardScrollsWhatTheUserMustSee) {
  struct Case {
    const char* what;
    bool expanded;
    int from;      // the control that has the focus before Tab: 0 first, 1 toggle, 2 field
    int expected;  // what is scrolled: -1 nothing, 0 first, 1 toggle, 2 field, 4 pane
  } cases[] = {
      {"a member without a help row", false, 2, -1},  // Tab from the field reaches `other`
      {"a collapsed help toggle", false, 0, 1},
      {"an expanded help toggle opens its pane", true, 0, 4},
      {"a member's field", true, 1, 2},
  };
  for (const Case& c : cases) {
    FreshMachine machine;
    Page p;
    p.section.rows.push_back({Member(0), {p.toggle, c.expanded, p.pane}});
    HWND controls[] = {p.first, p.toggle, p.field, p.other, p.pane};
    SetFocus(controls[c.from]);
    p.section.scrolled.clear();
    winplat::Ui().Press(VK_TAB);
    std::vector<HWND> expected;
    if (c.expected >= 0) expected.push_back(controls[c.expected]);
    EXPECT_EQ(p.section.scrolled, expected) << c.what;
  }
  // A control without a MemberInfo scrolls itself; the mouse scrolls nothing.
  FreshMachine machine;
  Page p;
  SetFocus(p.other);
  p.section.scrolled.clear();
  winplat::Ui().Press(VK_TAB, winplat::kShift);  // back to the field of member 0, no row
  winplat::Ui().Press(VK_TAB, winplat::kShift);
  winplat::Ui().Press(VK_TAB, winplat::kShift);
  EXPECT_EQ(p.section.scrolled, std::vector<HWND>{p.first});
  p.section.scrolled.clear();
  winplat::Ui().Click(p.other);
  EXPECT_TRUE(p.section.scrolled.empty());
}

TEST(MemberControl, TheBalloonFollowsItsControl) {
  FreshMachine machine;
  Page p;
  p.root.Window().m_useBalloons = true;
  SetWindowTextA(p.field, "12x");
  p.root.ShowBalloonTip(p.field, u"Not a number", u"Error");
  ASSERT_NE(p.root.Window().m_balloon, nullptr);
  const POINT before = winplat::Ui().Tooltip(p.root.Window().m_balloon).position;
  SetWindowPos(p.field, nullptr, 10, 170, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  SetFocus(p.other);
  const POINT after = winplat::Ui().Tooltip(p.root.Window().m_balloon).position;
  EXPECT_EQ(after.x, before.x);
  EXPECT_EQ(after.y, before.y + 100);
}

}  // namespace

}  // namespace member_control_test
