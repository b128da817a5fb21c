/*
 * Checks the critical section and interlocked calls across real threads. The cases cover recursive
 * entry by the owner, ownership that a leave from another thread does not release, mutual
 * exclusion under contention, and 32-bit atomic counting with wraparound. OtherThreadCanEnter
 * probes ownership from a second thread and returns the section as it found it, so the probes can
 * sit between the owner's own enter and leave calls.
 */
#include <gtest/gtest.h>

#include <climits>
#include <thread>
#include <vector>

#include "win/win.h"

namespace sync_test {

namespace {

// Whether another thread can take the section right now (it gives it back at once).
bool OtherThreadCanEnter(CRITICAL_SECTION& section) {
  bool entered = false;
  std::thread other([&] {
    // The probe must use TryEnter, not Enter: while this thread owns the section, Enter on the
    // other thread would block and join would never return.
    entered = TryEnterCriticalSection(&section) != FALSE;
    if (entered) LeaveCriticalSection(&section);
  });
  other.join();
  return entered;
}

TEST(CriticalSection, OwnerEntersAgainOthersWait) {
  CRITICAL_SECTION section;
  InitializeCriticalSection(&section);
  EnterCriticalSection(&section);
  // A second entry by the owner succeeds and raises the recursion count to two, so two leaves are
  // needed before another thread can enter.
  EXPECT_TRUE(TryEnterCriticalSection(&section));
  EXPECT_FALSE(OtherThreadCanEnter(section));
  LeaveCriticalSection(&section);
  EXPECT_FALSE(OtherThreadCanEnter(section));
  LeaveCriticalSection(&section);
  EXPECT_TRUE(OtherThreadCanEnter(section));
  DeleteCriticalSection(&section);
}

TEST(CriticalSection, LeaveByAnotherThreadDoesNotReleaseIt) {
  CRITICAL_SECTION section;
  InitializeCriticalSection(&section);
  EnterCriticalSection(&section);
  // The test requires that a leave from a thread that does not own the section keeps ownership
  // with this thread; the next probe confirms it.
  std::thread([&] { LeaveCriticalSection(&section); }).join();
  EXPECT_FALSE(OtherThreadCanEnter(section));
  LeaveCriticalSection(&section);
  EXPECT_TRUE(OtherThreadCanEnter(section));
  DeleteCriticalSection(&section);
}

TEST(CriticalSection, EnterWaitsForTheOwner) {
  CRITICAL_SECTION section;
  InitializeCriticalSection(&section);
  long counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        EnterCriticalSection(&section);
        ++counter;
        LeaveCriticalSection(&section);
      }
    });
  for (auto& t : threads) t.join();
  // 4 threads × 20000 increments gives 80000; any update lost outside the section would make the
  // total smaller.
  EXPECT_EQ(counter, 80000);
  DeleteCriticalSection(&section);
}

TEST(Interlocked, AtomicOn32Bits) {
  LONG volatile value = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        InterlockedIncrement(&value);
        InterlockedIncrement(&value);
        InterlockedDecrement(&value);
      }
    });
  for (auto& t : threads) t.join();
  // Each iteration nets +1 (two increments, one decrement), so 4 × 20000 gives 80000.
  EXPECT_EQ(value, 80000);
  EXPECT_EQ(InterlockedDecrement(&value), 79999);
  EXPECT_EQ(InterlockedIncrement(&value), 80000);
  // Wraps as a 32-bit value.
  value = INT32_MAX;
  EXPECT_EQ(InterlockedIncrement(&value), INT32_MIN);
  EXPECT_EQ(InterlockedDecrement(&value), INT32_MAX);
}

}  // namespace

}  // namespace sync_test
