// The clipboard's owner and data, the Edit's cut, copy, paste and clear through it, and
// global memory's lock count.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>

#include "ui_test_support.h"
#include "win/win.h"
#include "winplat/faults.h"
#include "winplat/testing.h"
#include "winplat/ui.h"

namespace clipboard_test {

namespace {

using winplat::testing::FreshMachine;

HGLOBAL TextBlock(const std::string& text) {
  // GMEM_ZEROINIT with one extra byte leaves a NUL terminator after the copied text. The fixed
  // handle is used directly as the pointer.
  HGLOBAL block = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, text.size() + 1);
  std::memcpy(block, text.c_str(), text.size());
  return block;
}

bool Freed(HGLOBAL block) {
  // Clears the error code first, so a stale ERROR_INVALID_HANDLE cannot make a live block look
  // freed.
  SetLastError(0);
  return GlobalLock(block) == nullptr && GetLastError() == static_cast<DWORD>(ERROR_INVALID_HANDLE);
}

TEST(Clipboard, OneWindowHoldsItOpen) {
  FreshMachine machine;
  HWND a = CreateWindowExA(0, "Static", "a", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr);
  HWND b = CreateWindowExA(0, "Static", "b", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr);
  SetLastError(0);
  // Closing a clipboard that nobody has opened fails and sets its own error code.
  EXPECT_FALSE(CloseClipboard());
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLIPBOARD_NOT_OPEN));
  ASSERT_TRUE(OpenClipboard(a));
  // The window that holds the clipboard can open it again; any other window is refused.
  EXPECT_TRUE(OpenClipboard(a)) << "again by the same window";
  EXPECT_FALSE(OpenClipboard(b));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(GetOpenClipboardWindow(), a);
  EXPECT_TRUE(CloseClipboard());
  EXPECT_EQ(GetOpenClipboardWindow(), nullptr);
  EXPECT_TRUE(OpenClipboard(b));
  EXPECT_TRUE(CloseClipboard());
  // The rule fails the next OpenClipboard once with this code and is then used up.
  winplat::Faults().Add("OpenClipboard", ERROR_NOT_ENOUGH_MEMORY, 1);
  EXPECT_FALSE(OpenClipboard(a));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  // A failed open leaves the clipboard without a holder.
  EXPECT_EQ(GetOpenClipboardWindow(), nullptr);
}

TEST(Clipboard, TheBlockPassesToTheClipboard) {
  FreshMachine machine;
  HWND a = CreateWindowExA(0, "Static", "a", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr);
  HGLOBAL first = TextBlock("one"), second = TextBlock("two");
  SetLastError(0);
  EXPECT_EQ(SetClipboardData(CF_TEXT, first), nullptr) << "not open";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLIPBOARD_NOT_OPEN));
  EXPECT_FALSE(EmptyClipboard());
  ASSERT_TRUE(OpenClipboard(a));
  ASSERT_TRUE(EmptyClipboard());
  // Emptying the clipboard makes the window that opened it the owner.
  EXPECT_EQ(GetClipboardOwner(), a);
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_EQ(SetClipboardData(CF_TEXT, first), first);
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_EQ(GetClipboardData(CF_TEXT), first);
  EXPECT_EQ(winplat::Ui().Clipboard().text, "one");
  // The test helper cannot set the text while a window holds the clipboard open.
  EXPECT_FALSE(winplat::Ui().SetClipboardText("other")) << "held open";
  EXPECT_EQ(SetClipboardData(CF_TEXT, second), second);
  // Replacing the data frees the block that was held before.
  EXPECT_TRUE(Freed(first)) << "the clipboard frees the block it held";
  struct Refusal {
    const char* what;
    UINT format;
    HANDLE data;
    DWORD error;
  } refusals[] = {{"other format", 2, TextBlock("x"), ERROR_INVALID_PARAMETER},
                  {"no block", CF_TEXT, nullptr, ERROR_INVALID_PARAMETER},
                  {"no global block", CF_TEXT, reinterpret_cast<HANDLE>(&refusals), ERROR_INVALID_HANDLE}};
  for (const Refusal& r : refusals) {
    SetLastError(0);
    EXPECT_EQ(SetClipboardData(r.format, r.data), nullptr) << r.what;
    EXPECT_EQ(GetLastError(), r.error) << r.what;
  }
  // The clipboard did not take the refused block, so the test frees it.
  GlobalFree(static_cast<HGLOBAL>(refusals[0].data));
  EXPECT_EQ(GetClipboardData(CF_TEXT), second) << "refusals change nothing";
  ASSERT_TRUE(CloseClipboard());
  EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLIPBOARD_NOT_OPEN));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT)) << "asked while closed";
  const winplat::ClipboardInfo info = winplat::Ui().Clipboard();
  EXPECT_FALSE(info.open);
  EXPECT_EQ(info.owner, a);
  EXPECT_EQ(info.text, "two");
  // Opening with a null window, then emptying, frees the last block and leaves the clipboard
  // without an owner.
  ASSERT_TRUE(OpenClipboard(nullptr));
  ASSERT_TRUE(EmptyClipboard());
  EXPECT_TRUE(Freed(second));
  EXPECT_EQ(GetClipboardOwner(), nullptr);
  CloseClipboard();
  EXPECT_EQ(winplat::Ui().Clipboard().text, std::nullopt);
}

TEST(Clipboard, EditsCutCopyPasteAndClear) {
  FreshMachine machine;
  uitest::Template t(WS_POPUP | WS_CAPTION | WS_VISIBLE, 200, 100, "edits");
  t.Item("Edit", "", WS_VISIBLE | WS_TABSTOP, 5, 5, 80, 12, 10)
      .Item("Edit", "", WS_VISIBLE | WS_TABSTOP | ES_MULTILINE, 5, 20, 80, 40, 11)
      .Item("Edit", "", WS_VISIBLE | WS_TABSTOP | ES_READONLY, 5, 65, 80, 12, 12)
      .Item("Edit", "", WS_VISIBLE | WS_TABSTOP | ES_PASSWORD, 5, 80, 80, 12, 13);
  uitest::SetDialogFunction([](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; });
  HWND dialog = CreateDialogIndirectParamA(nullptr, t.Get(), nullptr, uitest::TestDialogProc, 0);
  ASSERT_NE(dialog, nullptr);
  HWND other = CreateWindowExA(0, "Static", "other", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr);
  struct Case {
    const char* what;
    int id;
    std::optional<std::string> clipboardBefore;
    std::function<void(HWND)> act;  // on the edit, "hello world" with 0..5 selected
    std::string text;
    std::optional<std::string> clipboardAfter;
  } cases[] = {
      {"copy", 10, "old", [](HWND e) { SendMessageA(e, WM_COPY, 0, 0); }, "hello world", "hello"},
      {"Ctrl+C", 10, "old",
       [](HWND e) {
         SetFocus(e);
         winplat::Ui().Press('C', winplat::kControl);
       },
       "hello world", "hello"},
      {"cut", 10, "old", [](HWND e) { SendMessageA(e, WM_CUT, 0, 0); }, " world", "hello"},
      {"Ctrl+X", 11, std::nullopt,
       [](HWND e) {
         SetFocus(e);
         winplat::Ui().Press('X', winplat::kControl);
       },
       " world", "hello"},
      {"paste, single line: up to the line break", 10, "abc\r\ndef", [](HWND e) { SendMessageA(e, WM_PASTE, 0, 0); },
       "abc world", "abc\r\ndef"},
      {"Ctrl+V, multi-line: all of it", 11, "abc\r\ndef",
       [](HWND e) {
         SetFocus(e);
         winplat::Ui().Press('V', winplat::kControl);
       },
       "abc\r\ndef world", "abc\r\ndef"},
      {"paste over the limit", 10, "abcdefgh",
       [](HWND e) {
         // With a limit of 8, replacing "hello" leaves " world", which is 6 characters, so only
         // "ab" of the pasted text fits.
         SendMessageA(e, EM_LIMITTEXT, 8, 0);
         SendMessageA(e, WM_PASTE, 0, 0);
       },
       "ab world", "abcdefgh"},
      {"paste with nothing on the clipboard", 10, std::nullopt, [](HWND e) { SendMessageA(e, WM_PASTE, 0, 0); },
       "hello world", std::nullopt},
      {"paste while another window holds the clipboard", 10, "abc",
       [other](HWND e) {
         // Another window holds the clipboard, so the paste cannot open it and the text stays
         // unchanged.
         OpenClipboard(other);
         SendMessageA(e, WM_PASTE, 0, 0);
         CloseClipboard();
       },
       "hello world", "abc"},
      {"clear", 10, "old", [](HWND e) { SendMessageA(e, WM_CLEAR, 0, 0); }, " world", "old"},
      {"read-only: no cut, no paste", 12, "old",
       [](HWND e) {
         SendMessageA(e, WM_CUT, 0, 0);
         SendMessageA(e, WM_PASTE, 0, 0);
       },
       "hello world", "old"},
      {"read-only: copy", 12, "old", [](HWND e) { SendMessageA(e, WM_COPY, 0, 0); }, "hello world", "hello"},
      {"password: never copied", 13, "old",
       [](HWND e) {
         SendMessageA(e, WM_COPY, 0, 0);
         SendMessageA(e, WM_CUT, 0, 0);
       },
       "hello world", "old"},
  };
  // Every case starts from the same state: limit lifted, text "hello world", first five characters
  // selected, and the case's clipboard text.
  for (const Case& c : cases) {
    HWND edit = GetDlgItem(dialog, c.id);
    // Undoes the limit of 8 that the over-the-limit case sets.
    SendMessageA(edit, EM_LIMITTEXT, 0, 0);
    SetWindowTextA(edit, "hello world");
    SendMessageA(edit, EM_SETSEL, 0, 5);
    // A nullopt empties the clipboard.
    ASSERT_TRUE(winplat::Ui().SetClipboardText(c.clipboardBefore)) << c.what;
    c.act(edit);
    EXPECT_EQ(winplat::Ui().Text(edit), c.text) << c.what;
    const winplat::ClipboardInfo after = winplat::Ui().Clipboard();
    EXPECT_EQ(after.text, c.clipboardAfter) << c.what;
    EXPECT_FALSE(after.open) << c.what << ": closed again";
    // Ownership is checked only when the case changed the clipboard text.
    if (c.clipboardAfter && c.clipboardAfter != c.clipboardBefore) {
      EXPECT_EQ(after.owner, edit) << c.what;
    }
  }
  DestroyWindow(dialog);
  DestroyWindow(other);
}

TEST(GlobalMemory, LocksAreCounted) {
  FreshMachine machine;
  HGLOBAL block = GlobalAlloc(GMEM_FIXED, 16);
  ASSERT_NE(block, nullptr);
  SetLastError(0);
  // Unlocking a block that was never locked fails with ERROR_NOT_LOCKED.
  EXPECT_FALSE(GlobalUnlock(block));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_LOCKED));
  EXPECT_EQ(GlobalLock(block), static_cast<LPVOID>(block));
  EXPECT_EQ(GlobalLock(block), static_cast<LPVOID>(block));
  // Two locks were taken, so the first unlock still leaves one and returns TRUE.
  EXPECT_TRUE(GlobalUnlock(block));
  // The error code is set to a known value first, so the test can see that the last unlock resets
  // it to NO_ERROR while returning FALSE.
  SetLastError(5);
  EXPECT_FALSE(GlobalUnlock(block));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(NO_ERROR));
  GlobalLock(block);
  // Freeing a locked block still succeeds, which is shown by the null return, and the handle is
  // then invalid.
  EXPECT_EQ(GlobalFree(block), nullptr) << "a locked block is freed with its count";
  EXPECT_EQ(GlobalLock(block), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  // A null handle fails with ERROR_INVALID_HANDLE.
  EXPECT_FALSE(GlobalUnlock(nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

}  // namespace

}  // namespace clipboard_test
