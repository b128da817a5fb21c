// Structured exceptions raised explicitly: the thread's translator or the process's end.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <thread>

#include "win/win.h"
#include "winplat/testing.h"

namespace seh_test {

namespace {

// Fields copied out of the exception record by Recorder, so the catch block can check them after
// the translator has thrown.
struct Raised {
  unsigned code;
  DWORD flags;
  DWORD arguments;
  ULONG_PTR first;
};

// Installed as the thread's structured-exception translator, it turns the record into a C++ throw
// of Raised; it reads only the first argument, and the test raises with two.
void Recorder(unsigned code, EXCEPTION_POINTERS* info) {
  throw Raised{code, info->ExceptionRecord->ExceptionFlags, info->ExceptionRecord->NumberParameters,
               info->ExceptionRecord->ExceptionInformation[0]};
}

TEST(StructuredExceptionBridge, TheThreadsTranslatorReceivesTheRecord) {
  // Keeps the thread's earlier translator so the end of the test can put it back.
  _se_translator_function previous = _set_se_translator(Recorder);
  const ULONG_PTR arguments[] = {42, 7};
  try {
    // The exception is noncontinuable and carries two arguments, so control must leave through the
    // translator's throw; reaching the next line is a failure.
    RaiseException(0xE0000001, EXCEPTION_NONCONTINUABLE, 2, arguments);
    ADD_FAILURE() << "RaiseException returned";
  } catch (const Raised& r) {
    EXPECT_EQ(r.code, 0xE0000001u);
    EXPECT_EQ(r.flags, static_cast<DWORD>(EXCEPTION_NONCONTINUABLE));
    EXPECT_EQ(r.arguments, 2u);
    EXPECT_EQ(r.first, 42u);
  }
  // Per thread: another thread starts without one.
  _se_translator_function seenThere = Recorder;
  // Setting null on a new thread returns that thread's own translator, which must be null even
  // though this thread has Recorder installed.
  std::thread([&] { seenThere = _set_se_translator(nullptr); }).join();
  EXPECT_EQ(seenThere, nullptr);
  // Restoring returns the translator this thread still had, which shows the other thread's reset
  // left it alone.
  EXPECT_EQ(_set_se_translator(previous), &Recorder);
}

// Without a translator the process ends with the low 8 bits of the code.
TEST(StructuredExceptionBridge, WithoutTranslatorTheProcessEnds) {
  winplat::testing::DyingMachine machine;
  _se_translator_function previous = _set_se_translator(nullptr);
  // The exit code is the code's low byte: 0xC0000005 gives 0x05, so 5, and 0xC0000094 below gives
  // 0x94.
  EXPECT_EXIT(RaiseException(EXCEPTION_ACCESS_VIOLATION, 0, 0, nullptr), ::testing::ExitedWithCode(5),
              ::testing::HasSubstr("unhandled exception 0xC0000005"));
  EXPECT_EXIT(RaiseException(EXCEPTION_INT_DIVIDE_BY_ZERO, 0, 0, nullptr), ::testing::ExitedWithCode(0x94),
              ::testing::HasSubstr("unhandled exception 0xC0000094"));
  _set_se_translator(previous);
}

}  // namespace

}  // namespace seh_test
