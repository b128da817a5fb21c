/*
 * Tests the message queue on the virtual machine. WH_GETMESSAGE hooks see each peeked or removed
 * message and may rewrite it to WM_NULL before the caller gets it, which lets a hook run keys
 * through IsDialogMessageA for side dialogs. Timers fire from the virtual clock only when the pump
 * runs, and an empty loop returns WM_QUIT with a recorded stall instead of blocking. Alt-character
 * accelerators are matched in a WH_MSGFILTER hook, and broadcasts through SendMessageTimeoutA are
 * recorded. Globals link the callbacks to the tests, and each test clears them before use.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ui_test_support.h"
#include "win/user_broadcast.h"
#include "win/win.h"
#include "winplat/testing.h"
#include "winplat/ui.h"

namespace queue_test {

namespace {

using winplat::testing::FreshMachine;

std::vector<std::string> g_hookLog;

LRESULT CALLBACK GetMessageHook(int code, WPARAM wParam, LPARAM lParam) {
  MSG* message = reinterpret_cast<MSG*>(lParam);
  // wParam tells whether the message is being removed (PM_REMOVE) or only peeked. GetMessageA
  // shows up as a removal, as the expected log shows.
  g_hookLog.push_back(uitest::MessageName(message->message) + (wParam == PM_REMOVE ? " removed" : " peeked"));
  // Like the editor's hook: a message it handles becomes WM_NULL.
  if (message->message == WM_USER + 1) {
    // Rewrites the caller's MSG in place, so GetMessageA returns WM_NULL with zero parameters.
    message->message = WM_NULL;
    message->wParam = 0;
    message->lParam = 0;
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST(Queue, GetMessageHooksSeeWhatIsRemovedAndMayChangeIt) {
  FreshMachine machine;
  HWND top = uitest::MakeTopLevel("top");
  // Empties the queue before the hook goes in, so the log holds only the three messages posted
  // below.
  winplat::Ui().PumpUntilIdle();
  HHOOK hook = SetWindowsHookExA(WH_GETMESSAGE, GetMessageHook, nullptr, GetCurrentThreadId());
  ASSERT_NE(hook, nullptr);
  g_hookLog.clear();
  PostMessageA(top, WM_USER + 1, 5, 6);
  PostMessageA(top, WM_USER + 2, 0, 0);
  PostMessageA(top, WM_USER + 3, 0, 0);
  MSG message;
  ASSERT_TRUE(GetMessageA(&message, nullptr, 0, 0));
  EXPECT_EQ(message.message, static_cast<UINT>(WM_NULL));
  EXPECT_EQ(message.wParam, 0u);
  // A PM_NOREMOVE peek is logged as "peeked" and still finds WM_USER+2. The two removals after it
  // take messages 2 and 3, and the last peek finds the queue empty.
  ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(message.message, static_cast<UINT>(WM_USER + 2));
  ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
  ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(g_hookLog,
            (std::vector<std::string>{"0x0401 removed", "0x0402 peeked", "0x0402 removed", "0x0403 removed"}));
  EXPECT_TRUE(UnhookWindowsHookEx(hook));
  // A second unhook of the same handle fails with ERROR_INVALID_HOOK_HANDLE. Another thread's id
  // and WH_KEYBOARD are both refused with nullptr.
  EXPECT_FALSE(UnhookWindowsHookEx(hook));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HOOK_HANDLE));
  EXPECT_EQ(SetWindowsHookExA(WH_GETMESSAGE, GetMessageHook, nullptr, GetCurrentThreadId() + 1), nullptr);
  EXPECT_EQ(SetWindowsHookExA(2 /* WH_KEYBOARD */, GetMessageHook, nullptr, GetCurrentThreadId()), nullptr);
}

// Like the editor's hook: the open entry dialogs process their keys before the loop.
std::vector<HWND> g_entryDialogs;

LRESULT CALLBACK EntryDialogsHook(int code, WPARAM wParam, LPARAM lParam) {
  MSG* message = reinterpret_cast<MSG*>(lParam);
  // Acts only on key messages being removed, so a peek never hands a key to a dialog before the
  // loop takes it. A handled key becomes WM_NULL and the loop's dispatch does nothing with it.
  if (code >= 0 && wParam == PM_REMOVE && message->message >= WM_KEYFIRST && message->message <= WM_KEYLAST) {
    for (HWND dialog : g_entryDialogs) {
      if (IsDialogMessageA(dialog, message)) {
        message->message = WM_NULL;
        message->wParam = 0;
        message->lParam = 0;
      }
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST(Queue, KeysAGetMessageHookHandledAreNotHandledAgain) {
  FreshMachine machine;
  uitest::Template t(WS_POPUP | WS_VISIBLE, 120, 80, "entry");
  t.Item("Edit", "", WS_VISIBLE | WS_TABSTOP, 5, 5, 50, 12, 10)
      .Item("Edit", "", WS_VISIBLE | WS_TABSTOP, 5, 20, 50, 12, 11)
      .Item("Edit", "", WS_VISIBLE | WS_TABSTOP, 5, 35, 50, 12, 12);
  HWND top = CreateDialogIndirectParamA(nullptr, t.Get(), nullptr, uitest::TestDialogProc, 0);
  // Both dialogs come from the same template, and the entry dialog is owned by top. Only the entry
  // dialog is in the hook's list, so top's keys must go through the ordinary loop.
  HWND entry = CreateDialogIndirectParamA(nullptr, t.Get(), top, uitest::TestDialogProc, 0);
  ASSERT_TRUE(top && entry);
  g_entryDialogs = {entry};
  HHOOK hook = SetWindowsHookExA(WH_GETMESSAGE, EntryDialogsHook, nullptr, GetCurrentThreadId());
  SetFocus(GetDlgItem(entry, 10));
  winplat::Ui().Press(VK_TAB);
  EXPECT_EQ(GetFocus(), GetDlgItem(entry, 11));
  winplat::Ui().Type("ab");
  EXPECT_EQ(winplat::Ui().Text(GetDlgItem(entry, 11)), "ab");
  // The top window's keys still reach it through the loop.
  SetFocus(GetDlgItem(top, 10));
  winplat::Ui().Press(VK_TAB);
  winplat::Ui().Type("c");
  EXPECT_EQ(winplat::Ui().Text(GetDlgItem(top, 11)), "c");
  UnhookWindowsHookEx(hook);
  g_entryDialogs.clear();
}

std::vector<std::string> g_timerLog;

LRESULT CALLBACK TimerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Records the timer id from wParam in decimal.
  if (message == WM_TIMER) g_timerLog.push_back(std::to_string(wParam));
  return DefWindowProcA(window, message, wParam, lParam);
}

TEST(Queue, TimersFireOnTheVirtualClockWhenThePumpRuns) {
  FreshMachine machine;
  winplat::Clock().SetUnix(1700000000);
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = TimerWindowProc;
  wc.lpszClassName = "TimerWindow";
  RegisterClassExA(&wc);
  HWND window = CreateWindowExA(0, "TimerWindow", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  // For a window timer, SetTimer returns the id it was given.
  EXPECT_EQ(SetTimer(window, 1, 5000, nullptr), 1u);
  EXPECT_EQ(SetTimer(window, 2, 100, nullptr), 2u);
  EXPECT_EQ(SetTimer(window, 3, 800, nullptr), 3u);
  struct Step {
    int advance;
    std::vector<std::string> fired;
  } steps[] = {{99, {}}, {1, {"2"}}, {100, {"2"}}, {600, {"2", "3"}}, {4200, {"1", "2", "3"}}, {0, {}}};
  for (const Step& step : steps) {
    g_timerLog.clear();
    winplat::Clock().Advance(step.advance);
    winplat::Ui().PumpUntilIdle();
    EXPECT_EQ(g_timerLog, step.fired) << "after " << step.advance << " ms";
  }
  // A timer can be killed only once. After the kill, 800 ms more (5800) fires timer 3 alone.
  EXPECT_TRUE(KillTimer(window, 2));
  EXPECT_FALSE(KillTimer(window, 2));
  g_timerLog.clear();
  winplat::Clock().Advance(800);
  winplat::Ui().PumpUntilIdle();
  EXPECT_EQ(g_timerLog, (std::vector<std::string>{"3"}));
  // Setting timer 2 again starts its period from the current time, so it fires after exactly 100
  // ms.
  SetTimer(window, 2, 100, nullptr);
  g_timerLog.clear();
  winplat::Clock().Advance(100);
  winplat::Ui().PumpUntilIdle();
  EXPECT_EQ(g_timerLog, (std::vector<std::string>{"2"}));
}

TEST(Queue, ALoopWithNothingToDoStallsInsteadOfWaiting) {
  FreshMachine machine;
  winplat::Transcript().Clear();
  MSG message{};
  // With nothing queued, GetMessageA returns FALSE with WM_QUIT and records the stall in the
  // transcript instead of waiting. A real PostQuitMessage then carries its code in wParam.
  EXPECT_FALSE(GetMessageA(&message, nullptr, 0, 0));
  EXPECT_EQ(message.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(winplat::Transcript().Texts("Stalled"), (std::vector<std::string>{"message loop stalled"}));
  PostQuitMessage(3);
  EXPECT_FALSE(GetMessageA(&message, nullptr, 0, 0));
  EXPECT_EQ(message.wParam, 3u);
}

std::vector<std::string> g_commands;

LRESULT CALLBACK CommandWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND)
    g_commands.push_back("command " + std::to_string(LOWORD(wParam)) + "," + std::to_string(HIWORD(wParam)) + "," +
                         std::to_string(lParam));
  if (message == WM_CHAR) g_commands.push_back(std::string("char ") + static_cast<char>(wParam));
  return DefWindowProcA(window, message, wParam, lParam);
}

HACCEL g_table;
HWND g_target;

LRESULT CALLBACK FilterHook(int code, WPARAM wParam, LPARAM lParam) {
  MSG* message = reinterpret_cast<MSG*>(lParam);
  // Filter hooks with MSGF_DIALOGBOX see the dialog's keys. A key that the table translates is
  // sent to g_target as a command, and returning 1 stops the key from going on to the edit.
  if (code == MSGF_DIALOGBOX && message->message >= WM_KEYFIRST && message->message <= WM_KEYLAST &&
      TranslateAcceleratorA(g_target, g_table, message))
    return 1;
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST(Queue, AltCharacterAcceleratorsMatchExactly) {
  FreshMachine machine;
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = CommandWindowProc;
  wc.lpszClassName = "CommandWindow";
  RegisterClassExA(&wc);
  // The editor's table: characters typed with Alt.
  ACCEL entries[] = {{FALT, 'Q', 1}, {FALT, 'q', 1}, {FALT, 'C', 0}, {FALT, 'c', 0}};
  g_table = CreateAcceleratorTableA(entries, 4);
  ASSERT_NE(g_table, nullptr);
  g_target =
      CreateWindowExA(0, "CommandWindow", "", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  uitest::Template dialog(WS_POPUP | WS_VISIBLE, 100, 50, "keys");
  dialog.Item("Edit", "", WS_TABSTOP | WS_VISIBLE, 5, 5, 50, 12, 100);
  HWND box = CreateDialogIndirectParamA(nullptr, dialog.Get(), nullptr, uitest::TestDialogProc, 0);
  ASSERT_NE(box, nullptr);
  HHOOK hook = SetWindowsHookExA(WH_MSGFILTER, FilterHook, nullptr, GetCurrentThreadId());
  struct Case {
    std::function<void()> keys;
    std::vector<std::string> commands;
    std::string typed;
  } cases[] = {
      {[] { winplat::Ui().Alt('Q'); }, {"command 1,1,0"}, ""},
      {[] { winplat::Ui().Alt('q'); }, {"command 1,1,0"}, ""},
      {[] { winplat::Ui().Alt('c'); }, {"command 0,1,0"}, ""},
      {[] { winplat::Ui().Type("Q"); }, {}, "Q"},
  };
  for (const Case& c : cases) {
    g_commands.clear();
    SetWindowTextA(GetDlgItem(box, 100), "");
    c.keys();
    EXPECT_EQ(g_commands, c.commands);
    EXPECT_EQ(winplat::Ui().Text(GetDlgItem(box, 100)), c.typed);
  }
  UnhookWindowsHookEx(hook);
  // A table can be destroyed only once; the second call fails with ERROR_INVALID_ACCEL_HANDLE.
  EXPECT_TRUE(DestroyAcceleratorTable(g_table));
  EXPECT_FALSE(DestroyAcceleratorTable(g_table));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ACCEL_HANDLE));
}

}  // namespace

TEST(Queue, SendMessageTimeoutBroadcastIsRecordedAndReachesThisThreadsWindows) {
  FreshMachine machine;
  HWND top = uitest::MakeTopLevel("top");
  winplat::Ui().PumpUntilIdle();
  // Clears the log after the pump, so only messages from the broadcast are counted.
  uitest::Log().clear();
  DWORD_PTR result = 77;
  EXPECT_NE(SendMessageTimeoutA(HWND_BROADCAST, WM_WININICHANGE, 0, reinterpret_cast<LPARAM>("Environment"),
                                SMTO_NORMAL, 2000, &result),
            0);
  EXPECT_EQ(result, 0u);
  // The transcript records the message in hex, wParam, the string lParam and the timeout. This
  // thread's window receives exactly one 0x001A, and the result is set to 0.
  EXPECT_EQ(winplat::Transcript().Texts("Broadcast"), std::vector<std::string>{"0x001A 0 \"Environment\" 2000"});
  EXPECT_EQ(uitest::Only(uitest::Log(), {"0x001A"}).size(), 1u) << ::testing::PrintToString(uitest::Log());

  // One window: its answer; a dead one fails with 1400; other flags with 87.
  EXPECT_NE(SendMessageTimeoutA(top, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, 2000, &result), 0);
  // "top" is three characters long, so WM_GETTEXTLENGTH answers 3.
  EXPECT_EQ(result, 3u);
  DestroyWindow(top);
  EXPECT_EQ(SendMessageTimeoutA(top, WM_NULL, 0, 0, SMTO_NORMAL, 2000, &result), 0);
  EXPECT_EQ(GetLastError(), 1400u);
  // A flag value other than SMTO_NORMAL is refused with error 87. The refused broadcast is not
  // recorded, so the transcript still holds only the first one.
  EXPECT_EQ(SendMessageTimeoutA(HWND_BROADCAST, WM_NULL, 0, 0, 0x0002, 2000, &result), 0);
  EXPECT_EQ(GetLastError(), 87u);
  EXPECT_EQ(winplat::Transcript().Texts("Broadcast").size(), 1u);
}

}  // namespace queue_test
