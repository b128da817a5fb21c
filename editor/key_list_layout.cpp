#include "editor/key_list_layout.h"

#include <algorithm>

namespace {

int Widest(const int (&widths)[3]) { return std::max({widths[0], widths[1], widths[2]}); }

}  // namespace

int KeyListLabelColumn(const int (&labelWidths)[3]) { return Widest(labelWidths) + 20; }

int KeyListValueColumn(const int (&valueWidths)[3]) { return Widest(valueWidths) + 10; }

KeyListPlaces LayOutKeyList(const KeyListMeasures& m) {
  KeyListPlaces p;
  const int W = m.width;
  const int H = m.height;
  const int buttonHeight = m.remove.cy;
  // Right button column (Remove, Remove all), then Import and Edit left of it.
  const int x1 = W - m.close.cx - m.remove.cx - 20;
  const int x0 = x1 - m.import.cx - 5;
  p.detailsWidth = x0;
  p.list = RECT{10, m.heading.cy + 15, W - 20, H - 2 * buttonHeight - m.heading.cy - 32};
  p.grip = POINT{W - 15, H - 15};
  const int upper = H - 2 * buttonHeight - 12;
  const int lower = H - buttonHeight - 6;
  p.import = POINT{x0, upper};
  p.remove = POINT{x1, upper};
  p.edit = POINT{x0, lower};
  p.removeAll = POINT{x1, lower};
  p.close = POINT{W - m.close.cx - 15, lower};
  for (int i = 0; i < 3; ++i) p.detailY[i] = H + 4 * i - m.labelHeight * (3 - i) - 16;
  p.labelColumn = KeyListLabelColumn(m.labelWidths);
  p.valueColumn = KeyListValueColumn(m.valueWidths);
  return p;
}

SIZE KeyListDialogSize(SIZE workArea, bool saved, int savedWidth, int savedHeight) {
  if (saved && savedWidth > 0 && savedHeight > 0) return SIZE{savedWidth, savedHeight};
  return SIZE{workArea.cx / 100 * 90, workArea.cy / 100 * 90};
}
