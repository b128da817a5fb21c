// The window-free arithmetic of a list page: its saved column widths (four big-endian
// bytes per column) and where the list view and its buttons go in the page.
#pragma once

#include <cstdint>
#include <vector>

#include "VoRarEzu/containers/datavect.h"
#include "editor/page_geometry.h"
#include "win/ui_types.h"

// A column without a usable saved width.
constexpr int kUnsavedColumnWidth = 120;

// Each width as four bytes, most significant first.
datavect<BYTE> EncodeColumnWidths(const std::vector<int>& widths);
// The widths of `columns` columns: the saved bytes when there are exactly four per
// column, else 120 for every column; a saved width below 1 (read as a signed number)
// becomes 120.
std::vector<int> DecodeColumnWidths(const datavect<BYTE>& saved, size_t columns);

// The places of a list page's windows, in the page's client coordinates.
struct ListPageBoxes {
  PageBox listView;
  // The buttons' top left corners (they keep their sizes), left to right.
  int buttonTop = 0;
  int addLeft = 0;
  int copyLeft = 0;
  int editLeft = 0;
  int removeLeft = 0;
};

// The list view fills the page above the button row, 3 pixels from the left and 7 from
// the right; the buttons Add, Copy, Edit and Remove stand 3 pixels apart, 6 pixels
// above the page's bottom.
ListPageBoxes LayOutListPage(const RECT& client, int buttonHeight, int addWidth, int copyWidth, int editWidth);
// The client height at which LayOutListPage gives the list view `listViewHeight`.
int ListPageHeightFor(int listViewHeight, int buttonHeight);
