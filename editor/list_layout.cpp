#include "editor/list_layout.h"

datavect<BYTE> EncodeColumnWidths(const std::vector<int>& widths) {
  datavect<BYTE> bytes;
  for (int width : widths) {
    const auto value = static_cast<uint32_t>(width);
    for (int shift = 24; shift >= 0; shift -= 8) bytes.PushBack(static_cast<BYTE>(value >> shift));
  }
  return bytes;
}

std::vector<int> DecodeColumnWidths(const datavect<BYTE>& saved, size_t columns) {
  std::vector<int> widths(columns, kUnsavedColumnWidth);
  if (saved.Size() != columns * 4) return widths;
  for (size_t i = 0; i < columns; ++i) {
    uint32_t value = 0;
    for (size_t b = 0; b < 4; ++b) value = (value << 8) | saved[static_cast<uint32_t>(i * 4 + b)];
    const auto width = static_cast<int32_t>(value);
    if (width >= 1) widths[i] = width;
  }
  return widths;
}

ListPageBoxes LayOutListPage(const RECT& client, int buttonHeight, int addWidth, int copyWidth, int editWidth) {
  ListPageBoxes boxes;
  boxes.listView = PageBox{3, client.top, client.right - 10, client.bottom - buttonHeight - 12};
  boxes.buttonTop = client.bottom - buttonHeight - 6;
  boxes.addLeft = 3;
  boxes.copyLeft = 6 + addWidth;
  boxes.editLeft = 9 + addWidth + copyWidth;
  boxes.removeLeft = 12 + addWidth + copyWidth + editWidth;
  return boxes;
}

int ListPageHeightFor(int listViewHeight, int buttonHeight) { return listViewHeight + buttonHeight + 12; }
