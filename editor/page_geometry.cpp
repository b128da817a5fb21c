#include "editor/page_geometry.h"

PageGeometry::PageGeometry(bool embedded, int clientWidth, const PageUnits& units)
    : m_embedded(embedded), m_clientWidth(clientWidth), m_units(units), m_contentHeight(embedded ? 20 : 30) {}

PageBox PageGeometry::AddSeparator() {
  m_contentHeight += 6;
  const PageBox line{5, m_contentHeight, m_clientWidth - 10, 4};
  m_contentHeight += 6;
  return line;
}

PageBox PageGeometry::AddExpandAllSeparator() {
  const PageBox line = AddSeparator();
  m_contentHeight += 8;
  return line;
}

PageBox PageGeometry::DescriptionPane() const { return PageBox{10, 20, m_clientWidth - 20, kDescriptionPaneHeight}; }

MemberRowBoxes PageGeometry::BeginMemberRow(int labelColumnWidth, int checkMarkWidth, int summaryWidth) {
  m_contentHeight += 6;
  const int r = m_contentHeight + 2;
  const int toggleX = m_embedded ? 5 : 10;
  const int a = m_embedded ? 28 : 33;
  const int c = labelColumnWidth + a;
  const int v = r - m_units.h12 / 2 + 7;
  const int l = r - m_units.h10 / 2 + 10;

  MemberRowBoxes row;
  row.top = r;
  row.toggle = PageBox{toggleX, r, kToggleWidth, kToggleHeight};
  row.label = PageBox{a, l, labelColumnWidth - 10, m_units.h10};
  row.control = PageBox{c, v, m_units.w80, m_units.h12};
  row.comboBox = PageBox{c, v, m_units.w80, 10 * m_units.h12};
  row.checkBox = PageBox{a, l - 1, labelColumnWidth + checkMarkWidth, m_units.h10};
  row.browseLink = PageBox{c + m_units.w80 + 25, m_contentHeight + 7, 38, 15};
  row.link = row.label;
  row.summary = PageBox{c, l, summaryWidth + 10, m_units.h10};
  row.helpPane = PageBox{10, r + m_units.h14 - 1, m_clientWidth - 20, kHelpPaneHeight};
  return row;
}

PageBox PageGeometry::AddEmbeddedPage(int pageHeight) {
  m_contentHeight += 6;
  const PageBox page{5, m_contentHeight + 4, m_clientWidth - 10, pageHeight};
  m_contentHeight += pageHeight + 8;
  EndMemberRow();
  return page;
}
