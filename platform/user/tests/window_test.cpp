/*
 * Tests of window creation and lifetime in the layer: class names and registration errors, the cap
 * on a window's kept pixels, the order of creation and destruction messages, handle values,
 * visibility, window longs, properties and child lookup. Each test first builds a FreshMachine, so
 * classes, windows and handles start over. Most windows use the Recorder class from
 * ui_test_support, whose log lets a test compare message order, filtered with uitest::Only. Child
 * makes the children, passing the control id through the HMENU argument.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "ui_test_support.h"
#include "win/win.h"
#include "winplat/draw.h"
#include "winplat/testing.h"

namespace window_test {

namespace {

using winplat::testing::FreshMachine;

// Every child sits at 0,0 sized 50 by 20, so the tests that use it depend on order, ids and
// styles, not on placement. Passing a style of 0 makes a hidden child. The id is widened through
// intptr_t before it becomes the HMENU, because that argument carries a child's control id.
HWND Child(HWND parent, const char* name, DWORD style = WS_VISIBLE, int id = 0) {
  return CreateWindowExA(0, "Recorder", name, WS_CHILD | style, 0, 0, 50, 20, parent,
                         reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
}

TEST(Windows, ClassNamesAnswerInTheirRegisteredSpelling) {
  FreshMachine machine;
  HWND top = uitest::MakeTopLevel("top");
  struct Case {
    const char* asked;
    const char* answered;
  } cases[] = {{"EDIT", "Edit"},         {"button", "Button"},       {"Static", "Static"},
               {"COMBOBOX", "ComboBox"}, {"combolbox", "ComboLBox"}, {"recorder", "Recorder"}};
  // A class asked for in any case is found, and GetClassNameA answers in its registered spelling.
  // It returns the length without the terminator, e.g. 4 for "Edit".
  for (const Case& c : cases) {
    HWND w = CreateWindowExA(0, c.asked, "", WS_CHILD, 0, 0, 10, 10, top, nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr) << c.asked;
    char name[32] = {};
    EXPECT_EQ(GetClassNameA(w, name, sizeof name), static_cast<int>(std::strlen(c.answered)));
    EXPECT_STREQ(name, c.answered) << c.asked;
  }
  // The error code is cleared first, so the check that follows sees the code set by the failed
  // creation and not a leftover.
  SetLastError(0);
  EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", WS_CHILD, 0, 0, 1, 1, top, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
  // A WS_CHILD window without a parent is refused with ERROR_TLW_WITH_WSCHILD.
  EXPECT_EQ(CreateWindowExA(0, "Static", "", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TLW_WITH_WSCHILD));
  WNDCLASSEXA again{};
  again.cbSize = sizeof again;
  again.lpfnWndProc = DefWindowProcA;
  // "RECORDER" collides with the registered Recorder class regardless of case.
  again.lpszClassName = "RECORDER";
  EXPECT_EQ(RegisterClassExA(&again), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
  again.cbSize = 48;
  // "Other" is a new name, so the ERROR_INVALID_PARAMETER refusal comes from the changed cbSize.
  again.lpszClassName = "Other";
  EXPECT_EQ(RegisterClassExA(&again), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// A window's pixels are kept for twice the screen's size at most, whatever its size and
// place (the dialog_template fuzz target made windows whose surfaces cost gigabytes).
TEST(Windows, PixelsAreKeptForTwiceTheScreenAtMost) {
  FreshMachine machine;
  HWND top = uitest::MakeTopLevel("top", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  const int screenX = GetSystemMetrics(SM_CXSCREEN), screenY = GetSystemMetrics(SM_CYSCREEN);
  // Reads the width and height of the pixel surface behind a device context.
  const auto kept = [](HDC dc) {
    const std::shared_ptr<winplat::PixelSurface> pixels = winplat::SurfacePixels(dc);
    return SIZE{pixels->Width(), pixels->Height()};
  };
  struct Case {
    const char* what;
    HWND window;
    SIZE expected;
  };
  // The small child keeps its own 30 by 20 even at 5000,4000, far outside its parent. A 30000 by
  // 20000 window, child or top-level, is capped at twice the screen on each axis, e.g. 1600 by
  // 1200 on an 800 by 600 screen.
  const Case cases[] = {
      {"a small child, out of its parent's sight",
       CreateWindowExA(0, "Static", "small", WS_CHILD | WS_VISIBLE, 5000, 4000, 30, 20, top, nullptr, nullptr, nullptr),
       {30, 20}},
      {"a large child",
       CreateWindowExA(0, "Static", "child", WS_CHILD | WS_VISIBLE, -20000, -15000, 30000, 20000, top, nullptr, nullptr,
                       nullptr),
       {2 * screenX, 2 * screenY}},
      {"a large window far off the screen",
       CreateWindowExA(0, "Static", "far", WS_POPUP | WS_VISIBLE, -20000, -15000, 30000, 20000, nullptr, nullptr,
                       nullptr, nullptr),
       {2 * screenX, 2 * screenY}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(c.window, nullptr);
    // Both the client DC and the window DC, which includes the frame, must keep to the same cap.
    for (const bool frame : {false, true}) {
      HDC dc = frame ? GetWindowDC(c.window) : GetDC(c.window);
      EXPECT_EQ(kept(dc).cx, c.expected.cx);
      EXPECT_EQ(kept(dc).cy, c.expected.cy);
      ReleaseDC(c.window, dc);
    }
  }
}

TEST(Windows, CreationSendsItsMessagesInOrder) {
  FreshMachine machine;
  // The log is cleared after registering, so it holds only the top-level window's creation
  // messages.
  uitest::RegisterRecorder();
  uitest::Log().clear();
  HWND top = uitest::MakeTopLevel("top");
  ASSERT_NE(top, nullptr);
  // WM_GETMINMAXINFO comes before the window has its text.
  std::vector<std::string> expected = {":WM_GETMINMAXINFO", "top:WM_NCCREATE", "top:WM_NCCALCSIZE", "top:WM_CREATE",
                                       "top:WM_SIZE",       "top:WM_MOVE",     "top:WM_SHOWWINDOW"};
  // Only the first seven entries are compared, so anything logged after WM_SHOWWINDOW is not
  // checked.
  std::vector<std::string> got(uitest::Log().begin(), uitest::Log().begin() + static_cast<long>(expected.size()));
  EXPECT_EQ(got, expected);
  uitest::Log().clear();
  Child(top, "child");
  // The child's expected list has no WM_GETMINMAXINFO, so a child must not receive one.
  EXPECT_EQ(uitest::Only(uitest::Log(), {"WM_GETMINMAXINFO", "WM_NCCREATE", "WM_CREATE", "WM_SIZE", "WM_MOVE"}),
            (std::vector<std::string>{"child:WM_NCCREATE", "child:WM_CREATE", "child:WM_SIZE", "child:WM_MOVE"}));
}

TEST(Windows, HandlesCountUpAndAreNeverUsedAgain) {
  FreshMachine machine;
  HWND first = uitest::MakeTopLevel("a");
  HWND second = uitest::MakeTopLevel("b");
  // Handles are checked as exact values. The three handles step by two, and the handle that comes
  // after a destroyed one is not 0x10010 again.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(first), 0x10010u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(second), 0x10012u);
  ASSERT_TRUE(DestroyWindow(first));
  HWND third = uitest::MakeTopLevel("c");
  EXPECT_EQ(reinterpret_cast<uintptr_t>(third), 0x10014u);
  // Once destroyed, a handle is refused everywhere: SendMessageA answers 0 with
  // ERROR_INVALID_WINDOW_HANDLE, and IsWindow, DestroyWindow and PostMessageA all fail.
  SetLastError(0);
  EXPECT_EQ(SendMessageA(first, WM_GETTEXTLENGTH, 0, 0), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_FALSE(IsWindow(first));
  EXPECT_FALSE(DestroyWindow(first));
  EXPECT_FALSE(PostMessageA(first, WM_USER, 0, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST(Windows, DestroyingGoesOwnedFirstThenParentsDownThenChildrenUp) {
  FreshMachine machine;
  HWND top = uitest::MakeTopLevel("top");
  HWND a = Child(top, "a");
  Child(a, "a1");
  Child(top, "b");
  // The popup is given the child a as its parent, yet its owner is the top-level window top, and
  // GetParent answers with that owner.
  HWND popup = CreateWindowExA(0, "Recorder", "popup", WS_POPUP, 0, 0, 10, 10, a, nullptr, nullptr, nullptr);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(GetWindow(popup, GW_OWNER), top) << "a popup given a child is owned by its top-level window";
  EXPECT_EQ(GetParent(popup), top);
  uitest::Log().clear();
  ASSERT_TRUE(DestroyWindow(top));
  // The owned popup is destroyed completely first. Then WM_DESTROY goes from parents down (top, a,
  // a1, b) and WM_NCDESTROY from children up (a1, a, b, top).
  EXPECT_EQ(uitest::Only(uitest::Log(), {"WM_DESTROY", "WM_NCDESTROY"}),
            (std::vector<std::string>{"popup:WM_DESTROY", "popup:WM_NCDESTROY", "top:WM_DESTROY", "a:WM_DESTROY",
                                      "a1:WM_DESTROY", "b:WM_DESTROY", "a1:WM_NCDESTROY", "a:WM_NCDESTROY",
                                      "b:WM_NCDESTROY", "top:WM_NCDESTROY"}));
  EXPECT_FALSE(IsWindow(a));
}

TEST(Windows, VisibilityFollowsAncestorsAndEnumerationReachesEveryDescendant) {
  FreshMachine machine;
  HWND top = uitest::MakeTopLevel("top");
  // A style of 0 gives no WS_VISIBLE, and this also hides inner, even though inner has WS_VISIBLE.
  HWND hidden = Child(top, "hidden", 0);
  HWND inner = Child(hidden, "inner");
  HWND shown = Child(top, "shown");
  HWND deep = Child(shown, "deep");
  struct Case {
    HWND window;
    bool visible;
  } cases[] = {{top, true}, {hidden, false}, {inner, false}, {shown, true}, {deep, true}};
  for (const Case& c : cases) EXPECT_EQ(IsWindowVisible(c.window) != FALSE, c.visible);
  ShowWindow(top, SW_HIDE);
  EXPECT_FALSE(IsWindowVisible(deep));
  std::vector<HWND> walked;
  // The walk is depth first in creation order. It includes the descendants of hidden windows but
  // not top itself.
  EnumChildWindows(
      top,
      [](HWND w, LPARAM l) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(l)->push_back(w);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&walked));
  EXPECT_EQ(walked, (std::vector<HWND>{hidden, inner, shown, deep}));
}

TEST(Windows, EmptyTextsAndTopLevelParentsClearTheLastError) {
  FreshMachine machine;
  HWND top = uitest::MakeTopLevel("");
  HWND edit = CreateWindowExA(0, "Edit", "", WS_CHILD, 0, 0, 50, 20, top, nullptr, nullptr, nullptr);
  // 1234 is only a seed. Reading 0 back shows that an empty text clears the last error, so a
  // caller can tell an empty text from a failure.
  SetLastError(1234);
  EXPECT_EQ(SendMessageA(edit, WM_GETTEXTLENGTH, 0, 0), 0);
  EXPECT_EQ(GetLastError(), 0u);
  SetLastError(1234);
  EXPECT_EQ(GetParent(top), nullptr);
  EXPECT_EQ(GetLastError(), 0u);
  EXPECT_EQ(GetParent(edit), top);
}

TEST(Windows, WindowDataTakesPointersOnlyInPointerSlots) {
  FreshMachine machine;
  HWND top = uitest::MakeTopLevel("top");
  HWND child = Child(top, "c", WS_VISIBLE, 7);
  int data = 0;
  // The previous value, 0 for a new window, is returned.
  EXPECT_EQ(SetWindowLongPtrA(child, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&data)), 0);
  EXPECT_EQ(GetWindowLongPtrA(child, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(&data));
  EXPECT_EQ(GetWindowLongA(child, GWL_ID), 7);
  EXPECT_EQ(GetDlgCtrlID(child), 7);
  EXPECT_EQ(GetDlgItem(top, 7), child);
  EXPECT_NE(GetWindowLongA(child, GWL_STYLE) & WS_CHILD, 0);
  SetLastError(0);
  // The 32-bit GetWindowLongA refuses the pointer slot GWLP_USERDATA with ERROR_INVALID_PARAMETER,
  // while the Ptr form accepts it.
  EXPECT_EQ(GetWindowLongA(child, GWLP_USERDATA), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // An index of 64 is answered with 0 and ERROR_INVALID_INDEX.
  EXPECT_EQ(GetWindowLongPtrA(child, 64), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
  auto proc = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(child, GWLP_WNDPROC));
  ASSERT_NE(proc, nullptr);
  // Replacing the procedure returns the one it replaces.
  EXPECT_EQ(SetWindowLongPtrA(child, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(DefWindowProcA)),
            reinterpret_cast<LONG_PTR>(proc));
}

TEST(Windows, PropertiesAreKeptByNameWithoutRegardToCase) {
  FreshMachine machine;
  HWND top = uitest::MakeTopLevel("top");
  int a = 0, b = 0;
  EXPECT_TRUE(SetPropA(top, "QUARVEL_SUBWND_0", &a));
  // Property names match without regard to case. Setting a name again replaces the value, and
  // RemovePropA returns the last value set.
  EXPECT_EQ(GetPropA(top, "quarvel_subwnd_0"), &a);
  EXPECT_TRUE(SetPropA(top, "QUARVEL_SUBWND_0", &b));
  EXPECT_EQ(GetPropA(top, "QUARVEL_SUBWND_0"), &b);
  EXPECT_EQ(RemovePropA(top, "QUARVEL_SUBWND_0"), &b);
  EXPECT_EQ(GetPropA(top, "QUARVEL_SUBWND_0"), nullptr);
  // A fault is injected into SetPropA. The failed call must report ERROR_NOT_ENOUGH_MEMORY and
  // leave no property behind.
  winplat::Faults().Add("SetPropA", ERROR_NOT_ENOUGH_MEMORY, 1);
  EXPECT_FALSE(SetPropA(top, "X", &a));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  EXPECT_EQ(GetPropA(top, "X"), nullptr);
}

TEST(Windows, FindWindowExLooksByClassAndText) {
  FreshMachine machine;
  HWND top = uitest::MakeTopLevel("top");
  HWND ok = CreateWindowExA(0, "BUTTON", "OK", WS_CHILD, 0, 0, 10, 10, top, nullptr, nullptr, nullptr);
  HWND cancel = CreateWindowExA(0, "Button", "Cancel", WS_CHILD, 0, 0, 10, 10, top, nullptr, nullptr, nullptr);
  // "BUTTON" was created and "Button" finds it, so the class match ignores case. Passing ok as the
  // child to start after moves the search on to cancel.
  EXPECT_EQ(FindWindowExA(top, nullptr, "Button", "OK"), ok);
  EXPECT_EQ(FindWindowExA(top, nullptr, "Button", "Cancel"), cancel);
  EXPECT_EQ(FindWindowExA(top, ok, "Button", nullptr), cancel);
  EXPECT_EQ(FindWindowExA(top, nullptr, "Static", nullptr), nullptr);
  // Siblings follow creation order: ok first, then cancel, then nothing.
  EXPECT_EQ(GetWindow(top, GW_CHILD), ok);
  EXPECT_EQ(GetWindow(ok, GW_HWNDNEXT), cancel);
  EXPECT_EQ(GetWindow(cancel, GW_HWNDNEXT), nullptr);
}

}  // namespace

}  // namespace window_test
