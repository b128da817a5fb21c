// Where the windows of a member-map page go, as pure arithmetic: the page's running
// content height (the y coordinate below the last row) and the boxes of each row's
// help toggle, label, control, side control and help pane. Sizes in dialog units come
// in as pixels of the page font; halves truncate toward zero.
#pragma once

// A window's place in the page's client coordinates.
struct PageBox {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const PageBox&) const = default;
};

// Pixel sizes of dialog units in the page font: 4 and 80 horizontal, 10, 12 and 14
// vertical.
struct PageUnits {
  int w4 = 0;
  int w80 = 0;
  int h10 = 0;
  int h12 = 0;
  int h14 = 0;
};

// The boxes of one member row. The label column width and the check-box mark width
// decide the columns; `summaryWidth` is the text width of a link row's summary.
struct MemberRowBoxes {
  int top = 0;
  PageBox toggle;
  PageBox label;
  // Edit box, IP address field, password edit.
  PageBox control;
  // The combo box with its dropped-down list.
  PageBox comboBox;
  // The caption stands in the label column, the box in the control column.
  PageBox checkBox;
  // The "browse" link before it is sized to its text.
  PageBox browseLink;
  // A link to a page of its own, and the side label with its summary.
  PageBox link;
  PageBox summary;
  PageBox helpPane;
};

class PageGeometry {
 public:
  static constexpr int kToggleWidth = 18;
  static constexpr int kToggleHeight = 17;
  static constexpr int kHelpPaneHeight = 80;
  static constexpr int kDescriptionPaneHeight = 180;

  // An embedded page starts at content height 20, a top page at 30.
  PageGeometry(bool embedded, int clientWidth, const PageUnits& units);

  int ContentHeight() const { return m_contentHeight; }
  bool Embedded() const { return m_embedded; }

  // Top page: the "Expand / Collapse all help" link, before it is sized to 90 x 10
  // dialog units.
  static PageBox ExpandAllLink() { return PageBox{5, 12, 142, 15}; }
  // The separator line under the link, then 8 pixels more.
  PageBox AddExpandAllSeparator();
  // A separator entry's etched line, 6 pixels above and below.
  PageBox AddSeparator();

  // Embedded page: the description's toggle and pane; the collapsed pane's allowance
  // is 4 horizontal dialog units.
  static PageBox DescriptionToggle() { return PageBox{5, 0, kToggleWidth, kToggleHeight}; }
  PageBox DescriptionPane() const;
  void AddDescriptionAllowance() { m_contentHeight += m_units.w4; }

  // The height an expanded pane takes: its content, the inset of its formatting
  // rectangle and 2.
  static int ExpandedPaneHeight(int contentHeight, int verticalInset) { return contentHeight + verticalInset + 2; }
  // An expanded pane pushes the rows below it down by its height and 20.
  void AddExpandedPane(int paneHeight) { m_contentHeight += paneHeight + 20; }

  // The label column width from the widest label measured.
  static int LabelColumnWidth(int measuredLabelWidth) { return measuredLabelWidth + 30; }

  // Starts a member row (6 pixels below the content) and gives its boxes.
  MemberRowBoxes BeginMemberRow(int labelColumnWidth, int checkMarkWidth, int summaryWidth);
  // Ends a member row: one label height and 4 pixels.
  void EndMemberRow() { m_contentHeight += m_units.h10 + 4; }
  // A whole row holding an embedded page as high as `pageHeight`: 6 pixels, the page
  // 4 pixels lower, its height and 8, then the end of a member row.
  PageBox AddEmbeddedPage(int pageHeight);

 private:
  bool m_embedded;
  int m_clientWidth;
  PageUnits m_units;
  int m_contentHeight;
};
