// The key-list dialog's geometry without windows: the places of its controls, when the
// details of a key fit, and the size it opens with.
#include "editor/key_list_layout.h"

#include <gtest/gtest.h>

#include <string>

namespace key_list_layout_test {

namespace {

// Buttons 75 x 23, the heading 13 high, labels 13 high.
KeyListMeasures Measures(int width, int height, int labels, int values) {
  KeyListMeasures m;
  m.width = width;
  m.height = height;
  m.close = m.remove = m.import = SIZE{75, 23};
  m.heading = SIZE{240, 13};
  m.labelHeight = 13;
  const int labelWidths[3] = {labels, labels - 10, 40};
  const int valueWidths[3] = {values - 100, values, 20};
  for (int i = 0; i < 3; ++i) {
    m.labelWidths[i] = labelWidths[i];
    m.valueWidths[i] = valueWidths[i];
  }
  return m;
}

std::string At(POINT p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

TEST(KeyListLayout, ControlsFollowTheClientSize) {
  // Close and Remove at the right, Import and Edit left of them, the list above both
  // button rows, the detail rows above the bottom edge.
  const KeyListPlaces p = LayOutKeyList(Measures(800, 600, 86, 300));
  EXPECT_EQ(p.list.left, 10);
  EXPECT_EQ(p.list.top, 28);
  EXPECT_EQ(p.list.right, 780) << "width";
  EXPECT_EQ(p.list.bottom, 509) << "height";
  EXPECT_EQ(At(p.grip), "785,585");
  EXPECT_EQ(At(p.import), "550,542");
  EXPECT_EQ(At(p.remove), "630,542");
  EXPECT_EQ(At(p.edit), "550,571");
  EXPECT_EQ(At(p.removeAll), "630,571");
  EXPECT_EQ(At(p.close), "710,571");
  EXPECT_EQ(p.detailY[0], 545);
  EXPECT_EQ(p.detailY[1], 562);
  EXPECT_EQ(p.detailY[2], 579);
  EXPECT_EQ(p.labelColumn, 106);
  EXPECT_EQ(p.valueColumn, 310);
  EXPECT_EQ(p.detailsWidth, 550);
}

TEST(KeyListLayout, DetailsFitLeftOfImportOnly) {
  // Label column 106 and value column 310 need the Import button at x 416 at least,
  // which a client width of 666 gives.
  const struct {
    int width;
    int labels;
    int values;
    bool fit;
  } cases[] = {
      {666, 86, 300, true}, {665, 86, 300, false}, {665, 85, 300, true},
      {665, 86, 299, true}, {400, 86, 300, false}, {2000, 86, 300, true},
  };
  for (const auto& c : cases) {
    const KeyListPlaces p = LayOutKeyList(Measures(c.width, 400, c.labels, c.values));
    EXPECT_EQ(p.DetailsFit(), c.fit) << c.width << " " << c.labels << " " << c.values;
  }
}

TEST(KeyListLayout, OpensAtNinetyPercentUnlessASizeWasSaved) {
  const struct {
    const char* what;
    SIZE work;
    bool saved;
    int width, height;
    SIZE expected;
  } cases[] = {
      {"nothing saved", {1024, 738}, false, 0, 0, {900, 630}},
      {"hundreds first", {1099, 799}, false, 0, 0, {900, 630}},
      {"a saved size", {1024, 738}, true, 640, 300, {640, 300}},
      {"a saved 0 x 0", {1024, 738}, true, 0, 0, {900, 630}},
      {"one side 0", {1024, 738}, true, 640, 0, {900, 630}},
      {"negative", {1024, 738}, true, -5, 300, {900, 630}},
      {"not found", {1024, 738}, false, 640, 300, {900, 630}},
  };
  for (const auto& c : cases) {
    const SIZE size = KeyListDialogSize(c.work, c.saved, c.width, c.height);
    EXPECT_EQ(size.cx, c.expected.cx) << c.what;
    EXPECT_EQ(size.cy, c.expected.cy) << c.what;
  }
}

}  // namespace

}  // namespace key_list_layout_test
