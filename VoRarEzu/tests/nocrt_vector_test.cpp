/*
 * Tests NoCrtVector's failure mark af_, which records the size of a failed allocation, keeps the
 * old contents and is reset only by Clear. It also tests that a vector of pointers owns and
 * deletes its pointees. NoCrtFailAllocations arms the failures, and TearDown disarms them.
 */
#include "VoRarEzu/containers/nocrt_vector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VoRarEzu/containers/nocrt_string.h"

namespace nocrt_vector_test {

namespace {

class NoCrtVectorTest : public ::testing::Test {
 protected:
  void TearDown() override { NoCrtFailAllocations(0); }
};

// Null entries print as "<null>" so that vectors holding null pointers can be compared.
std::vector<std::string> Texts(const NoCrtVector<NoCrtString*>& v) {
  std::vector<std::string> out;
  for (uint32_t i = 0; i < v.Size(); ++i) out.push_back(v.At(i) ? v.At(i)->c_str() : "<null>");
  return out;
}

TEST_F(NoCrtVectorTest, FailureIsKeptInItsOwnMarkUntilClear) {
  NoCrtVector<char16_t> v;
  ASSERT_EQ(v.PushBack(u'a'), 0u);
  ASSERT_EQ(v.PushBack(u'b'), 0u);
  EXPECT_EQ(v.At(1), u'b');
  NoCrtFailAllocations(1);
  // Growing from two elements asks for room for six; that failed request of 6 * sizeof(char16_t)
  // bytes is both returned and kept in af_.
  EXPECT_EQ(v.PushBack(u'c'), 6 * sizeof(char16_t));
  EXPECT_EQ(v.af_, 6 * sizeof(char16_t));
  EXPECT_EQ(v.v_.data()[1], u'b');  // contents kept
  v.Clear();
  EXPECT_EQ(v.af_, 0u);
  EXPECT_TRUE(v.Empty());
  EXPECT_EQ(v.PushBack(u'd'), 0u);
  EXPECT_EQ(v.At(0), u'd');
}

// The leak checker of the sanitizer build judges the ownership.
TEST_F(NoCrtVectorTest, PointerVectorOwnsItsPointees) {
  NoCrtVector<NoCrtString*> files;
  files.PushBack(new NoCrtString("C:\\a.txt"));
  files.PushBack(new NoCrtString("C:\\b.txt"));
  files.PushBack(new NoCrtString("C:\\c.txt"));
  EXPECT_EQ(Texts(files), (std::vector<std::string>{"C:\\a.txt", "C:\\b.txt", "C:\\c.txt"}));
  files.PopBack();  // deletes the last one
  EXPECT_EQ(Texts(files), (std::vector<std::string>{"C:\\a.txt", "C:\\b.txt"}));

  // Assigned from a range: copies, the source keeps its own.
  NoCrtVector<NoCrtString*> copy;
  copy.PushBack(new NoCrtString("old"));
  // Assigning from a range copies each string, so the entries differ as pointers but match as
  // text, and the earlier "old" entry is replaced.
  ASSERT_EQ(copy.Assign(files.Begin(), files.End()), 0u);
  EXPECT_EQ(Texts(copy), Texts(files));
  EXPECT_NE(copy.At(0), files.At(0));
  NoCrtString* withNull[] = {nullptr, files.At(1)};
  ASSERT_EQ(copy.Assign(withNull, withNull + 2), 0u);
  EXPECT_EQ(Texts(copy), (std::vector<std::string>{"<null>", "C:\\b.txt"}));

  // A failed append still deletes what it was given.
  NoCrtVector<NoCrtString*> full;
  full.PushBack(new NoCrtString("1"));
  full.PushBack(new NoCrtString("2"));  // capacity 2
  NoCrtFailAllocations(1, 1);           // the string's storage succeeds, the growth fails
  EXPECT_EQ(full.PushBack(new NoCrtString("3")), 6 * sizeof(void*));
  EXPECT_EQ(full.af_, 6 * sizeof(void*));
  full.Clear();
  EXPECT_TRUE(full.Empty());

  NoCrtVector<NoCrtString*> fresh;
  NoCrtFailAllocations(1);
  // A fresh vector assigned two elements asks for exactly 2 * sizeof(void*), and af_ records that
  // size.
  EXPECT_EQ(fresh.Assign(withNull, withNull + 2), 2 * sizeof(void*));
  EXPECT_EQ(fresh.af_, 2 * sizeof(void*));
}

}  // namespace

}  // namespace nocrt_vector_test
