// Handlers stacked on windows: names in order, the limit of ten, release newest first
// at WM_NCDESTROY, swallowed messages, and the failures of each step.
#include "ui/subclass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "winplat/faults.h"
#include "winplat/testing.h"

namespace subclass_test {

namespace {

using winplat::testing::FreshMachine;

// Shared by the handlers, the host procedure and the tests; each test clears it before the
// sequence it checks.
std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}

// A private message that every Recorder and the host log, so its path down the chain shows the
// order of the handlers.
constexpr UINT kProbe = WM_USER + 7;

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kProbe) Log().push_back("host");
  if (message == WM_NCDESTROY) Log().push_back("host NCDESTROY");
  return DefWindowProcA(window, message, wParam, lParam);
}

// Logs its name on the probe and on destruction, so the log shows both the order messages pass
// through handlers and the order handlers are released. With swallow it answers the probe with 5
// and does not pass it on; with throwOnAttach its OnAttach throws instead of sending the probe.
class Recorder : public SubclassHandler, public RefCountedBase {
 public:
  explicit Recorder(std::string name, bool swallow = false, bool throwOnAttach = false)
      : m_name(std::move(name)), m_swallow(swallow), m_throw(throwOnAttach) {}
  ~Recorder() override { Log().push_back("~" + m_name); }

  void OnAttach(HWND window) override {
    if (m_throw) throw std::runtime_error("attach failed");
    // wParam 1 marks this probe as coming from attachment, which WndProc logs as "name attach".
    SendMessageA(window, kProbe, 1, 0);
  }
  LRESULT WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_NCDESTROY) Log().push_back(m_name + " saw NCDESTROY");
    if (message == kProbe) Log().push_back(m_name + (wParam ? " attach" : ""));
    // Returning here instead of calling CallPrevious keeps the probe from older handlers and from
    // the host.
    if (message == kProbe && m_swallow) return 5;
    return CallPrevious(window, message, wParam, lParam);
  }

 private:
  std::string m_name;
  bool m_swallow;
  bool m_throw;
};

class Subclassing : public ::testing::Test {
 protected:
  void SetUp() override {
    // Cleared first so entries from an earlier test never reach this test's checks.
    Log().clear();
    WNDCLASSEXA cls{};
    cls.cbSize = sizeof cls;
    cls.lpfnWndProc = HostProc;
    cls.lpszClassName = "Host";
    ASSERT_NE(RegisterClassExA(&cls), 0);
  }
  // Windows still there at the end are destroyed, which releases their handlers.
  void TearDown() override {
    for (HWND window : m_windows)
      if (IsWindow(window)) DestroyWindow(window);
  }
  HWND NewWindow() {
    m_windows.push_back(
        CreateWindowExA(0, "Host", "", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr));
    return m_windows.back();
  }
  // Attaches a new recorder the caller keeps no reference to.
  bool Attach(HWND window, const std::string& name, bool swallow = false) {
    return SubclassWindow(window, RefPtr<SubclassHandler>(new Recorder(name, swallow)));
  }
  // The window property that holds the handler in slot n; slots are taken from 0 upward in attach
  // order, as the first test shows.
  static std::string Name(int n) { return "QUARVEL_SUBWND_" + std::to_string(n); }

  FreshMachine m_machine;
  std::vector<HWND> m_windows;
};

TEST_F(Subclassing, TenHandlersAWindowInOrderTheEleventhFails) {
  HWND first = NewWindow(), second = NewWindow();
  for (int n = 0; n < 10; ++n) {
    ASSERT_TRUE(Attach(first, "h" + std::to_string(n))) << n;
    // After n + 1 attachments, property n is set and n + 1 is not, so each handler takes the next
    // free slot.
    EXPECT_NE(GetPropA(first, Name(n).c_str()), nullptr) << n;
    EXPECT_EQ(GetPropA(first, Name(n + 1).c_str()), nullptr) << n;
  }
  EXPECT_EQ(Log().back(), "host") << "what OnAttach sends reaches the handler, then the window";
  Log().clear();
  SetLastError(0);
  // The eleventh is refused with ERROR_OUT_OF_STRUCTURES. The log has no "eleventh attach", so
  // OnAttach never ran.
  EXPECT_FALSE(Attach(first, "eleventh"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_OUT_OF_STRUCTURES));
  EXPECT_EQ(Log(), std::vector<std::string>{"~eleventh"}) << "the refused handler is released at once";

  Log().clear();
  SendMessageA(first, kProbe, 0, 0);
  // Ten handlers plus the host: the newest, h9, logs first and the host logs last.
  EXPECT_EQ(Log().size(), 11u);
  EXPECT_EQ(Log().front(), "h9");
  EXPECT_EQ(Log().back(), "host");

  // The limit is per window: a second window still takes ten.
  for (int n = 0; n < 10; ++n) EXPECT_TRUE(Attach(second, "s" + std::to_string(n))) << n;
}

TEST_F(Subclassing, DestroyingReleasesNewestFirstAndTheWindowSeesNcDestroyLast) {
  HWND window = NewWindow();
  for (const char* name : {"A", "B", "C"}) ASSERT_TRUE(Attach(window, name));
  Log().clear();
  DestroyWindow(window);
  // No entry reads "saw NCDESTROY", so the handlers are released, newest first, before
  // WM_NCDESTROY reaches the host procedure, and none of them receives it.
  EXPECT_EQ(Log(), (std::vector<std::string>{"~C", "~B", "~A", "host NCDESTROY"}));
  EXPECT_FALSE(IsWindow(window));
}

TEST_F(Subclassing, AHandlerLivesAsLongAsTheWindowsReferenceOrLonger) {
  HWND window = NewWindow();
  RefPtr<SubclassHandler> kept(new Recorder("kept"));
  ASSERT_TRUE(SubclassWindow(window, kept));
  ASSERT_TRUE(Attach(window, "dropped"));
  SendMessageA(window, kProbe, 0, 0);
  // The window's own reference keeps "dropped" alive while it is attached, even though the test
  // holds none.
  EXPECT_EQ(std::count(Log().begin(), Log().end(), "~dropped"), 0);
  Log().clear();
  DestroyWindow(window);
  EXPECT_EQ(Log(), (std::vector<std::string>{"~dropped", "host NCDESTROY"}));
  Log().clear();
  // "kept" outlives the window because the test still holds it; its destructor runs only when that
  // last reference goes.
  kept.Release();
  EXPECT_EQ(Log(), std::vector<std::string>{"~kept"});
}

TEST_F(Subclassing, ASwallowingHandlerHidesTheMessageFromOlderOnes) {
  HWND window = NewWindow();
  ASSERT_TRUE(Attach(window, "old"));
  ASSERT_TRUE(Attach(window, "swallow", true));
  ASSERT_TRUE(Attach(window, "new"));
  Log().clear();
  EXPECT_EQ(SendMessageA(window, kProbe, 0, 0), 5);
  // Only handlers newer than the swallowing one run; "old" and the host never see the probe, and
  // the swallowing handler's 5 becomes the send's result.
  EXPECT_EQ(Log(), (std::vector<std::string>{"new", "swallow"}));
}

TEST_F(Subclassing, EachFailingStepLeavesTheWindowAsItWas) {
  HWND window = NewWindow();
  ASSERT_TRUE(Attach(window, "first"));
  const LONG_PTR procedure = GetWindowLongPtrA(window, GWLP_WNDPROC);
  // Each case makes one call inside SubclassWindow fail through winplat::Faults with a chosen
  // error. The attachment must then report that error and leave no property, no new procedure and
  // no live handler.
  struct Case {
    const char* name;
    std::function<void()> inject;
    DWORD error;
  } cases[] = {
      {"SetPropA fails", [] { winplat::Faults().Add("SetPropA", ERROR_NOT_ENOUGH_MEMORY, 1); },
       ERROR_NOT_ENOUGH_MEMORY},
      {"SetWindowLongPtrA gives null", [] { winplat::Faults().Add("SetWindowLongPtrA", ERROR_ACCESS_DENIED, 1); },
       ERROR_ACCESS_DENIED},
  };
  for (const Case& c : cases) {
    Log().clear();
    c.inject();
    SetLastError(0);
    EXPECT_FALSE(Attach(window, "refused")) << c.name;
    EXPECT_EQ(GetLastError(), c.error) << c.name;
    // Slot 0 belongs to "first", so a refused attempt would have used Name(1).
    EXPECT_EQ(GetPropA(window, Name(1).c_str()), nullptr) << c.name;
    EXPECT_EQ(GetWindowLongPtrA(window, GWLP_WNDPROC), procedure) << c.name;
    EXPECT_EQ(Log(), std::vector<std::string>{"~refused"}) << c.name;
  }

  Log().clear();
  // The exception from OnAttach comes out of SubclassWindow, yet the thrower is still released and
  // the window left as it was.
  EXPECT_THROW(SubclassWindow(window, RefPtr<SubclassHandler>(new Recorder("thrower", false, true))),
               std::runtime_error);
  EXPECT_EQ(Log(), std::vector<std::string>{"~thrower"});
  EXPECT_EQ(GetPropA(window, Name(1).c_str()), nullptr);
  EXPECT_EQ(GetWindowLongPtrA(window, GWLP_WNDPROC), procedure);
  Log().clear();
  SendMessageA(window, kProbe, 0, 0);
  // The earlier handler still works after all the failed attempts.
  EXPECT_EQ(Log(), (std::vector<std::string>{"first", "host"}));
  // A later handler takes the name the thrower gave back.
  EXPECT_TRUE(Attach(window, "later"));
  EXPECT_NE(GetPropA(window, Name(1).c_str()), nullptr);
}

TEST_F(Subclassing, AThunkWithoutItsPropertyAnswersZero) {
  HWND window = NewWindow();
  ASSERT_TRUE(Attach(window, "gone"));
  // Removing the slot's property leaves the subclass procedure in place but cuts it off from its
  // handler.
  HANDLE holder = RemovePropA(window, Name(0).c_str());
  ASSERT_NE(holder, nullptr);
  Log().clear();
  // The send then returns 0 without reaching the handler or even the host procedure.
  EXPECT_EQ(SendMessageA(window, kProbe, 0, 0), 0);
  EXPECT_TRUE(Log().empty());
  // The property's handle is a heap RefPtr to the handler; once it is removed from the window, the
  // test deletes it to drop that reference.
  delete static_cast<RefPtr<SubclassHandler>*>(holder);
}

}  // namespace

}  // namespace subclass_test
