// Console control handlers: Ctrl+C taken by a handler, passed on, ignored; a closed
// console ends the program whatever the handlers answer.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "testing/child_case.h"
#include "win/win.h"
#include "winplat/testing.h"

namespace console_ctrl_test {

namespace {

std::atomic<int> g_taken{0};
std::atomic<DWORD> g_event{99};

BOOL WINAPI TakeIt(DWORD event) {
  g_event = event;
  ++g_taken;
  return TRUE;
}

BOOL WINAPI PassItOn(DWORD) { return FALSE; }

void Say(const std::string& text) { std::ofstream(std::string(std::getenv("WINPLAT_ROOT")) + "/said." + text) << text; }

// Signals itself and waits until the handler saw the signal (or the process ended).
void SignalAndWait(int signal, int taken) {
  ASSERT_EQ(kill(getpid(), signal), 0);
  for (int i = 0; i < 2000 && g_taken < taken; ++i) usleep(1000);
}

}  // namespace

// Ctrl+C twice taken by a handler, then, with the handler gone and one that passes it
// on, the end; the role says which signal ends it.
CHILD_TEST(ConsoleCtrlChild, Handlers) {
  ASSERT_TRUE(SetConsoleCtrlHandler(TakeIt, TRUE));
  SignalAndWait(SIGINT, 1);
  SignalAndWait(SIGINT, 2);
  ASSERT_EQ(g_taken, 2);
  EXPECT_EQ(g_event, static_cast<DWORD>(CTRL_C_EVENT));
  ASSERT_TRUE(SetConsoleCtrlHandler(nullptr, TRUE));  // Ctrl+C ignored
  ASSERT_EQ(kill(getpid(), SIGINT), 0);
  usleep(200000);
  ASSERT_TRUE(SetConsoleCtrlHandler(nullptr, FALSE));
  EXPECT_EQ(g_taken, 2);
  ASSERT_TRUE(SetConsoleCtrlHandler(TakeIt, FALSE));
  SetLastError(0);
  EXPECT_FALSE(SetConsoleCtrlHandler(TakeIt, FALSE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  ASSERT_TRUE(SetConsoleCtrlHandler(PassItOn, TRUE));
  if (qtest::ChildRole() == "close") {
    ASSERT_TRUE(SetConsoleCtrlHandler(TakeIt, TRUE));
  }
  Say("ready");
  kill(getpid(), qtest::ChildRole() == "close" ? SIGHUP : SIGINT);
  for (;;) pause();
}

TEST(ConsoleCtrl, HandlersTakeCtrlCAndAClosedConsoleEndsTheProgram) {
  winplat::testing::FreshMachine machine;
  for (const char* role : {"interrupt", "close"}) {
    SCOPED_TRACE(role);
    EXPECT_EQ(qtest::RunChild("ConsoleCtrlChild.Handlers", role), 0x3A);
    std::ifstream said(machine.Root() + "/said.ready");
    EXPECT_TRUE(said.good());
    std::remove((machine.Root() + "/said.ready").c_str());
  }
}

}  // namespace console_ctrl_test
