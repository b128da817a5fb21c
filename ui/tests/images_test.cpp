#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ui/images.h"
#include "winplat/testing.h"

namespace {

using winplat::testing::FreshMachine;

TEST(Images, SharedIconsAndTheirSizes) {
  FreshMachine machine;
  struct Case {
    LPCSTR name;
    int cx, cy;
    LONG width, height;
  } cases[] = {
      {IDI_HAND, 0, 0, 32, 32},
      {IDI_ASTERISK, 16, 16, 16, 16},
      {IDI_EXCLAMATION, 32, 32, 32, 32},
  };
  for (const Case& c : cases) {
    HICON icon = LoadSharedIcon(nullptr, c.name, c.cx, c.cy);
    ASSERT_NE(icon, nullptr);
    const SIZE size = GetIconSize(icon);
    EXPECT_EQ(size.cx, c.width);
    EXPECT_EQ(size.cy, c.height);
  }
  EXPECT_EQ(LoadSharedIcon(nullptr, IDI_HAND, 0, 0), LoadSharedIcon(nullptr, IDI_HAND, 0, 0));
  const SIZE none = GetIconSize(nullptr);
  EXPECT_EQ(none.cx, 0);
  EXPECT_EQ(none.cy, 0);
  const SIZE bad = GetIconSize(reinterpret_cast<HICON>(0x7777));
  EXPECT_EQ(bad.cx, 0);
  EXPECT_EQ(bad.cy, 0);
}

TEST(Images, BmpFileHeaderFields) {
  // "BM", size 0x00012346, reserved, offset 0x436.
  const std::vector<uint8_t> bmp = {'B', 'M', 0x46, 0x23, 0x01, 0x00, 0, 0, 0, 0, 0x36, 0x04, 0, 0};
  EXPECT_EQ(BmpFileSize(bmp.data()), 0x12346u);
  EXPECT_EQ(BmpPixelOffset(bmp.data()), 0x436u);
  std::vector<uint8_t> other = bmp;
  other[1] = 'A';
  EXPECT_EQ(BmpFileSize(other.data()), 0u);
  EXPECT_EQ(BmpPixelOffset(other.data()), 0u);
  EXPECT_EQ(BmpFileSize(nullptr), 0u);
  EXPECT_EQ(BmpPixelOffset(nullptr), 0u);
}

}  // namespace
