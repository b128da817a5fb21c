#include "editor/page_geometry.h"

#include <gtest/gtest.h>

#include <ostream>

namespace page_geometry_test {

void PrintTo(const PageBox& box, std::ostream* out) {
  *out << "(" << box.x << ", " << box.y << ", " << box.width << " x " << box.height << ")";
}

namespace {

// "MS Shell Dlg" at 8 points: base units 6 x 13.
const PageUnits kUnits{6, 120, 16, 19, 22};
const int kClientWidth = 400;

TEST(PageGeometry, FirstRowTops) {
  struct Case {
    const char* what;
    bool embedded;
    int linkOrDescription;  // top page: the expand-all link; embedded: 1 collapsed, 2 expanded description
    int firstTop;
  } cases[] = {
      {"top page without help", false, 0, 38},
      {"top page with help", false, 1, 58},
      {"embedded page without description", true, 0, 28},
      {"embedded page, collapsed description", true, 1, 20 + 6 + 8},
      {"embedded page, expanded description 40 high", true, 2, 20 + (40 + 8 + 2 + 20) + 6 + 8},
  };
  for (const Case& c : cases) {
    PageGeometry page(c.embedded, kClientWidth, kUnits);
    if (!c.embedded && c.linkOrDescription == 1) {
      EXPECT_EQ(PageGeometry::ExpandAllLink(), (PageBox{5, 12, 142, 15}));
      EXPECT_EQ(page.AddExpandAllSeparator(), (PageBox{5, 36, 390, 4}));
    }
    if (c.embedded && c.linkOrDescription != 0) {
      EXPECT_EQ(PageGeometry::DescriptionToggle(), (PageBox{5, 0, 18, 17}));
      EXPECT_EQ(page.DescriptionPane(), (PageBox{10, 20, 380, 180}));
      if (c.linkOrDescription == 2) page.AddExpandedPane(PageGeometry::ExpandedPaneHeight(40, 8));
      page.AddDescriptionAllowance();
    }
    EXPECT_EQ(page.BeginMemberRow(90, 13, 0).top, c.firstTop) << c.what;
  }
}

TEST(PageGeometry, RowBoxesOnTopAndEmbeddedPages) {
  const int labelColumn = PageGeometry::LabelColumnWidth(60);
  ASSERT_EQ(labelColumn, 90);
  struct Case {
    bool embedded;
    int top, toggleX, labelX;
  } cases[] = {{false, 38, 10, 33}, {true, 28, 5, 28}};
  for (const Case& c : cases) {
    PageGeometry page(c.embedded, kClientWidth, kUnits);
    const MemberRowBoxes row = page.BeginMemberRow(labelColumn, 13, 50);
    const int x = labelColumn + c.labelX;  // control column
    const int controlY = c.top - 19 / 2 + 7;
    const int labelY = c.top - 16 / 2 + 10;
    SCOPED_TRACE(c.embedded ? "embedded" : "top");
    EXPECT_EQ(row.top, c.top);
    EXPECT_EQ(row.toggle, (PageBox{c.toggleX, c.top, 18, 17}));
    EXPECT_EQ(row.label, (PageBox{c.labelX, labelY, 80, 16}));
    EXPECT_EQ(row.link, row.label);
    EXPECT_EQ(row.control, (PageBox{x, controlY, 120, 19}));
    EXPECT_EQ(row.comboBox, (PageBox{x, controlY, 120, 190}));
    EXPECT_EQ(row.checkBox, (PageBox{c.labelX, labelY - 1, 103, 16}));
    EXPECT_EQ(row.browseLink, (PageBox{x + 120 + 25, c.top - 2 + 7, 38, 15}));
    EXPECT_EQ(row.summary, (PageBox{x, labelY, 60, 16}));
    EXPECT_EQ(row.helpPane, (PageBox{10, c.top + 22 - 1, 380, 80}));
    // The next row starts a label height, 4 and 6 pixels lower (both tops lie 2 below
    // their content heights).
    page.EndMemberRow();
    EXPECT_EQ(page.BeginMemberRow(labelColumn, 13, 0).top, c.top + 16 + 4 + 6);
  }
}

TEST(PageGeometry, SeparatorsEmbeddedPagesAndExpandedPanes) {
  PageGeometry page(true, kClientWidth, kUnits);
  EXPECT_EQ(page.AddSeparator(), (PageBox{5, 26, 390, 4}));
  EXPECT_EQ(page.ContentHeight(), 32);
  EXPECT_EQ(page.AddEmbeddedPage(100), (PageBox{5, 42, 390, 100}));
  EXPECT_EQ(page.ContentHeight(), 38 + 108 + 16 + 4);
  const int before = page.ContentHeight();
  page.BeginMemberRow(90, 13, 0);
  page.AddExpandedPane(PageGeometry::ExpandedPaneHeight(40, 16));
  page.EndMemberRow();
  EXPECT_EQ(page.ContentHeight(), before + 6 + (40 + 16 + 2 + 20) + 16 + 4);
}

}  // namespace

}  // namespace page_geometry_test
