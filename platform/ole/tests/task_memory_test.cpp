// The task allocator: the blocks it holds are what a test sees as not freed; a block it
// does not hold is recorded instead of freed; a new machine starts with none.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "win/win.h"
#include "winplat/com.h"
#include "winplat/testing.h"

namespace task_memory_test {

namespace {

using winplat::testing::FreshMachine;

TEST(TaskMemory, BlocksAreCountedUntilFreedEitherWay) {
  FreshMachine machine;
  IMalloc& allocator = winplat::TaskAllocator();
  EXPECT_EQ(winplat::TaskBlocksInUse(), 0u);
  void* a = allocator.Alloc(8);
  // A zero-size request is served as one byte, so it still yields a distinct held block.
  void* b = allocator.Alloc(0);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(winplat::TaskBlocksInUse(), 2u);
  EXPECT_EQ(allocator.DidAlloc(a), 1);
  std::memcpy(a, "12345678", 8);
  // A moved block is recorded under its new address and the old one is dropped, so the count stays
  // 2 and the bytes carry over.
  a = allocator.Realloc(a, 4096);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(std::string(static_cast<char*>(a), 8), "12345678");
  EXPECT_EQ(winplat::TaskBlocksInUse(), 2u);
  CoTaskMemFree(a);
  allocator.Free(b);
  // Null is ignored by both frees and writes nothing to the transcript.
  CoTaskMemFree(nullptr);
  allocator.Free(nullptr);
  EXPECT_EQ(winplat::TaskBlocksInUse(), 0u);
  // The freed address is no longer held.
  EXPECT_EQ(allocator.DidAlloc(a), 0);
  EXPECT_TRUE(winplat::Transcript().Texts("TaskMemory").empty());
}

TEST(TaskMemory, ABlockItDoesNotHoldIsRecordedNotFreed) {
  FreshMachine machine;
  IMalloc& allocator = winplat::TaskAllocator();
  void* block = allocator.Alloc(16);
  CoTaskMemFree(block);
  // The first free removed it, so the second finds nothing held: recorded, not freed.
  CoTaskMemFree(block);  // freed twice
  int onStack = 0;
  // An address never handed out is recorded and never passed to free.
  allocator.Free(&onStack);
  // Realloc of such a block records it too and returns null.
  EXPECT_EQ(allocator.Realloc(&onStack, 8), nullptr);
  EXPECT_EQ(winplat::Transcript().Texts("TaskMemory"),
            (std::vector<std::string>{"Free of a block the task allocator does not hold",
                                      "Free of a block the task allocator does not hold",
                                      "Realloc of a block the task allocator does not hold"}));
  EXPECT_EQ(winplat::TaskBlocksInUse(), 0u);
}

TEST(TaskMemory, ANewMachineFreesWhatTheLastOneLeft) {
  {
    FreshMachine machine;
    // Left unfreed on purpose; the next machine's reset frees it.
    winplat::TaskAllocator().Alloc(32);
    EXPECT_EQ(winplat::TaskBlocksInUse(), 1u);
  }
  FreshMachine machine;
  EXPECT_EQ(winplat::TaskBlocksInUse(), 0u);
}

}  // namespace

}  // namespace task_memory_test
