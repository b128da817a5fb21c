#include "VoRarEzu/containers/nocrt_sorted_list.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace sorted_list_test {

namespace {

// Orders by key alone and counts its calls; payload lets equal keys differ.
struct Entry {
  int key;
  int payload;
};

int g_compares = 0;

struct CountingOrder {
  static int Compare(const Entry& a, const Entry& b) {
    ++g_compares;
    return a.key < b.key ? -1 : a.key > b.key ? 1 : 0;
  }
};

using List = NoCrtSortedList<Entry, CountingOrder>;

class SortedList : public ::testing::Test {
 protected:
  void TearDown() override { NoCrtFailAllocations(0); }

  // Inserts an entry with the key; -> the result and the comparisons it took.
  std::pair<int, int> Insert(int key, int payload = 0) {
    entries.push_back({key, payload});
    holders.push_back({static_cast<uint32_t>(holders.size() + 1), &entries.back()});
    int result = -1;
    g_compares = 0;
    list.Insert(result, &holders.back());
    return {result, g_compares};
  }

  std::vector<int> Keys() const {
    std::vector<int> keys;
    for (uint32_t i = 0; i < list.m_entries.Size(); ++i) keys.push_back(list.m_entries[i]->entry->key);
    return keys;
  }

  std::deque<Entry> entries;
  std::deque<List::Holder> holders;
  List list;
};

TEST_F(SortedList, InsertsInOrderComparingFromTheEnd) {
  struct Step {
    int key;
    int result;
    int compares;
    std::vector<int> keys;
  };
  const Step steps[] = {
      {20, 0, 0, {20}},      // empty list
      {30, 0, 1, {20, 30}},  // after all: one comparison
      {40, 0, 1, {20, 30, 40}},
      {10, 0, 3, {10, 20, 30, 40}},      // before all: one per entry
      {25, 0, 3, {10, 20, 25, 30, 40}},  // middle
      {25, 1, 3, {10, 20, 25, 30, 40}},  // equal to the middle one: refused
  };
  for (const Step& s : steps) {
    auto [result, compares] = Insert(s.key);
    EXPECT_EQ(result, s.result) << s.key;
    EXPECT_EQ(compares, s.compares) << s.key;
    EXPECT_EQ(Keys(), s.keys) << s.key;
  }
  EXPECT_EQ(list.m_allocFailure, 0u);
}

TEST_F(SortedList, EntriesThatCompareEqualCannotCoexist) {
  EXPECT_EQ(Insert(5, 1).first, 0);
  EXPECT_EQ(Insert(5, 2).first, 1);
  ASSERT_EQ(list.m_entries.Size(), 1u);
  EXPECT_EQ(list.m_entries[0]->entry->payload, 1);
}

TEST_F(SortedList, GrowthFailureGivesFourAndMarksTheList) {
  Insert(1);
  Insert(2);  // capacity 2: the next insert must grow
  NoCrtFailAllocations(1);
  EXPECT_EQ(Insert(3).first, 4);
  EXPECT_EQ(list.m_allocFailure, 3 * sizeof(void*));
}

}  // namespace

}  // namespace sorted_list_test
