// Exceptions thrown by window and dialog procedures reach the caller of the call that
// sent the message; the window system keeps no half-made or half-destroyed window and
// holds no lock afterwards.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <stdexcept>
#include <string>
#include <vector>

#include "ui_test_support.h"
#include "win/win.h"
#include "winplat/testing.h"
#include "winplat/ui.h"

namespace thrown_test {

namespace {

using winplat::testing::FreshMachine;

// A distinct type, so EXPECT_THROW only accepts exceptions thrown by these procedures.
struct Thrown : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The "Thrower" class throws once at the message set here and logs what it gets.
UINT g_throwAt = 0;
// Throws left; each throw uses one. ThrowAt(0) aims at message 0, which the tests never send, so
// it turns throwing off.
int g_throws = 0;
std::vector<std::string> g_log;

// The message is logged before any throw, so a message that threw still shows in g_log.
LRESULT CALLBACK ThrowerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  g_log.push_back(uitest::MessageName(message));
  if (message == g_throwAt && g_throws > 0) {
    --g_throws;
    throw Thrown(uitest::MessageName(message));
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// Called before each case because ExpectSound unregisters the class. On failure, ASSERT_NE returns
// only from this function.
void RegisterThrower() {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = ThrowerProc;
  wc.lpszClassName = "Thrower";
  ASSERT_NE(RegisterClassExA(&wc), 0);
}

// Clearing the log here makes Logged report only what follows.
void ThrowAt(UINT message, int times = 1) {
  g_throwAt = message;
  g_throws = times;
  g_log.clear();
}

bool Logged(const std::string& name) {
  for (const std::string& line : g_log)
    if (line == name) return true;
  return false;
}

// Sound afterwards: no window of the class is left (the class can go), and another
// thread gets through the window manager's lock.
void ExpectSound(const std::string& what) {
  // Unregistering fails while any window of the class exists, so success proves every made window
  // is gone.
  EXPECT_TRUE(UnregisterClassA("Thrower", nullptr)) << what << ": a window of the class is left";
  // GetForegroundWindow runs on another thread; if a lock were still held, it would not finish
  // within the ten seconds.
  auto other = std::async(std::launch::async, [] { return GetForegroundWindow(); });
  EXPECT_EQ(other.wait_for(std::chrono::seconds(10)), std::future_status::ready) << what << ": a lock is held";
}

HWND Thrower(HWND parent, DWORD style = WS_VISIBLE) {
  return CreateWindowExA(0, "Thrower", "t", (parent ? WS_CHILD : WS_POPUP) | style, 0, 0, 50, 20, parent, nullptr,
                         nullptr, nullptr);
}

// WM_DESTROY is expected only once WM_NCCREATE has returned. WM_NCDESTROY is expected in every
// case. WM_GETMINMAXINFO comes before WM_NCCREATE for a top-level window.
TEST(Thrown, CreationThatThrowsLeavesNoWindow) {
  FreshMachine machine;
  HWND parent = uitest::MakeTopLevel("parent");
  struct Case {
    UINT at;
    bool child;
    bool destroyed;  // WM_DESTROY follows (WM_NCCREATE had succeeded)
  } cases[] = {
      {WM_GETMINMAXINFO, false, false}, {WM_NCCREATE, false, false}, {WM_NCCREATE, true, false},
      {WM_CREATE, false, true},         {WM_CREATE, true, true},     {WM_SIZE, true, true},
      {WM_SHOWWINDOW, false, true},
  };
  for (const Case& c : cases) {
    const std::string what = uitest::MessageName(c.at) + (c.child ? " of a child" : "");
    RegisterThrower();
    ThrowAt(c.at);
    EXPECT_THROW(Thrower(c.child ? parent : nullptr), Thrown) << what;
    EXPECT_EQ(Logged("WM_DESTROY"), c.destroyed) << what;
    EXPECT_TRUE(Logged("WM_NCDESTROY")) << what;
    // A child that threw must not stay linked under the parent.
    EXPECT_EQ(GetWindow(parent, GW_CHILD), nullptr) << what;
    ExpectSound(what);
  }
  // The window system goes on: the next window is made and works.
  RegisterThrower();
  ThrowAt(0);
  HWND window = Thrower(parent);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(GetParent(window), parent);
}

// Destroying the top window also destroys its child, its grandchild and the owned popup. With
// three throws, several of these windows throw, and every window must still be gone afterwards.
TEST(Thrown, DestructionGoesOnWhenAProcedureThrows) {
  FreshMachine machine;
  struct Case {
    UINT at;
    int throws;
  } cases[] = {{WM_DESTROY, 1}, {WM_NCDESTROY, 1}, {WM_DESTROY, 3}, {WM_NCDESTROY, 3}};
  for (const Case& c : cases) {
    const std::string what = uitest::MessageName(c.at) + " x" + std::to_string(c.throws);
    RegisterThrower();
    ThrowAt(0);
    HWND top = Thrower(nullptr);
    HWND child = Thrower(top);
    HWND grandchild = Thrower(child);
    HWND owned = CreateWindowExA(0, "Thrower", "o", WS_POPUP, 0, 0, 5, 5, top, nullptr, nullptr, nullptr);
    ASSERT_TRUE(top && child && grandchild && owned);
    ThrowAt(c.at, c.throws);
    EXPECT_THROW(DestroyWindow(top), Thrown) << what;
    for (HWND w : {top, child, grandchild, owned}) EXPECT_FALSE(IsWindow(w)) << what;
    ExpectSound(what);
  }
}

TEST(Thrown, SentAndDispatchedMessagesPassTheExceptionOn) {
  FreshMachine machine;
  RegisterThrower();
  ThrowAt(0);
  HWND window = Thrower(nullptr);
  ASSERT_NE(window, nullptr);

  ThrowAt(WM_USER);
  // A sent message and a dispatched one both pass the exception to their caller.
  EXPECT_THROW(SendMessageA(window, WM_USER, 0, 0), Thrown);
  ThrowAt(WM_USER);
  PostMessageA(window, WM_USER, 0, 0);
  MSG message{};
  ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_THROW(DispatchMessageA(&message), Thrown);
  ThrowAt(WM_USER);
  PostMessageA(window, WM_USER, 0, 0);
  PostMessageA(window, WM_USER + 1, 0, 0);
  // The first pump stops at the throwing WM_USER. The second pump still delivers WM_USER + 1,
  // which is logged as "0x0401" because it has no name.
  EXPECT_THROW(winplat::Ui().PumpUntilIdle(), Thrown);
  winplat::Ui().PumpUntilIdle();
  EXPECT_TRUE(Logged("0x0401")) << "the message after the one that threw still comes";

  // A paint that throws is not asked for again and again.
  ThrowAt(WM_PAINT, 100);
  InvalidateRect(window, nullptr, TRUE);
  EXPECT_THROW(winplat::Ui().PumpUntilIdle(), Thrown);
  EXPECT_NO_THROW(winplat::Ui().PumpUntilIdle());
  // Only one of the 100 throws is used, so the paint that threw is not requested again.
  EXPECT_EQ(g_throws, 99);

  ThrowAt(0);
  // The window's text is "t", which has length 1.
  EXPECT_EQ(SendMessageA(window, WM_GETTEXTLENGTH, 0, 0), 1);
  DestroyWindow(window);
  ExpectSound("sent and dispatched");
}

// Each case checks that every dialog seen at WM_SETFONT or WM_INITDIALOG is destroyed and that the
// owner is enabled again, including after a modal run.
TEST(Thrown, DialogsThatThrowWhileMadeAreGone) {
  FreshMachine machine;
  HWND owner = uitest::MakeTopLevel("owner");
  struct Case {
    const char* what;
    UINT dialogAt;   // the dialog procedure throws at this message
    UINT controlAt;  // the "Thrower" control throws at this one
    bool modal;
  } cases[] = {
      {"WM_INITDIALOG", WM_INITDIALOG, 0, false},
      {"WM_SETFONT of the dialog", WM_SETFONT, 0, false},
      {"a control's WM_CREATE", 0, WM_CREATE, false},
      {"WM_INITDIALOG of a modal run", WM_INITDIALOG, 0, true},
  };
  for (const Case& c : cases) {
    RegisterThrower();
    ThrowAt(c.controlAt);
    std::vector<HWND> made;
    uitest::SetDialogFunction([&](HWND dialog, UINT message, WPARAM, LPARAM) -> INT_PTR {
      if (message == WM_SETFONT || message == WM_INITDIALOG) made.push_back(dialog);
      if (message == c.dialogAt) throw Thrown(c.what);
      return FALSE;
    });
    uitest::Template t(WS_POPUP | WS_VISIBLE | DS_SETFONT, 100, 60, "made");
    // Item 11 uses the Thrower class, so the case with controlAt WM_CREATE throws while that
    // control is made.
    t.Item("Edit", "", WS_VISIBLE | WS_TABSTOP, 5, 5, 50, 12, 10).Item("Thrower", "", WS_VISIBLE, 5, 20, 50, 12, 11);
    if (c.modal)
      EXPECT_THROW(DialogBoxIndirectParamA(nullptr, t.Get(), owner, uitest::TestDialogProc, 0), Thrown) << c.what;
    else
      EXPECT_THROW(CreateDialogIndirectParamA(nullptr, t.Get(), owner, uitest::TestDialogProc, 0), Thrown) << c.what;
    for (HWND dialog : made) EXPECT_FALSE(IsWindow(dialog)) << c.what;
    EXPECT_TRUE(IsWindowEnabled(owner)) << c.what;
    // Cleared so the function, which refers to this iteration's made and c, is not called after
    // they go.
    uitest::SetDialogFunction(nullptr);
    ExpectSound(c.what);
  }
}

}  // namespace

}  // namespace thrown_test
