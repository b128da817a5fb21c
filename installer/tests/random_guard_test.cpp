/*
 * Tests NoCrtRandomGuard and MappedView on a fresh machine. NoCrtRandom gives bytes only while at
 * least one guard lives, and nested guards keep it until the last one goes. A guard whose provider
 * fails throws NoCrtRandomException and leaves the source uninitialized, and a later guard may try
 * again. MappedView's Unmap keeps the last error that was set before it, and keeps its pointer
 * when unmapping fails.
 */
#include <gtest/gtest.h>

#include <string>

#include "VoRarEzu/crypto/nocrt_random.h"
#include "installer/mapped_view.h"
#include "installer/random_guard.h"
#include "win/win.h"
#include "winplat/testing.h"

namespace random_guard_test {

namespace {

using winplat::testing::FreshMachine;

// The first error GenRandom logs for four bytes; "" when it gave them.
std::string DrawError() {
  // The log collects GenRandom's messages; only the first error is read.
  CodecLog log;
  unsigned char bytes[4];
  if (NoCrtRandom::GenRandom(bytes, sizeof bytes, log)) return "";
  return log.Messages(CodecLog::kError).At(0).c_str();
}

TEST(NoCrtRandomGuard, HoldsTheSourceWhileAnyGuardLives) {
  FreshMachine machine;
  ASSERT_EQ(DrawError(), "NoCrtRandom::GenRandom() - not initialized");
  {
    NoCrtRandomGuard outer;
    {
      NoCrtRandomGuard inner;
      EXPECT_EQ(DrawError(), "");
    }
    EXPECT_EQ(DrawError(), "");  // two Init and one Release keep it
  }
  EXPECT_EQ(DrawError(), "NoCrtRandom::GenRandom() - not initialized");
}

TEST(NoCrtRandomGuard, AFailedProviderEndsTheRun) {
  FreshMachine machine;
  // Only the first CryptAcquireContextA call is denied, so the guard's constructor throws and the
  // retry below succeeds.
  winplat::Faults().Add("CryptAcquireContextA", ERROR_ACCESS_DENIED, 1);
  try {
    NoCrtRandomGuard guard;
    ADD_FAILURE() << "no exception";
  } catch (const std::exception& e) {
    EXPECT_NE(dynamic_cast<const NoCrtRandomException*>(&e), nullptr);
    EXPECT_STREQ(e.what(),
                 "NoCrtRandom::Init() failed with the following error info:\n"
                 "[Error] NoCrtRandom::Init() - CryptAcquireContext() failed");
  }
  EXPECT_EQ(DrawError(), "NoCrtRandom::GenRandom() - not initialized");
  NoCrtRandomGuard retried;  // the failure is not kept
  EXPECT_EQ(DrawError(), "");
}

TEST(MappedView, UnmapKeepsTheLastError) {
  FreshMachine machine;
  HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4, nullptr);
  ASSERT_NE(mapping, nullptr);
  // A size of 0 maps the whole four-byte section.
  MappedView view(MapViewOfFile(mapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, 0));
  ASSERT_NE(view.Get(), nullptr);
  SetLastError(ERROR_ACCESS_DENIED);
  view.Unmap();
  EXPECT_EQ(view.Get(), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  int notAView = 0;
  MappedView bogus(&notAView);
  SetLastError(ERROR_FILE_NOT_FOUND);
  bogus.Unmap();  // UnmapViewOfFile fails: the view stays, the error too
  EXPECT_EQ(bogus.Get(), &notAView);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  CloseHandle(mapping);
}

}  // namespace

}  // namespace random_guard_test
