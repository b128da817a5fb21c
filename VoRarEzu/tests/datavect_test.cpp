/*
 * Checks datavect's growth rule and exact-size reservations, which storage it hands to an
 * installed free hook and when, how insertion handles sources inside the vector, and how failed or
 * oversized allocations are recorded in af_. RecordingHook logs each hand-over into g_hookCalls
 * and then overwrites the bytes. Because of that, any element still read from handed-over memory
 * would show up as a wrong value. Each test starts with an empty log, and TearDown turns forced
 * allocation failures off.
 */
#include "VoRarEzu/containers/datavect.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace datavect_test {

namespace {

// One hand-over as the hook saw it: where the bytes start and how many there are.
struct HookCall {
  const void* buffer;
  uint32_t bytes;
};

// Shared by every test; SetUp empties it, so counts and indices only cover calls made in the
// current test.
std::vector<HookCall> g_hookCalls;

// Records each call and overwrites the bytes, as a wiping hook does.
void RecordingHook(void* buffer, uint32_t bytes) {
  g_hookCalls.push_back({buffer, bytes});
  // Overwriting the bytes means a later check of the contents only passes if the vector read
  // nothing back from storage it had already handed over.
  std::memset(buffer, 0xA5, bytes);
}

class DataVect : public ::testing::Test {
 protected:
  void SetUp() override { g_hookCalls.clear(); }
  // Turns forced failures off, so a count armed by a test that ends early cannot make the next
  // test's allocations fail.
  void TearDown() override { NoCrtFailAllocations(0); }
};

template <class T>
std::vector<T> Contents(const datavect<T>& v) {
  // Copies Begin() to End() into a std::vector so whole contents compare in one EXPECT_EQ.
  return std::vector<T>(v.Begin(), v.End());
}

TEST_F(DataVect, DefaultAndSizedConstruction) {
  datavect<uint8_t> empty;
  EXPECT_EQ(empty.af_, 0u);
  EXPECT_EQ(empty.data(), nullptr);
  EXPECT_EQ(empty.Size(), 0u);
  EXPECT_EQ(empty.Capacity(), 0u);
  EXPECT_TRUE(empty.Empty());

  datavect<char16_t> zeros(3);
  EXPECT_EQ(Contents(zeros), (std::vector<char16_t>{0, 0, 0}));
  EXPECT_EQ(zeros.Capacity(), 3u);
}

// Capacity runs 0, 2, 6, 14, 30, that is twice the old capacity plus two. The empty starting state
// hands nothing over, so 20 pushes give three hook calls, not four.
TEST_F(DataVect, PushBackGrowsToTwiceThePlusTwoAndHandsOldStorageOver) {
  std::vector<uint32_t> capacities;
  {
    datavect<char16_t> v;
    v.SetFreeHook(RecordingHook);
    for (char16_t i = 0; i < 20; ++i) {
      ASSERT_EQ(v.PushBack(i), 0u);
      // Records a capacity only when it changes, so the list holds each growth step once.
      if (capacities.empty() || capacities.back() != v.Capacity()) capacities.push_back(v.Capacity());
    }
    EXPECT_EQ(capacities, (std::vector<uint32_t>{2, 6, 14, 30}));
    // These reads come after the hook has overwritten each old buffer, which shows the elements
    // were copied out before the old storage was handed over.
    for (char16_t i = 0; i < 20; ++i) EXPECT_EQ(*v.At(i), i);
    // Each reallocation hands the whole old storage over.
    ASSERT_EQ(g_hookCalls.size(), 3u);
    EXPECT_EQ(g_hookCalls[0].bytes, 2 * sizeof(char16_t));
    EXPECT_EQ(g_hookCalls[1].bytes, 6 * sizeof(char16_t));
    EXPECT_EQ(g_hookCalls[2].bytes, 14 * sizeof(char16_t));

    // PopBack and Clear hand nothing over.
    v.PopBack();
    EXPECT_EQ(v.Size(), 19u);
    v.Clear();
    EXPECT_EQ(v.Size(), 0u);
    EXPECT_EQ(v.Capacity(), 30u);
    EXPECT_EQ(g_hookCalls.size(), 3u);
    g_hookCalls.clear();
  }
  // The destructor hands over the whole capacity.
  ASSERT_EQ(g_hookCalls.size(), 1u);
  // The destructor hands over all 30 slots, 60 bytes, even though Clear left the size at zero.
  EXPECT_EQ(g_hookCalls[0].bytes, 30 * sizeof(char16_t));
}

TEST_F(DataVect, PushBackOfOwnElementSurvivesGrowth) {
  datavect<uint8_t> v;
  v.PushBack(7);
  v.PushBack(8);
  ASSERT_EQ(v.Capacity(), 2u);
  // v[0] refers into the two-slot storage that this push replaces. The value must survive the move
  // to the new storage.
  v.PushBack(v[0]);
  EXPECT_EQ(Contents(v), (std::vector<uint8_t>{7, 8, 7}));
}

TEST_F(DataVect, AssignReservesTwiceTheSize) {
  datavect<uint8_t> v;
  const uint8_t five[] = {1, 2, 3, 4, 5};
  ASSERT_EQ(v.Assign(five, 5), 0u);
  // Assign reserves twice the requested count: 5 elements give capacity 10.
  EXPECT_EQ(v.Capacity(), 10u);
  EXPECT_EQ(Contents(v), (std::vector<uint8_t>(five, five + 5)));
  // Three elements fit within capacity 10, so the capacity stays as it is.
  ASSERT_EQ(v.Assign(five + 2, 3), 0u);  // fits: no new storage
  EXPECT_EQ(v.Capacity(), 10u);
  EXPECT_EQ(Contents(v), (std::vector<uint8_t>{3, 4, 5}));
  ASSERT_EQ(v.Assign(five, 0), 0u);
  EXPECT_TRUE(v.Empty());
}

// Reserve allocates exactly the number asked for and never shrinks: Reserve(3) after Reserve(5)
// leaves 5.
TEST_F(DataVect, ReserveGrowsExactly) {
  datavect<uint8_t> v;
  ASSERT_EQ(v.Reserve(5), 0u);
  EXPECT_EQ(v.Capacity(), 5u);
  ASSERT_EQ(v.Reserve(3), 0u);
  EXPECT_EQ(v.Capacity(), 5u);
}

TEST_F(DataVect, ResizeFillsAndHandsTheCutTailOver) {
  datavect<char16_t> v;
  v.SetFreeHook(RecordingHook);
  // Reserving first lets Resize(10) fill the vector without moving the storage, so the pointers
  // checked below stay valid.
  ASSERT_EQ(v.Reserve(10), 0u);
  ASSERT_EQ(v.Resize(10, u'x'), 0u);
  EXPECT_EQ(Contents(v), std::vector<char16_t>(10, u'x'));
  g_hookCalls.clear();

  ASSERT_EQ(v.Resize(4), 0u);
  ASSERT_EQ(g_hookCalls.size(), 1u);
  // Shrinking from 10 to 4 hands over the cut tail: 6 char16_t of 2 bytes each, 12 bytes starting
  // at element 4.
  EXPECT_EQ(g_hookCalls[0].buffer, v.data() + 4);
  EXPECT_EQ(g_hookCalls[0].bytes, 12u);  // elements 4 to 9
  EXPECT_EQ(v.Size(), 4u);

  // Growing within capacity fills the new slots with the given value and calls no hook.
  ASSERT_EQ(v.Resize(6, u'y'), 0u);
  EXPECT_EQ(Contents(v), (std::vector<char16_t>{u'x', u'x', u'x', u'x', u'y', u'y'}));
  EXPECT_EQ(g_hookCalls.size(), 1u);

  // Resize(0): the whole storage goes through the hook.
  ASSERT_EQ(v.Resize(0), 0u);
  ASSERT_EQ(g_hookCalls.size(), 2u);
  EXPECT_EQ(g_hookCalls[1].buffer, v.data());
  // Resize(0) hands over the full capacity of 10 elements, 20 bytes, not just the 4 elements in
  // use.
  EXPECT_EQ(g_hookCalls[1].bytes, 10 * sizeof(char16_t));
  EXPECT_TRUE(v.Empty());
}

TEST_F(DataVect, InsertForms) {
  struct Case {
    const char* name;
    std::vector<uint8_t> start;
    uint32_t at;
    std::vector<uint8_t> range;  // inserted as a range
    std::vector<uint8_t> expected;
  };
  // Each case inserts a range at index at into start. Insert must return a pointer to the first
  // inserted slot in the current storage, and an empty range still gives a non-null result.
  const Case cases[] = {
      {"into empty", {}, 0, {1, 2}, {1, 2}},       {"front", {5, 6}, 0, {1, 2}, {1, 2, 5, 6}},
      {"middle", {5, 6, 7}, 1, {1}, {5, 1, 6, 7}}, {"end", {5, 6}, 2, {1, 2, 3}, {5, 6, 1, 2, 3}},
      {"nothing", {5, 6}, 1, {}, {5, 6}},
  };
  for (const Case& c : cases) {
    datavect<uint8_t> v;
    v.Assign(c.start.data(), static_cast<uint32_t>(c.start.size()));
    uint8_t* where = v.data() + c.at;
    uint8_t* first = v.Insert(where, c.range.data(), c.range.data() + c.range.size());
    ASSERT_NE(first, nullptr) << c.name;
    EXPECT_EQ(first, v.data() + c.at) << c.name;
    EXPECT_EQ(Contents(v), c.expected) << c.name;
  }

  datavect<void*> p;
  int a = 0, b = 0;
  // Inserts one element, then two copies of &b, both at the front, giving b, b, a.
  ASSERT_NE(p.Insert(p.data(), &a), nullptr);
  ASSERT_NE(p.Insert(p.data(), 2u, static_cast<void*>(&b)), nullptr);
  EXPECT_EQ(Contents(p), (std::vector<void*>{&b, &b, &a}));
}

TEST_F(DataVect, InsertOfItsOwnElements) {
  struct Case {
    uint32_t at, from, count;
    std::vector<uint8_t> expected;
  };
  // Each case copies count elements starting at from, taken from the vector itself, to position
  // at. In the third case the source {2, 3} straddles index 2, so the result is 1, 2, 2, 3, 3, 4.
  const Case cases[] = {
      {0, 1, 2, {2, 3, 1, 2, 3, 4}},  // source after the position moves up
      {4, 0, 2, {1, 2, 3, 4, 1, 2}},  // source before the position stays
      {2, 1, 2, {1, 2, 2, 3, 3, 4}},  // source across the position
  };
  for (const Case& c : cases) {
    datavect<uint8_t> v;
    const uint8_t start[] = {1, 2, 3, 4};
    // Four elements give capacity 8, so inserting two more shifts the elements in place.
    v.Assign(start, 4);  // capacity 8: no new storage
    v.Insert(v.data() + c.at, v.data() + c.from, v.data() + c.from + c.count);
    EXPECT_EQ(Contents(v), c.expected) << c.at << " " << c.from;

    // The same when the storage moves.
    datavect<uint8_t> w;
    // Reserve(4) then Resize(4) gives capacity exactly 4, so the insert has to move the storage
    // while it reads from the old storage.
    w.Reserve(4);
    w.Resize(4);
    // Resize filled w with zeros, so the start values are copied in by hand.
    std::memcpy(w.data(), start, 4);
    w.Insert(w.data() + c.at, w.data() + c.from, w.data() + c.from + c.count);
    EXPECT_EQ(Contents(w), c.expected) << c.at << " " << c.from << " moved";
  }
}

TEST_F(DataVect, EraseHandsTheFreedTailOver) {
  int x[5];
  datavect<void*> v;
  v.SetFreeHook(RecordingHook);
  for (int& e : x) v.PushBack(&e);
  g_hookCalls.clear();

  // Erasing indices 1 and 2 moves elements 3 and 4 down. Slots 3 and 4 then hold nothing, and only
  // those two pointers go to the hook.
  void** first = v.Erase(v.data() + 1, v.data() + 3);
  EXPECT_EQ(first, v.data() + 1);
  EXPECT_EQ(Contents(v), (std::vector<void*>{&x[0], &x[3], &x[4]}));
  ASSERT_EQ(g_hookCalls.size(), 1u);
  EXPECT_EQ(g_hookCalls[0].buffer, v.data() + 3);
  EXPECT_EQ(g_hookCalls[0].bytes, 2 * sizeof(void*));

  // Erasing the front element makes one more hook call, for a total of two. The empty range after
  // it makes none.
  v.EraseAt(v.data());
  EXPECT_EQ(Contents(v), (std::vector<void*>{&x[3], &x[4]}));
  v.Erase(v.data() + 1, v.data() + 1);  // empty range: nothing
  EXPECT_EQ(g_hookCalls.size(), 2u);
}

TEST_F(DataVect, CopyAssignment) {
  const uint8_t bytes[] = {1, 2, 3};
  datavect<uint8_t> source;
  source.SetFreeHook(RecordingHook);
  source.Assign(bytes, 3);  // capacity 6

  datavect<uint8_t> target;
  target.Assign(bytes, 1);
  target = source;
  EXPECT_EQ(Contents(target), (std::vector<uint8_t>{1, 2, 3}));
  // The copy allocates exactly the source's size, 3, not the source's capacity of 6, and it takes
  // over the source's hook.
  EXPECT_EQ(target.Capacity(), 3u);  // exactly the source's size
  EXPECT_EQ(target.FreeHook(), &RecordingHook);

  // An empty source leaves the target empty, without storage, with its own hook.
  datavect<uint8_t> empty;
  datavect<uint8_t> hooked;
  hooked.SetFreeHook(RecordingHook);
  hooked.Assign(bytes, 3);
  g_hookCalls.clear();
  hooked = empty;
  EXPECT_EQ(hooked.data(), nullptr);
  EXPECT_EQ(hooked.Capacity(), 0u);
  EXPECT_EQ(hooked.FreeHook(), &RecordingHook);
  // The target's old storage goes through its own hook at full capacity: Assign of 3 reserved 6
  // bytes.
  ASSERT_EQ(g_hookCalls.size(), 1u);  // old storage, whole capacity
  EXPECT_EQ(g_hookCalls[0].bytes, 6u);

  // Failures pass on: a failed source marks the target; a failed target stays as it is.
  datavect<uint8_t> failed;
  NoCrtFailAllocations(1);
  failed.Reserve(9);
  // The failed Reserve(9) of uint8_t leaves the requested byte count, 9, in af_.
  ASSERT_EQ(failed.af_, 9u);
  datavect<uint8_t> sound;
  sound.Assign(bytes, 2);
  // Copying from a failed vector carries its af_ over to the target.
  sound = failed;
  EXPECT_EQ(sound.af_, 9u);
  // A target already marked failed keeps its af_ even when the source is sound.
  failed = source;
  EXPECT_EQ(failed.af_, 9u);
  datavect<uint8_t> copy(failed);
  EXPECT_EQ(copy.af_, 9u);

  // No storage for the copy: af_ is the source's size.
  datavect<uint8_t> starved;
  NoCrtFailAllocations(1);
  // The copy's allocation fails, and af_ records the source's size, 3, not its capacity of 6.
  starved = source;
  EXPECT_EQ(starved.af_, 3u);
}

// Each case grows a two-element char16_t vector while the next allocation is forced to fail. It
// checks the return value and af_ against the requested byte count, and checks that capacity and
// contents stay unchanged.
TEST_F(DataVect, AllocationFailureKeepsContentsAndReportsTheRequest) {
  struct Case {
    const char* name;
    uint32_t expectedAf;
    // Runs the growing call on a vector of char16_t {1, 2} (capacity 2); returns its result.
    uint32_t (*grow)(datavect<char16_t>&);
  };
  // The requested counts are 6 = 2*2+2 for PushBack, exactly 100 for Reserve, exactly 7 for
  // Resize, 10 = 2*5 for Assign, and 5 = 2+3 for Insert. Each is doubled because char16_t takes
  // two bytes.
  const Case cases[] = {
      {"PushBack", 6 * 2, [](datavect<char16_t>& v) { return v.PushBack(3); }},
      {"Reserve", 100 * 2, [](datavect<char16_t>& v) { return v.Reserve(100); }},
      {"Resize", 7 * 2, [](datavect<char16_t>& v) { return v.Resize(7, 9); }},
      {"Assign", 10 * 2,
       [](datavect<char16_t>& v) {
         const char16_t five[5] = {};
         return v.Assign(five, 5);
       }},
      {"Insert", 5 * 2,
       [](datavect<char16_t>& v) {
         const char16_t three[3] = {};
         // Insert returns a pointer, so a null result is mapped to af_ to fit the shared function
         // type.
         return v.Insert(v.data(), three, three + 3) ? 0u : v.af_;
       }},
  };
  for (const Case& c : cases) {
    datavect<char16_t> v;
    v.PushBack(1);
    v.PushBack(2);
    NoCrtFailAllocations(1);
    EXPECT_EQ(c.grow(v), c.expectedAf) << c.name;
    EXPECT_EQ(v.af_, c.expectedAf) << c.name;
    EXPECT_EQ(v.Capacity(), 2u) << c.name;
    EXPECT_EQ(v.data()[0], 1) << c.name;
    EXPECT_EQ(v.data()[1], 2) << c.name;

    // Resize(0) makes it usable again.
    ASSERT_EQ(v.Resize(0), 0u) << c.name;
    EXPECT_EQ(v.af_, 0u);
    EXPECT_TRUE(v.Empty());
    EXPECT_EQ(v.PushBack(5), 0u);
  }

  NoCrtFailAllocations(1);
  datavect<void*> sized(4);
  // The sized constructor's failure records 4 pointers' worth of bytes, and Clear resets af_ to
  // zero.
  EXPECT_EQ(sized.af_, 4 * sizeof(void*));
  sized.Clear();
  EXPECT_EQ(sized.af_, 0u);
}

TEST_F(DataVect, RequestsBeyond32BitsFailWithoutAllocating) {
  datavect<void*> pointers;
  EXPECT_EQ(pointers.Reserve(0x40000000u), kDataVectTooLarge);  // 8 GiB of pointers
  EXPECT_EQ(pointers.af_, kDataVectTooLarge);
  EXPECT_EQ(pointers.data(), nullptr);

  datavect<uint8_t> bytes;
  const uint8_t one = 1;
  // Twice the size does not fit; the source is not read.
  EXPECT_EQ(bytes.Assign(&one, 0x80000000u), kDataVectTooLarge);
  EXPECT_EQ(bytes.data(), nullptr);

  datavect<char16_t> units;
  units.PushBack(1);
  // One existing element plus 0xFFFFFFFF new ones passes the 32-bit limit, so Insert returns null
  // and leaves the existing element in place.
  EXPECT_EQ(units.Insert(units.data(), 0xFFFFFFFFu, u'x'), nullptr);
  EXPECT_EQ(units.af_, kDataVectTooLarge);
  EXPECT_EQ(units.data()[0], 1);
}

}  // namespace

}  // namespace datavect_test
