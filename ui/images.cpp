// Shared icons, BMP file headers and bitmaps from whole BMP files.
#include "ui/images.h"

#include <cstring>
#include <vector>

namespace {

// Little-endian reads; the caller needs two (or four) readable bytes from at.
uint16_t Word16At(const uint8_t* bytes, size_t at) { return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8); }

uint32_t Word32At(const uint8_t* bytes, size_t at) {
  return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
         static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

// A field of the file header, 0 when the data is not a BMP file.
uint32_t FileHeaderField(const void* bmp, size_t at) {
  const uint8_t* bytes = static_cast<const uint8_t*>(bmp);
  // Only the two signature bytes are checked before the field is read.
  if (!bytes || Word16At(bytes, 0) != kBmpFileType) return 0;
  return Word32At(bytes, at);
}

}  // namespace

HICON LoadSharedIcon(HINSTANCE instance, LPCSTR name, int cx, int cy) {
  return static_cast<HICON>(LoadImageA(instance, name, IMAGE_ICON, cx, cy, LR_SHARED));
}

SIZE GetIconSize(HICON icon) {
  if (!icon) return SIZE{};
  ICONINFO info{};
  if (!GetIconInfo(icon, &info)) return SIZE{};
  // GetIconInfo hands its bitmaps to the caller.
  if (info.hbmMask) DeleteObject(info.hbmMask);
  if (info.hbmColor) DeleteObject(info.hbmColor);
  // The size comes from the hot spot: an icon whose hot spot is (16, 16) reports 32 x 32.
  return SIZE{static_cast<LONG>(2 * info.xHotspot), static_cast<LONG>(2 * info.yHotspot)};
}

uint32_t BmpFileSize(const void* bmp) { return FileHeaderField(bmp, 2); }

uint32_t BmpPixelOffset(const void* bmp) { return FileHeaderField(bmp, 10); }

HBITMAP CreateBitmapFromBmpData(const void* bmp) {
  const uint32_t offset = BmpPixelOffset(bmp);
  // A zero offset means null or non-BMP data, so no bitmap is made.
  if (!offset) return nullptr;
  const uint8_t* bytes = static_cast<const uint8_t*>(bmp);
  BITMAPINFOHEADER header;
  std::memcpy(&header, bytes + kBmpFileHeaderSize, sizeof header);
  uint32_t tableSize = 0;
  switch (header.biBitCount) {
    case 1:
    case 4:
    case 8:
      // For example, 4 bits give a 16-entry table, 24 bits give none, and every other count is
      // refused.
      tableSize = 1u << header.biBitCount;
      break;
    case 24:
      break;
    default:
      return nullptr;
  }
  // The palette has the table's entries: biClrUsed of them when it gives fewer.
  const uint32_t entries = header.biClrUsed && header.biClrUsed < tableSize ? header.biClrUsed : tableSize;
  // A header longer than BITMAPINFOHEADER is copied whole, so the table that follows is found at
  // its true offset.
  const size_t headerSize = header.biSize > sizeof header ? header.biSize : sizeof header;
  // The header and table in an aligned copy: the file image may lie anywhere.
  std::vector<DWORD> info((headerSize + entries * sizeof(RGBQUAD) + sizeof(DWORD) - 1) / sizeof(DWORD));
  // Copies exactly the header and the table, which rest at the file header's end.
  std::memcpy(info.data(), bytes + kBmpFileHeaderSize, headerSize + entries * sizeof(RGBQUAD));
  const auto* table = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const uint8_t*>(info.data()) + headerSize);
  HDC screen = GetDC(nullptr);
  if (!screen) return nullptr;
  // The palette is built from the table, realised as a background palette on the screen DC, and
  // swapped back out.
  if (entries) {
    std::vector<uint8_t> record(sizeof(LOGPALETTE) + entries * sizeof(PALETTEENTRY));
    auto* palette = reinterpret_cast<LOGPALETTE*>(record.data());
    palette->palVersion = 0x300;
    palette->palNumEntries = static_cast<WORD>(entries);
    for (uint32_t i = 0; i < entries; ++i)
      palette->palPalEntry[i] = PALETTEENTRY{table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue, 0};
    if (HPALETTE made = CreatePalette(palette)) {
      HPALETTE previous = SelectPalette(screen, made, TRUE);
      RealizePalette(screen);
      // Deleted once no longer selected.
      if (previous) SelectPalette(screen, previous, TRUE);
      DeleteObject(made);
    }
  }
  const auto* header_in_copy = reinterpret_cast<const BITMAPINFOHEADER*>(info.data());
  // CBM_INIT fills the bitmap from the pixels at bfOffBits, read through the aligned copy of the
  // header and table. Being compatible with the screen DC, the bitmap takes the screen's depth.
  HBITMAP bitmap = CreateDIBitmap(screen, header_in_copy, CBM_INIT, bytes + offset,
                                  reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS);
  // After a successful GetDC this is the only path, so the DC is always released.
  ReleaseDC(nullptr, screen);
  return bitmap;
}
