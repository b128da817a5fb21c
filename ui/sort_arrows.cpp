/*
 * Makes the sort arrows of a header control. Two 14x14 24-bit BMP files are built in memory from
 * character masks on a 0xC0 grey ground, and the ground is then recoloured. CheckBitmapSubclass
 * turns them into bitmaps on the button-face colour in OnAttach, which also stores the header
 * window and the common-controls version. A kSetSortArrow message reaches SetSortArrow, which
 * strips sort and bitmap flags from every column and then marks one column. From version 6.0 on it
 * uses the header's own HDF_SORTUP or HDF_SORTDOWN; before that it uses a right-aligned bitmap.
 * SetSortArrow relies on OnAttach having stored the header, and the bitmaps live until the
 * destructor.
 */
#include "ui/sort_arrows.h"

#include <algorithm>

#include "ui/images.h"
#include "ui/window_metrics.h"
#include "win/commctrl.h"

namespace {

constexpr int kSide = 14;
constexpr uint32_t kPixelOffset = 58;
constexpr uint32_t kRowBytes = 44;  // 14 pixels of 3 bytes, padded to 4
// 58 + 44 * 14 = 674 bytes, which the static_assert checks.
constexpr uint32_t kImageSize = kPixelOffset + kRowBytes * kSide;
static_assert(kImageSize == 674);

// Every ground pixel has all three channels at 0xC0. The arrow's 0x80 grey and 0xFF white never
// match, so ReplaceImageGround recolours only the ground.
constexpr uint8_t kGround = 0xC0;

// Rows 4 to 10 from the top ('#' grey, 'o' white, '.' ground); the others are ground.
constexpr int kFirstRow = 4;
// Seven rows of 14 characters, one character per pixel, indexed by row - kFirstRow.
constexpr const char* kDown[] = {
    "...########...", "...##....oo...", "....#....o....", "....##..oo....",
    ".....#..o.....", ".....##oo.....", "......#o......",
};
constexpr const char* kUp[] = {
    "......#o......", ".....##oo.....", ".....#..o.....", "....##..oo....",
    "....#....o....", "...##....oo...", "...oooooooo...",
};

// Little-endian, the byte order of BMP header fields.
void Put16(std::vector<uint8_t>& bytes, size_t at, uint16_t value) {
  bytes[at] = static_cast<uint8_t>(value);
  bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Header fields by offset: 2 file size, 10 pixel offset, 14 info header size, 18 and 22 width and
// height, 26 planes, 28 bits per pixel, 34 pixel data size. Everything else stays 0.
std::vector<uint8_t> BuiltInImage(bool ascending) {
  std::vector<uint8_t> bmp(kImageSize, 0);
  Put16(bmp, 0, kBmpFileType);
  Put32(bmp, 2, kImageSize);
  Put32(bmp, 10, kPixelOffset);
  Put32(bmp, 14, 40);  // BITMAPINFOHEADER
  Put32(bmp, 18, kSide);
  Put32(bmp, 22, kSide);
  Put16(bmp, 26, 1);
  Put16(bmp, 28, 24);
  Put32(bmp, 34, kRowBytes * kSide);
  const char* const* rows = ascending ? kUp : kDown;
  for (int row = 0; row < kSide; ++row) {
    const bool drawn = row >= kFirstRow && row < kFirstRow + 7;
    // A positive height makes the BMP bottom-up, so top row 0 goes to the last stored line, at 58
    // + 44 * 13 = 630. The two padding bytes of each line stay 0.
    uint8_t* line = bmp.data() + kPixelOffset + kRowBytes * (kSide - 1 - row);  // bottom-up
    for (int column = 0; column < kSide; ++column) {
      const char mark = drawn ? rows[row - kFirstRow][column] : '.';
      const uint8_t value = mark == '#' ? 0x80 : mark == 'o' ? 0xFF : kGround;
      line[3 * column] = line[3 * column + 1] = line[3 * column + 2] = value;
    }
  }
  return bmp;
}

}  // namespace

void ReplaceImageGround(std::vector<uint8_t>& bmp, COLORREF color) {
  // A buffer shorter than a file header is left alone. The scan stops at the smaller of the vector
  // size and the file size in the header, and i + 2 < size keeps all three bytes inside.
  if (bmp.size() < kBmpFileHeaderSize) return;
  const uint8_t blue = GetBValue(color), green = GetGValue(color), red = GetRValue(color);
  const size_t size = std::min<size_t>(bmp.size(), BmpFileSize(bmp.data()));
  for (size_t i = BmpPixelOffset(bmp.data()); i + 2 < size; ++i) {
    if (bmp[i] != kGround) continue;
    // Pixels are stored blue, green, red. After C0 C0 C0 the index skips the other two bytes, so
    // the next test starts at the next pixel. With C0 80 FF only the first byte changes and the
    // scan moves on by one byte.
    bmp[i] = blue;
    const bool greenToo = bmp[i + 1] == kGround, redToo = bmp[i + 2] == kGround;
    if (greenToo) bmp[i + 1] = green;
    if (redToo) bmp[i + 2] = red;
    if (greenToo && redToo) i += 2;
  }
}

std::vector<uint8_t> SortArrowImage(bool ascending, COLORREF ground) {
  std::vector<uint8_t> bmp = BuiltInImage(ascending);
  ReplaceImageGround(bmp, ground);
  return bmp;
}

CheckBitmapSubclass::~CheckBitmapSubclass() {
  if (m_ascending) DeleteObject(m_ascending);
  if (m_descending) DeleteObject(m_descending);
}

void CheckBitmapSubclass::OnAttach(HWND window) {
  SubclassHandler::OnAttach(window);
  m_header = window;
  m_comctlVersion = GetComctl32Version();
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  // Bitmaps are made only when missing, so a repeated OnAttach keeps the first pair. Each
  // temporary BMP vector lives to the end of its statement, long enough for
  // CreateBitmapFromBmpData to read it.
  if (!m_ascending) m_ascending = CreateBitmapFromBmpData(SortArrowImage(true, face).data());
  if (!m_descending) m_descending = CreateBitmapFromBmpData(SortArrowImage(false, face).data());
}

void CheckBitmapSubclass::SetSortArrow(int column, bool ascending) {
  // HDM_GETITEMCOUNT answers -1 on failure, and then no column passes the check.
  const LRESULT count = SendMessageA(m_header, HDM_GETITEMCOUNT, 0, 0);
  if (column < 0 || column >= count) return;
  for (int i = 0; i < count; ++i) {
    HDITEMA item{};
    // HDI_BITMAP in the mask reads the item's bitmap handle, so writing the item back keeps that
    // handle while the flags are cleared.
    item.mask = HDI_FORMAT | HDI_BITMAP;
    SendMessageA(m_header, HDM_GETITEMA, i, reinterpret_cast<LPARAM>(&item));
    item.fmt &= ~(HDF_SORTDOWN | HDF_SORTUP | HDF_BITMAP | HDF_BITMAP_ON_RIGHT);
    SendMessageA(m_header, HDM_SETITEMA, i, reinterpret_cast<LPARAM>(&item));
  }
  HDITEMA item{};
  // The item is read again after the clearing loop, so its format starts unmarked. Before 6.0 the
  // bitmap goes on only when both were created; otherwise the column is written back unmarked.
  if (!m_comctlVersion.IsAtLeast(6, 0, 0)) {
    item.mask = HDI_FORMAT | HDI_BITMAP;
    SendMessageA(m_header, HDM_GETITEMA, column, reinterpret_cast<LPARAM>(&item));
    if (m_ascending && m_descending) {
      item.fmt |= HDF_BITMAP | HDF_BITMAP_ON_RIGHT;
      item.hbm = ascending ? m_ascending : m_descending;
    }
  } else {
    item.mask = HDI_FORMAT;
    SendMessageA(m_header, HDM_GETITEMA, column, reinterpret_cast<LPARAM>(&item));
    item.fmt |= ascending ? HDF_SORTUP : HDF_SORTDOWN;
  }
  SendMessageA(m_header, HDM_SETITEMA, column, reinterpret_cast<LPARAM>(&item));
}

LRESULT CheckBitmapSubclass::WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != kSetSortArrow) return CallPrevious(window, message, wParam, lParam);
  // Only bit 0 of lParam counts; the other bits are ignored.
  SetSortArrow(static_cast<int>(wParam), (lParam & 1) != 0);
  return 0;
}
