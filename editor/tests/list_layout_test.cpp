// A list page's saved column widths and the places of its list view and buttons.
#include "editor/list_layout.h"

#include <gtest/gtest.h>

#include "testing/hex.h"

namespace list_layout_test {

namespace {

datavect<BYTE> Bytes(const std::string& hex) {
  const std::vector<uint8_t> bytes = qtest::UnhexBytes(hex);
  datavect<BYTE> out;
  out.Assign(bytes.data(), static_cast<uint32_t>(bytes.size()));
  return out;
}

std::string Hex(const datavect<BYTE>& bytes) { return qtest::Hex(bytes.Data(), bytes.Size()); }

TEST(ListLayout, WidthsAreFourBigEndianBytesEach) {
  const struct {
    std::vector<int> widths;
    const char* hex;
  } cases[] = {
      {{200, 120}, "000000c800000078"},
      {{0x01020304}, "01020304"},
      {{}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hex);
    EXPECT_EQ(Hex(EncodeColumnWidths(c.widths)), c.hex);
    EXPECT_EQ(DecodeColumnWidths(Bytes(c.hex), c.widths.size()), c.widths);
  }
}

TEST(ListLayout, UnusableSavedWidthsBecome120) {
  const struct {
    const char* why;
    const char* hex;
    size_t columns;
    std::vector<int> widths;
  } cases[] = {
      {"nothing saved", "", 2, {120, 120}},
      {"a column more than saved", "000000c8", 2, {120, 120}},
      {"a column fewer than saved", "000000c80000007800000050", 2, {120, 120}},
      {"not whole columns", "000000c8000000", 2, {120, 120}},
      {"a zero width", "00000000000000c8", 2, {120, 200}},
      {"a width beyond the signed range", "ffffffff00000001", 2, {120, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(DecodeColumnWidths(Bytes(c.hex), c.columns), c.widths);
  }
}

// A 400 x 300 page, buttons 20 high and 48, 50 and 52 wide.
TEST(ListLayout, ListViewAboveTheButtonRow) {
  const ListPageBoxes boxes = LayOutListPage(RECT{0, 0, 400, 300}, 20, 48, 50, 52);
  EXPECT_EQ(boxes.listView, (PageBox{3, 0, 390, 268}));
  EXPECT_EQ(boxes.buttonTop, 274);
  EXPECT_EQ((std::vector<int>{boxes.addLeft, boxes.copyLeft, boxes.editLeft, boxes.removeLeft}),
            (std::vector<int>{3, 54, 107, 162}));
}

}  // namespace

}  // namespace list_layout_test
