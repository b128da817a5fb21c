// OpenEventA on named events, and _mbsrchr and _mbschr in single- and double-byte code pages.
#include <gtest/gtest.h>

#include <cstring>

#include "win/crt.h"
#include "win/win.h"
#include "winplat/testing.h"

namespace open_event_test {

namespace {

TEST(OpenEvent, FindsNamedEventsOnly) {
  winplat::testing::FreshMachine machine;
  EXPECT_EQ(OpenEventA(EVENT_MODIFY_STATE, FALSE, "Global\\NoSuchEvent"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

  HANDLE created = CreateEventA(nullptr, TRUE, FALSE, "Global\\SomeEvent");
  ASSERT_NE(created, nullptr);
  // "Global\" and the case of the name do not matter.
  HANDLE opened = OpenEventA(EVENT_MODIFY_STATE, FALSE, "someevent");
  ASSERT_NE(opened, nullptr);
  EXPECT_TRUE(SetEvent(opened));
  EXPECT_EQ(WaitForSingleObject(created, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(CloseHandle(opened));

  winplat::Faults().Add("OpenEventA", ERROR_ACCESS_DENIED, 0, "SomeEvent");
  EXPECT_EQ(OpenEventA(EVENT_MODIFY_STATE, FALSE, "Global\\SomeEvent"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  winplat::Faults().Clear();

  EXPECT_TRUE(CloseHandle(created));
  // The last handle gone, the event is gone.
  EXPECT_EQ(OpenEventA(EVENT_MODIFY_STATE, FALSE, "Global\\SomeEvent"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(MbsRChr, LastOccurrence) {
  winplat::testing::FreshMachine machine;
  const auto* path = reinterpret_cast<const unsigned char*>("C:\\a\\b\\prog.exe");
  EXPECT_EQ(_mbsrchr(path, '\\'), path + 6);
  EXPECT_EQ(_mbsrchr(path, '/'), nullptr);
  EXPECT_EQ(_mbsrchr(path, 0), path + std::strlen("C:\\a\\b\\prog.exe"));

  // In code page 932 the trail byte 0x5C of a double-byte character is no backslash.
  machine.SetCodePages(932);
  const auto* sjis = reinterpret_cast<const unsigned char*>("C:\\\x95\x5C");
  EXPECT_EQ(_mbsrchr(sjis, '\\'), sjis + 2);
  EXPECT_EQ(_mbsrchr(sjis, 0x955Cu), sjis + 3);
}

TEST(MbsChr, FirstOccurrence) {
  winplat::testing::FreshMachine machine;
  const auto* path = reinterpret_cast<const unsigned char*>("\\\\srv\\share\\x");
  EXPECT_EQ(_mbschr(path, '\\'), path);
  EXPECT_EQ(_mbschr(path + 2, '\\'), path + 5);
  EXPECT_EQ(_mbschr(path, '/'), nullptr);
  EXPECT_EQ(_mbschr(path, 0), path + std::strlen("\\\\srv\\share\\x"));

  // Two backslashes, then a server name whose double-byte character ends in 0x5C.
  machine.SetCodePages(932);
  const auto* sjis = reinterpret_cast<const unsigned char*>("\\\\\x95\x5C\\s");
  EXPECT_EQ(_mbschr(sjis + 2, '\\'), sjis + 4);
  EXPECT_EQ(_mbschr(sjis, 0x955Cu), sjis + 2);
}

}  // namespace

}  // namespace open_event_test
