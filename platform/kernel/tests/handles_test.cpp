// Handle values: multiples of 4 from 4, each open one unique however many are open, the
// lowest free first, so that a closed value is taken again; handles a process received
// from the one that started it keep their values and are passed over.
#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "testing/child_case.h"
#include "win/win.h"
#include "winplat/handles.h"
#include "winplat/testing.h"

namespace handles_test {

namespace {

using winplat::testing::FreshMachine;

ULONG_PTR Value(HANDLE handle) { return reinterpret_cast<ULONG_PTR>(handle); }

HANDLE NewEvent() { return CreateEventA(nullptr, TRUE, FALSE, nullptr); }

// This process's descriptor limit raised to its hard limit (an ordinary user's soft one
// is often 1,024) for the object's life.
class RaisedDescriptorLimit {
 public:
  RaisedDescriptorLimit() {
    getrlimit(RLIMIT_NOFILE, &m_before);
    rlimit raised = m_before;
    raised.rlim_cur = raised.rlim_max;
    setrlimit(RLIMIT_NOFILE, &raised);
  }
  ~RaisedDescriptorLimit() { setrlimit(RLIMIT_NOFILE, &m_before); }
  // The handles that fit in it, 10,000 at most, beside the descriptors the test uses.
  int Handles() const {
    rlimit now{};
    getrlimit(RLIMIT_NOFILE, &now);
    return static_cast<int>(std::min<rlim_t>(10000, now.rlim_cur > 200 ? now.rlim_cur - 200 : 0));
  }

 private:
  rlimit m_before{};
};

TEST(HandleValues, ManyAreUniqueAndClosedOnesAreTakenAgainLowestFirst) {
  FreshMachine machine;
  const RaisedDescriptorLimit limit;
  std::vector<HANDLE> handles;
  std::set<ULONG_PTR> values;
  ASSERT_GE(limit.Handles(), 500) << "too few descriptors to hold many handles";
  for (int i = 0; i < limit.Handles(); ++i) {
    handles.push_back(NewEvent());
    ASSERT_NE(handles.back(), nullptr) << i;
    ASSERT_EQ(Value(handles.back()) % 4, 0u) << i;
    ASSERT_TRUE(values.insert(Value(handles.back())).second) << "twice: " << Value(handles.back());
  }
  // Closed out of order, from the end.
  std::vector<ULONG_PTR> closed;
  for (size_t i = handles.size(); i-- > 0;)
    if (i % 7 == 3) {
      closed.push_back(Value(handles[i]));
      ASSERT_TRUE(CloseHandle(handles[i]));
      handles.erase(handles.begin() + static_cast<std::ptrdiff_t>(i));
    }
  std::sort(closed.begin(), closed.end());
  for (ULONG_PTR value : closed) {
    handles.push_back(NewEvent());
    EXPECT_EQ(Value(handles.back()), value);
  }
  // Then the values above every one open.
  handles.push_back(NewEvent());
  EXPECT_GT(Value(handles.back()), *values.rbegin());
  for (HANDLE handle : handles) EXPECT_TRUE(CloseHandle(handle));
  EXPECT_FALSE(CloseHandle(handles.front()));
}

// Started with events under the values 8 and 16 (WINPLAT_HANDLES).
CHILD_TEST(HandleValuesChild, Imported) {
  const std::vector<HANDLE> imported = winplat::ImportedHandles();
  ASSERT_EQ(imported.size(), 2u);
  std::set<ULONG_PTR> values;
  std::vector<HANDLE> handles;
  while (values.size() < 6) {
    handles.push_back(NewEvent());
    ASSERT_TRUE(values.insert(Value(handles.back())).second);
  }
  EXPECT_EQ(values, (std::set<ULONG_PTR>{4, 12, 20, 24, 28, 32}));
  ASSERT_TRUE(CloseHandle(reinterpret_cast<HANDLE>(8)));
  EXPECT_EQ(Value(NewEvent()), 8u);
  EXPECT_EQ(Value(NewEvent()), 36u);
}

TEST(HandleValues, ReceivedHandlesKeepTheirValues) {
  FreshMachine machine;
  const int first = eventfd(0, 0), second = eventfd(0, 0);
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0);
  const std::string handles = "8=event:" + std::to_string(first) + ",16=event:" + std::to_string(second);
  setenv("WINPLAT_HANDLES", handles.c_str(), 1);
  const int status = qtest::RunChild("HandleValuesChild.Imported");
  unsetenv("WINPLAT_HANDLES");
  close(first);
  close(second);
  EXPECT_EQ(status, 0);
}

}  // namespace

}  // namespace handles_test
