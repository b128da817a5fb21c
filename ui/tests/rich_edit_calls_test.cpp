/*
 * Checks two rich-edit wrappers against the rich-edit library the machine loads. Setting the event
 * mask returns the mask it replaces. A resize request reaches the parent as EN_REQUESTRESIZE, and
 * ParentProc records the height of its rectangle.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ui/window_metrics.h"
#include "win/win.h"
#include "winplat/testing.h"

namespace rich_edit_calls_test {

namespace {

using winplat::testing::FreshMachine;

std::vector<LONG> g_heights;  // EN_REQUESTRESIZE heights the parent was told

// Answers the resize notification with 0 and passes every other message on.
LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == EN_REQUESTRESIZE) {
    const RECT& r = reinterpret_cast<REQRESIZE*>(lParam)->rc;
    g_heights.push_back(r.bottom - r.top);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

TEST(RichEditCalls, EventMaskAndRequestedSize) {
  FreshMachine machine;
  ASSERT_NE(LoadLibraryA("RICHED20.DLL"), nullptr);
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = ParentProc;
  wc.lpszClassName = "RichCallsParent";
  RegisterClassExA(&wc);
  HWND parent = CreateWindowExA(0, "RichCallsParent", "", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr,
                                nullptr, nullptr);
  // 10 characters of 6 pixels a line: "aaaa bbbb cccc" takes two lines of 13 pixels.
  HWND edit = CreateWindowExA(0, "RichEdit20A", "aaaa bbbb cccc", WS_CHILD | ES_MULTILINE, 0, 0, 60, 20, parent,
                              nullptr, nullptr, nullptr);
  ASSERT_NE(edit, nullptr);
  // A new control starts with no events in its mask.
  EXPECT_EQ(RichEdit_GetEventMask(edit), 0u);
  EXPECT_EQ(RichEdit_SetEventMask(edit, ENM_LINK | ENM_REQUESTRESIZE), 0u);
  EXPECT_EQ(RichEdit_SetEventMask(edit, ENM_LINK), static_cast<DWORD>(ENM_LINK | ENM_REQUESTRESIZE));
  EXPECT_EQ(RichEdit_GetEventMask(edit), static_cast<DWORD>(ENM_LINK));
  g_heights.clear();
  // The request still reaches the parent with ENM_REQUESTRESIZE now off the mask.
  RichEdit_RequestResize(edit);
  EXPECT_EQ(g_heights, std::vector<LONG>{26});
}

}  // namespace

}  // namespace rich_edit_calls_test
