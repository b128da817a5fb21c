/*
 * Tests the lifetime helpers: intrusive counting through RefPtr, single and array ownership
 * through ScopedOwner and OwningHolder, deferred calls through ScopedCleanup, and locking through
 * CriticalSection and CriticalSectionLock. The destructors of the test classes increment
 * g_destroyed, so each test reads object lifetimes from that counter and must zero it before use.
 * The fixture does this in SetUp, and the plain TESTs that read the counter zero it themselves.
 * The lock test uses short-lived helper threads to check whether the section is free, because the
 * owning thread could always enter it again.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "VoRarEzu/containers/ref_counted.h"
#include "VoRarEzu/containers/scoped_owner.h"
#include "VoRarEzu/critical_section.h"
#include "winplat/testing.h"

namespace ref_counted_test {

namespace {

// Counts how often objects of the test's classes are destroyed.
int g_destroyed = 0;

// Count exposes the base's current reference count so each increment and release can be checked,
// and the destructor records each destruction.
class Counted : public virtual RefCountedBase {
 public:
  ~Counted() override { ++g_destroyed; }
  LONG Count() const { return RefCount(); }
};

// Adds a field so that a derived object can be held through RefPtr<Counted>. It must still be
// destroyed once, through Counted's virtual destructor.
class MoreCounted : public Counted {
 public:
  int value = 7;
};

class RefPtrTest : public ::testing::Test {
 protected:
  void SetUp() override { g_destroyed = 0; }
  winplat::testing::FreshMachine m_machine;
};

TEST_F(RefPtrTest, CountsAndDestroysOnce) {
  auto* object = new Counted;
  // A new object starts at 0. Only taking it into a RefPtr adds a reference.
  EXPECT_EQ(object->Count(), 0);
  {
    RefPtr<Counted> first(object);
    EXPECT_EQ(object->Count(), 1);
    {
      RefPtr<Counted> second(first);
      EXPECT_EQ(object->Count(), 2);
      // A RefPtr of another type built from first shares the same count, raising it to 3. Both
      // inner pointers drop at the brace, bringing it back to 1.
      RefPtr<RefCounted> asBase(first);
      EXPECT_EQ(object->Count(), 3);
    }
    EXPECT_EQ(object->Count(), 1);
    EXPECT_EQ(g_destroyed, 0);
  }
  EXPECT_EQ(g_destroyed, 1);
}

TEST_F(RefPtrTest, AssignAndRelease) {
  auto* a = new Counted;
  auto* b = new MoreCounted;
  RefPtr<Counted> p(a);
  RefPtr<Counted> q(b);

  // Re-assigning the pointer already held must leave the count at 1. Releasing before adding would
  // destroy a.
  p.Assign(a);  // the pointer already held
  EXPECT_EQ(a->Count(), 1);
  p = p;
  EXPECT_EQ(a->Count(), 1);
  EXPECT_EQ(g_destroyed, 0);

  // Copy-assignment drops a's only reference, destroying it, and adds one to b, taking it from 1
  // to 2.
  p = q;  // a goes, b is held twice
  EXPECT_EQ(g_destroyed, 1);
  EXPECT_EQ(b->Count(), 2);

  // Assigning null releases b once, from 2 to 1.
  p.Assign(nullptr);
  EXPECT_EQ(p.Get(), nullptr);
  EXPECT_EQ(b->Count(), 1);

  // Release clears the pointer, so its destructor cannot release again.
  q.Release();
  EXPECT_EQ(q.Get(), nullptr);
  EXPECT_EQ(g_destroyed, 2);
  // Release on an already cleared RefPtr and on a default-constructed one does nothing, so the
  // count stays 2.
  q.Release();
  RefPtr<Counted> empty;
  empty.Release();
  EXPECT_EQ(g_destroyed, 2);
}

TEST_F(RefPtrTest, CountIsSafeBetweenThreads) {
  RefPtr<Counted> shared(new Counted);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      // 4 threads × 5000 copies each make 20000 increments and 20000 decrements. Ending at exactly
      // 1 shows that no update was lost.
      for (int i = 0; i < 5000; ++i) RefPtr<Counted> copy(shared);
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(shared->Count(), 1);
  shared.Release();
  EXPECT_EQ(g_destroyed, 1);
}

TEST(RefPtrDeathTest, ArrowOnEmptyAsserts) {
  // The threadsafe style re-runs the test binary for the death statement. The child must exit with
  // code 5 and print the RefPtr assertion text, so -> on an empty RefPtr never returns.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  winplat::testing::DyingMachine machine;
  EXPECT_EXIT(
      {
        RefPtr<Counted> empty;
        empty->Count();
      },
      ::testing::ExitedWithCode(5), "source file 'VoRarEzu.RefPtr', line 49:\r\nm_ptr != 0\r\n");
}

class Element {
 public:
  ~Element() { ++g_destroyed; }
  std::vector<int> payload = std::vector<int>(16, 1);
};

TEST(ScopedOwner, DestroysObjectsAndArrays) {
  // This test has no fixture, so it zeroes the counter itself.
  g_destroyed = 0;
  { ScopedOwner<Element> single(new Element); }
  EXPECT_EQ(g_destroyed, 1);
  { ScopedOwner<Element> array(new Element[5], true); }
  EXPECT_EQ(g_destroyed, 6);

  Element* kept;
  {
    ScopedOwner<Element> owner(new Element);
    // Release hands the object over undestroyed. Get still reports it afterwards, yet the scope
    // end deletes nothing and the count stays 6.
    kept = owner.Release();
    EXPECT_EQ(owner.Get(), kept);
  }
  EXPECT_EQ(g_destroyed, 6);
  delete kept;

  ScopedOwner<Element> owner(new Element[2], true);
  // The manual delete above made 7. Reset destroys both array elements (9) and clears the pointer,
  // and a second Reset on the empty owner destroys nothing.
  owner.Reset();
  EXPECT_EQ(owner.Get(), nullptr);
  EXPECT_EQ(g_destroyed, 9);
  owner.Reset();
  EXPECT_EQ(g_destroyed, 9);

  { OwningHolder<Element> holder(new Element); }
  EXPECT_EQ(g_destroyed, 10);
  auto* element = new Element;
  {
    OwningHolder<Element> holder(element);
    // MarkReleased stops the holder from deleting at scope end, so element must be deleted by
    // hand.
    holder.MarkReleased();
  }
  EXPECT_EQ(g_destroyed, 10);
  delete element;
}

// Close counts calls, and Fail throws, to show that cleanups swallow failures.
struct Closer {
  int closed = 0;
  void Close() { ++closed; }
  void Fail() { throw std::runtime_error("cleanup failed"); }
};

int g_lastArgument = 0;
void Remember(int value) { g_lastArgument = value; }
// Fits a BOOL(int) signature but throws an int rather than a std::exception.
BOOL Throw(int) { throw 5; }

TEST(ScopedCleanup, RunsUnlessDismissedAndSwallowsFailures) {
  Closer closer;
  { ScopedCleanup cleanup(closer, &Closer::Close); }
  EXPECT_EQ(closer.closed, 1);
  {
    ScopedCleanup cleanup(closer, &Closer::Close);
    cleanup.Dismiss();
  }
  EXPECT_EQ(closer.closed, 1);
  { ScopedCleanup cleanup(Remember, 42); }
  EXPECT_EQ(g_lastArgument, 42);

  // While the logic_error unwinds, cleanups run in reverse order. third closes (1 → 2), then
  // second's int and first's runtime_error are swallowed. A throw escaping a destructor during
  // unwinding would end the program.
  auto leaveWithCleanups = [&] {
    ScopedCleanup first(closer, &Closer::Fail);
    ScopedCleanup second(Throw, 1);
    ScopedCleanup third(closer, &Closer::Close);
    throw std::logic_error("scope failed");
  };
  EXPECT_THROW(leaveWithCleanups(), std::logic_error);
  EXPECT_EQ(closer.closed, 2);
  // Outside unwinding as well, a failing cleanup lets nothing escape.
  EXPECT_NO_THROW({ ScopedCleanup cleanup(closer, &Closer::Fail); });
}

// Whether another thread can take the section right now (it gives it back at once).
bool OtherThreadCanEnter(CriticalSection& section) {
  bool entered = false;
  // The probe runs on its own thread and is joined before entered is read. A probe on the current
  // thread would succeed, because the section lets its owner enter again.
  std::thread([&] {
    entered = section.TryEnter();
    if (entered) section.Leave();
  }).join();
  return entered;
}

TEST(CriticalSectionLock, ModesAndOwnership) {
  winplat::testing::FreshMachine machine;
  CriticalSection section;
  {
    CriticalSectionLock outer(section);
    // The owner enters a second time without blocking, and each lock object tracks its own hold.
    CriticalSectionLock inner(section);  // the owner enters again
    EXPECT_TRUE(outer.Held() && inner.Held());
    EXPECT_FALSE(OtherThreadCanEnter(section));
    // Dropping inner leaves outer's hold, so the section stays taken.
    inner.Unlock();
    EXPECT_FALSE(inner.Held());
    EXPECT_FALSE(OtherThreadCanEnter(section));
  }
  EXPECT_TRUE(OtherThreadCanEnter(section));

  // Mode 1 on a section another thread holds: not held, and not left at scope end.
  std::atomic<int> step{0};
  // holder takes the section, sets step to 1, then spins until step is 2. This keeps the section
  // taken throughout the mode 1 check.
  std::thread holder([&] {
    section.Enter();
    step = 1;
    while (step != 2) std::this_thread::yield();
    section.Leave();
  });
  while (step != 1) std::this_thread::yield();
  {
    // Mode 1 makes a single try and fails here. Its destructor must not Leave a section it never
    // took, and the TryEnter after the scope confirms holder still owns it.
    CriticalSectionLock trying(section, 1);
    EXPECT_FALSE(trying.Held());
  }
  EXPECT_FALSE(section.TryEnter());
  step = 2;
  holder.join();
  {
    // With holder gone, mode 1 succeeds and holds the section until scope end.
    CriticalSectionLock trying(section, 1);
    EXPECT_TRUE(trying.Held());
    EXPECT_FALSE(OtherThreadCanEnter(section));
  }
  EXPECT_TRUE(OtherThreadCanEnter(section));
}

}  // namespace

}  // namespace ref_counted_test
