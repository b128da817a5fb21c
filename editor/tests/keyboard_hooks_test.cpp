// The editor's keys on a thread: Alt accelerators for the top-level window from any
// dialog, entry dialogs handling their own keys once, the slots after tear-down, and
// failures of the set-up.
#include "editor/keyboard_hooks.h"

#include <cryptopp/cryptlib.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host_dialog.h"
#include "winplat/faults.h"
#include "winplat/testing.h"
#include "winplat/ui.h"

namespace keyboard_hooks_test {

namespace {

using winplat::testing::FreshMachine;

// Commands the two dialog procedures received, in order; each test clears it before acting.
std::vector<std::string> g_commands;

// Dialogs that record their commands (codes 0 and 1) as "top:<id>" and "entry:<id>/<code>".
INT_PTR CALLBACK TopProc(HWND, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) return TRUE;
  // Only notification code 1, the accelerator code of WM_COMMAND, is recorded, so plain clicks
  // (code 0) on the top dialog are not.
  if (message == WM_COMMAND && HIWORD(wParam) == 1) {
    g_commands.push_back("top:" + std::to_string(LOWORD(wParam)));
    return TRUE;
  }
  return FALSE;
}

INT_PTR CALLBACK EntryProc(HWND, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) return TRUE;
  // Codes 0 and 1 both count, so Escape's IDCANCEL (code 0) shows as "entry:2/0".
  if (message == WM_COMMAND && HIWORD(wParam) <= 1) {
    g_commands.push_back("entry:" + std::to_string(LOWORD(wParam)) + "/" + std::to_string(HIWORD(wParam)));
    return TRUE;
  }
  return FALSE;
}

HWND Child(HWND parent, const char* className, DWORD style, int id) {
  // Stacks children 30 pixels apart by the last digit of id; for example, id 22 lands at y 70.
  return CreateWindowExA(0, className, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, 10, 10 + 30 * (id % 10), 120, 24,
                         parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
}

struct Keys {
  HWND top = nullptr;
  HWND edit = nullptr;
  // The list given to InstallEditorKeys; RegisterEntryDialog appends to it and
  // UnregisterEntryDialog removes from it.
  std::vector<HWND> dialogs;
};

void SetUpKeys(Keys& keys) {
  g_commands.clear();
  keys.top = MakeHostDialog(TopProc);
  keys.edit = Child(keys.top, "Edit", ES_AUTOHSCROLL, 10);
  // The hooks use keys.dialogs until RemoveEditorKeys, which each test calls before keys goes out
  // of scope.
  InstallEditorKeys(keys.top, &keys.dialogs);
  SetFocus(keys.edit);
}

TEST(EditorKeys, AltKeysBecomeCommandsOfTheTopLevelWindow) {
  FreshMachine machine;
  Keys keys;
  SetUpKeys(keys);
  // Q, C, A, R and E in either case map to commands 1, 0, 2, 3 and 4 of the top-level window, as
  // the expected list shows.
  for (char key : {'Q', 'q', 'C', 'c', 'A', 'a', 'R', 'r', 'E', 'e'}) winplat::Ui().Alt(key);
  EXPECT_EQ(g_commands, (std::vector<std::string>{"top:1", "top:1", "top:0", "top:0", "top:2", "top:2", "top:3",
                                                  "top:3", "top:4", "top:4"}));
  g_commands.clear();
  winplat::Ui().Type("Qq");
  EXPECT_EQ(winplat::Ui().Text(keys.edit), "Qq") << "without Alt the keys type";
  // A letter with no accelerator sends no command at all.
  winplat::Ui().Alt('x');
  EXPECT_TRUE(g_commands.empty());
  RemoveEditorKeys();
  DestroyWindow(keys.top);
}

TEST(EditorKeys, AnEntryDialogHandlesItsKeysOnce) {
  FreshMachine machine;
  Keys keys;
  SetUpKeys(keys);
  HWND entry = MakeHostDialog(EntryProc);
  HWND first = Child(entry, "Button", BS_PUSHBUTTON, 21);
  HWND second = Child(entry, "Button", BS_PUSHBUTTON, 22);
  Child(entry, "Button", BS_PUSHBUTTON, 23);
  RegisterEntryDialog(entry);
  ASSERT_EQ(keys.dialogs, std::vector<HWND>{entry});

  SetFocus(first);
  winplat::Ui().Press(VK_TAB);
  // If both the hooks and the dialog handled the Tab, focus would skip to the third button.
  EXPECT_EQ(GetFocus(), second) << "one move, not two";
  winplat::Ui().Alt('c');
  EXPECT_EQ(g_commands, (std::vector<std::string>{"top:0"})) << "the top-level window gets the accelerator";
  g_commands.clear();
  // Escape reaches the entry dialog itself as IDCANCEL, not the top-level window.
  winplat::Ui().Press(VK_ESCAPE);
  EXPECT_EQ(g_commands, (std::vector<std::string>{"entry:2/0"}));

  UnregisterEntryDialog(entry);
  EXPECT_TRUE(keys.dialogs.empty());
  DestroyWindow(entry);
  RemoveEditorKeys();
  DestroyWindow(keys.top);
}

TEST(EditorKeys, WithoutATopLevelWindowBothHooksPassOn) {
  FreshMachine machine;
  MSG key{};
  key.message = WM_SYSCHAR;
  key.wParam = 'q';
  // With no editor keys installed, both hooks return 0 and leave the message untouched.
  EXPECT_EQ(MessageFilterHook(MSGF_DIALOGBOX, 0, reinterpret_cast<LPARAM>(&key)), 0);
  EXPECT_EQ(GetMessageHook(HC_ACTION, PM_REMOVE, reinterpret_cast<LPARAM>(&key)), 0);
  EXPECT_EQ(key.message, static_cast<UINT>(WM_SYSCHAR));
  EXPECT_EQ(key.wParam, static_cast<WPARAM>('q'));

  // An entry dialog with no list to join stays out of it.
  HWND entry = MakeHostDialog(EntryProc);
  RegisterEntryDialog(entry);
  UnregisterEntryDialog(entry);
  EXPECT_EQ(DialogListSlot(), nullptr);
  DestroyWindow(entry);
}

// The list belongs to the top-level window: once that is gone, a later entry dialog
// must not append to it (ASan reports the freed list otherwise).
TEST(EditorKeys, TearDownClearsEverySlot) {
  FreshMachine machine;
  auto list = std::make_unique<std::vector<HWND>>();
  HWND top = MakeHostDialog(TopProc);
  InstallEditorKeys(top, list.get());
  EXPECT_NE(MsgFilterHookSlot(), nullptr);
  EXPECT_NE(GetMessageHookSlot(), nullptr);
  EXPECT_NE(AcceleratorSlot(), nullptr);
  HACCEL table = AcceleratorSlot();
  RemoveEditorKeys();
  EXPECT_EQ(MsgFilterHookSlot(), nullptr);
  EXPECT_EQ(GetMessageHookSlot(), nullptr);
  EXPECT_EQ(AcceleratorSlot(), nullptr);
  EXPECT_EQ(AcceleratorWindowSlot(), nullptr);
  EXPECT_EQ(DialogListSlot(), nullptr);
  // The call fails because RemoveEditorKeys already destroyed this accelerator table.
  EXPECT_FALSE(DestroyAcceleratorTable(table)) << "the table is gone";
  DestroyWindow(top);
  // The list is freed before the next entry dialog registers, so any write through a stale pointer
  // would touch freed memory.
  list.reset();

  g_commands.clear();
  HWND entry = MakeHostDialog(EntryProc);
  HWND edit = Child(entry, "Edit", 0, 30);
  RegisterEntryDialog(entry);
  SetFocus(edit);
  winplat::Ui().Press(VK_TAB);
  winplat::Ui().Alt('q');
  EXPECT_EQ(DialogListSlot(), nullptr);
  // front() is evaluated only when the expectation fails, which is when the vector is not empty.
  EXPECT_TRUE(g_commands.empty()) << g_commands.front();
  UnregisterEntryDialog(entry);
  DestroyWindow(entry);
}

TEST(EditorKeys, FailedSetUpReportsAndTakesBackWhatItSet) {
  struct Case {
    const char* function;
    unsigned count;
    const char* message;
    const char* operation;
  } cases[] = {
      {"SetWindowsHookExA", 1, "Error setting window hook.", "SetWindowsHookEx"},
      {"SetWindowsHookExA", 0, "Error setting window hook.", "SetWindowsHookEx"},
      {"CreateAcceleratorTableA", 0, "Error creating accelerator table.", "CreateAcceleratorTable"},
  };
  for (const Case& c : cases) {
    FreshMachine machine;
    std::vector<HWND> list;
    HWND top = MakeHostDialog(TopProc);
    // Each case makes one API call fail with ERROR_NOT_ENOUGH_MEMORY.
    winplat::Faults().Add(c.function, ERROR_NOT_ENOUGH_MEMORY, c.count);
    try {
      // The failure must surface as a CryptoPP::OS_Error carrying the message, operation name and
      // error code from the table.
      InstallEditorKeys(top, &list);
      ADD_FAILURE() << c.function << " did not fail";
    } catch (const CryptoPP::OS_Error& error) {
      EXPECT_EQ(error.GetWhat(), c.message);
      EXPECT_EQ(error.GetOperation(), c.operation);
      EXPECT_EQ(error.GetErrorCode(), ERROR_NOT_ENOUGH_MEMORY);
      EXPECT_EQ(error.GetErrorType(), CryptoPP::Exception::OTHER_ERROR);
    }
    // Whichever step failed, every slot is back to null, so anything set before the failing call
    // has been taken back.
    EXPECT_EQ(MsgFilterHookSlot(), nullptr) << c.function;
    EXPECT_EQ(GetMessageHookSlot(), nullptr) << c.function;
    EXPECT_EQ(AcceleratorSlot(), nullptr) << c.function;
    EXPECT_EQ(AcceleratorWindowSlot(), nullptr) << c.function;
    EXPECT_EQ(DialogListSlot(), nullptr) << c.function;
    DestroyWindow(top);
  }
}

}  // namespace

}  // namespace keyboard_hooks_test
