// The button that clicks itself on Enter and the combo box whose text must be one of
// its items.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "editor/combo_choice.h"
#include "editor/enter_click.h"
#include "host_dialog.h"
#include "winplat/testing.h"
#include "winplat/ui.h"

namespace control_helpers_test {

namespace {

using winplat::testing::FreshMachine;

// Each WM_COMMAND the host dialog receives, as "id/code", with " no control" added when lParam is
// 0. It is global because a dialog procedure is a plain function with no place for state.
std::vector<std::string> g_commands;

INT_PTR CALLBACK RecordingProc(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
  // TRUE leaves the default focus in place; returning FALSE for other messages hands them to the
  // default dialog processing.
  if (message == WM_INITDIALOG) return TRUE;
  if (message != WM_COMMAND) return FALSE;
  g_commands.push_back(std::to_string(LOWORD(wParam)) + "/" + std::to_string(HIWORD(wParam)) +
                       (lParam ? "" : " no control"));
  return TRUE;
}

HWND Child(HWND parent, const char* className, DWORD style, int id) {
  // Ids 11 and 12 land at y 40 and 70, and 20 and 21 at y 10 and 40. The 100-pixel height also
  // gives a combo box room for its list.
  HWND child = CreateWindowExA(0, className, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, 10, 10 + 30 * (id % 10),
                               120, 100, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  // EXPECT rather than ASSERT, because ASSERT cannot return a value from this function.
  EXPECT_NE(child, nullptr);
  return child;
}

TEST(EnterClick, EnterClicksTheFocusedButtonBeforeTheDialogSeesIt) {
  FreshMachine machine;
  g_commands.clear();
  HWND dialog = MakeHostDialog(RecordingProc);
  HWND plain = Child(dialog, "Button", BS_AUTOCHECKBOX, 11);
  HWND clicking = Child(dialog, "Button", BS_AUTOCHECKBOX, 12);
  // Ownership of the subclass passes to the RefPtr.
  ASSERT_TRUE(SubclassWindow(clicking, RefPtr<SubclassHandler>(new EnterClickSubclass)));

  SetFocus(plain);
  winplat::Ui().Press(VK_RETURN);
  EXPECT_EQ(winplat::Ui().Checked(plain), static_cast<UINT>(BST_UNCHECKED));
  // On a plain check box Enter reaches the dialog manager as command 1 with no control handle, and
  // the box stays clear.
  EXPECT_EQ(g_commands, (std::vector<std::string>{"1/0 no control"})) << "Enter is the default command";

  g_commands.clear();
  SetFocus(clicking);
  winplat::Ui().Press(VK_RETURN);
  EXPECT_EQ(winplat::Ui().Checked(clicking), static_cast<UINT>(BST_CHECKED));
  // With the subclass, the box first clicks itself, which toggles the check and sends its own
  // notification (12/0); the dialog then still gets the default command.
  EXPECT_EQ(g_commands, (std::vector<std::string>{"12/0", "1/0 no control"}));

  // The button still answers its own dialog code.
  MSG key{};
  key.message = WM_KEYDOWN;
  key.wParam = 'A';
  // For a key other than Enter the subclassed button answers WM_GETDLGCODE exactly as the plain
  // one does.
  EXPECT_EQ(SendMessageA(clicking, WM_GETDLGCODE, 0, reinterpret_cast<LPARAM>(&key)),
            SendMessageA(plain, WM_GETDLGCODE, 0, reinterpret_cast<LPARAM>(&key)));
  DestroyWindow(dialog);
}

// The commands of id 0, leaving out the combo box's own notifications.
std::vector<std::string> Posted() {
  std::vector<std::string> posted;
  for (const std::string& command : g_commands)
    if (command.compare(0, 2, "0/") == 0) posted.push_back(command);
  return posted;
}

// The subclass goes on the combo box's Edit child, not on the combo itself; `choice` is a raw
// pointer whose object the RefPtr given to SubclassWindow owns.
struct Combo {
  HWND dialog = nullptr;
  HWND combo = nullptr;
  HWND edit = nullptr;
  HWND other = nullptr;
  ComboChoiceSubclass* choice = nullptr;
};

Combo MakeCombo() {
  Combo c;
  c.dialog = MakeHostDialog(RecordingProc);
  c.combo = Child(c.dialog, "ComboBox", CBS_DROPDOWN, 20);
  c.other = Child(c.dialog, "Button", BS_PUSHBUTTON, 21);
  // A CBS_DROPDOWN combo box creates an Edit child, found here by its class.
  c.edit = FindWindowExA(c.combo, nullptr, "Edit", nullptr);
  c.choice = new ComboChoiceSubclass;
  EXPECT_TRUE(SubclassWindow(c.edit, RefPtr<SubclassHandler>(c.choice)));
  c.choice->AddItem(u"Alpha");
  c.choice->AddItem(u"Beta");
  return c;
}

TEST(ComboChoice, ATextInAnotherCaseStaysForThePageToRefuse) {
  FreshMachine machine;
  Combo c = MakeCombo();
  // AddItem also fills the combo box's list, so two items give a count of 2.
  EXPECT_EQ(SendMessageA(c.combo, CB_GETCOUNT, 0, 0), 2);
  SetWindowTextA(c.edit, "Alpha");
  SetFocus(c.edit);
  EXPECT_EQ(c.choice->LastValidText(), WString(u"Alpha"));
  SetWindowTextA(c.edit, "alpha");
  g_commands.clear();
  SetFocus(c.other);
  // Pumped so that the command posted when the focus left is delivered before the checks.
  winplat::Ui().PumpUntilIdle();
  EXPECT_EQ(winplat::Ui().Text(c.edit), "alpha");
  EXPECT_EQ(c.choice->LastValidText(), WString(u"Alpha"));
  EXPECT_EQ(Posted(), (std::vector<std::string>{"0/512"}));

  // A match becomes the last valid text.
  SetFocus(c.edit);
  SetWindowTextA(c.edit, "Beta");
  g_commands.clear();
  SetFocus(c.other);
  winplat::Ui().PumpUntilIdle();
  EXPECT_EQ(winplat::Ui().Text(c.edit), "Beta");
  EXPECT_EQ(c.choice->LastValidText(), WString(u"Beta"));
  EXPECT_EQ(Posted(), (std::vector<std::string>{"0/512"}));

  // While the focus stays, no match does nothing.
  SetWindowTextA(c.edit, "Gamma");
  g_commands.clear();
  // Called with false, a text that matches nothing returns false, keeps its text and posts
  // nothing.
  EXPECT_FALSE(c.choice->Validate(false));
  winplat::Ui().PumpUntilIdle();
  EXPECT_EQ(winplat::Ui().Text(c.edit), "Gamma");
  EXPECT_TRUE(Posted().empty());
  DestroyWindow(c.dialog);
}

TEST(ComboChoice, TypingAndClearing) {
  FreshMachine machine;
  Combo c = MakeCombo();
  SetFocus(c.edit);
  winplat::Ui().Type("B");
  // Typing turns on with a typed character and off again after Backspace or Delete.
  EXPECT_TRUE(c.choice->Typing());
  winplat::Ui().Press(VK_BACK);
  EXPECT_FALSE(c.choice->Typing());
  winplat::Ui().Press(VK_DELETE);
  EXPECT_FALSE(c.choice->Typing());

  SetWindowTextA(c.edit, "Beta");
  // The list empties while the edit keeps its text.
  c.choice->ClearItems();
  EXPECT_EQ(SendMessageA(c.combo, CB_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(winplat::Ui().Text(c.edit), "Beta");
  SetWindowTextA(c.edit, "Beta");
  g_commands.clear();
  c.choice->Validate(true);  // no choices left: the text stays, the page judges it
  winplat::Ui().PumpUntilIdle();
  EXPECT_EQ(winplat::Ui().Text(c.edit), "Beta");
  // With no items left, the last valid text becomes empty.
  EXPECT_EQ(c.choice->LastValidText(), WString(u""));
  EXPECT_EQ(Posted(), (std::vector<std::string>{"0/512"}));
  DestroyWindow(c.dialog);
}

TEST(ComboChoice, TypedTextIsCheckedWhenTheFocusLeaves) {
  const struct {
    const char* typed;
    const char* after;
    const char* lastValid;
  } cases[] = {
      {"alpha", "alpha", "Alpha"},  // another case: kept for the page to refuse
      {"Beta", "Beta", "Beta"},     // a match becomes the last valid text
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.typed);
    FreshMachine machine;
    Combo c = MakeCombo();
    SetWindowTextA(c.edit, "Alpha");
    // Clicking into the edit and selecting all of it makes the typed text replace "Alpha".
    winplat::Ui().Click(c.edit, 2, 2);
    SendMessageA(c.edit, EM_SETSEL, 0, -1);
    winplat::Ui().Type(t.typed);
    EXPECT_EQ(winplat::Ui().Text(c.edit), t.typed);
    g_commands.clear();
    winplat::Ui().Click(c.other);
    winplat::Ui().PumpUntilIdle();
    EXPECT_EQ(winplat::Ui().Text(c.edit), t.after);
    // Each byte is widened to one character, which holds for the plain ASCII texts here.
    EXPECT_EQ(c.choice->LastValidText(), WString(t.lastValid, t.lastValid + std::strlen(t.lastValid)));
    EXPECT_EQ(Posted(), (std::vector<std::string>{"0/512"}));
    DestroyWindow(c.dialog);
  }
}

}  // namespace

}  // namespace control_helpers_test
