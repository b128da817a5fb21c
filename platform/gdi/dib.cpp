// Device-independent bitmaps turned into bitmaps of the screen's depth, plain bitmaps
// from words of bits, and palettes, which are kept and change no colour.
#include <cstdlib>

#include "platform/gdi/dc_table.h"
#include "platform/gdi/objects.h"
#include "win/win.h"
#include "winplat/faults.h"
#include "winplat/machine.h"

namespace winplat::gdi {

namespace {

// Only these depths are decoded; CreateDIBitmap refuses any other.
bool KnownDepth(WORD bits) { return bits == 1 || bits == 4 || bits == 8 || bits == 24; }

// The colour of pixel x of a row of packed bits.
COLORREF DibPixel(const BYTE* row, LONG x, WORD bits, const RGBQUAD* colors, DWORD colorCount) {
  // 24-bit rows store blue, green and red in that order, so the bytes are swapped back into RGB.
  if (bits == 24) {
    const BYTE* p = row + static_cast<size_t>(x) * 3;
    return RGB(p[2], p[1], p[0]);
  }
  // Packed pixels fill each byte from its high bit: at 4 bits, x = 3 gives bit 12, byte 1, shift 8
  // - 4 - 4 = 0, which is that byte's low nibble.
  const LONG bit = x * bits;
  const DWORD index = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
  // An index past the colour table reads as black instead of reading beyond the table.
  if (index >= colorCount) return RGB(0, 0, 0);
  return RGB(colors[index].rgbRed, colors[index].rgbGreen, colors[index].rgbBlue);
}

}  // namespace

}  // namespace winplat::gdi

// The bitmap takes header's size and the screen depth from the profile. With CBM_INIT, the pixels
// are read from bits as laid out by info's header, which may give a different size.
HBITMAP WINAPI CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                              const BITMAPINFO* info, UINT usage) {
  if (dc && !winplat::gdi::WithDc(dc, [](winplat::gdi::DcState&) {})) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  const bool load = (init & CBM_INIT) != 0;
  // Refuses compressed data, unknown depths, flags other than CBM_INIT, colour usages other than
  // DIB_RGB_COLORS, and CBM_INIT without bits or info.
  if (!header || header->biSize < sizeof(BITMAPINFOHEADER) || header->biWidth <= 0 || header->biHeight == 0 ||
      header->biWidth > winplat::gdi::kMaxSide || std::labs(header->biHeight) > winplat::gdi::kMaxSide ||
      !winplat::gdi::KnownDepth(header->biBitCount) || header->biCompression != BI_RGB ||
      (init & ~static_cast<DWORD>(CBM_INIT)) || usage != DIB_RGB_COLORS || (load && (!bits || !info))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // For 1, 4 and 8 bits the table holds 2, 16 or 256 entries; 24 bits has none.
  const BITMAPINFOHEADER* layout = load ? &info->bmiHeader : header;
  const DWORD tableSize = layout->biBitCount == 24 ? 0 : 1u << layout->biBitCount;
  // A biClrUsed above what the depth allows is refused, because the colours are read straight
  // after the header.
  if (load && (layout->biSize < sizeof(BITMAPINFOHEADER) || layout->biWidth <= 0 || layout->biHeight == 0 ||
               layout->biWidth > winplat::gdi::kMaxSide || std::labs(layout->biHeight) > winplat::gdi::kMaxSide ||
               !winplat::gdi::KnownDepth(layout->biBitCount) || layout->biCompression != BI_RGB ||
               layout->biClrUsed > tableSize)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // A code from Faults() fails the call only after the parameters have passed.
  if (auto code = winplat::Faults().Check("CreateDIBitmap")) {
    SetLastError(*code);
    return nullptr;
  }
  const LONG width = header->biWidth, height = std::labs(header->biHeight);
  const WORD depth = static_cast<WORD>(winplat::ProfileNumber("metrics", "bitspixel", 32));
  HBITMAP made = winplat::gdi::NewBitmap(width, height, depth);
  // Without CBM_INIT the bitmap is returned as NewBitmap made it.
  if (!load) return made;
  // The rows as the info lays them out, over the part both sizes share.
  const LONG rows = std::labs(layout->biHeight), columns = layout->biWidth;
  // Source rows are padded to 4 bytes: 10 pixels at 4 bits is 40 bits, so (40 + 31) / 32 * 4 = 8
  // bytes.
  const size_t stride = ((static_cast<size_t>(columns) * layout->biBitCount + 31) / 32) * 4;
  // The colour table starts at the info header's own biSize, so a longer header is stepped over.
  const auto* colors = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(info) + layout->biSize);
  // A biClrUsed of 0 means the full table for the depth.
  const DWORD colorCount = layout->biClrUsed ? layout->biClrUsed : tableSize;
  const BYTE* data = static_cast<const BYTE*>(bits);
  // A positive height stores the bottom row first, so y = 0 reads row rows - 1.
  const bool bottomUp = layout->biHeight > 0;
  // Only the part both sizes share is written: a 100 x 50 header with 80 x 60 info fills 80 x 50,
  // and the rest stays as made.
  winplat::gdi::LookupObject(made)->pixels->Apply(
      RECT{0, 0, std::min(width, columns), std::min(height, rows)}, [&](LONG x, LONG y, COLORREF) {
        const BYTE* row = data + stride * static_cast<size_t>(bottomUp ? rows - 1 - y : y);
        return winplat::gdi::DibPixel(row, x, layout->biBitCount, colors, colorCount);
      });
  return made;
}

// bmWidthBytes rounds each row up to 16 bits (width 10 at 1 bit gives 2 bytes). Only planes other
// than 1 and depths above 32 are refused here; CreateBitmapIndirect judges the rest.
HBITMAP WINAPI CreateBitmap(int width, int height, UINT planes, UINT bitsPixel, const void* bits) {
  BITMAP bitmap{};
  bitmap.bmWidth = width;
  bitmap.bmHeight = height;
  bitmap.bmPlanes = static_cast<WORD>(planes);
  bitmap.bmBitsPixel = static_cast<WORD>(bitsPixel);
  bitmap.bmWidthBytes = ((width * static_cast<LONG>(bitsPixel) + 15) / 16) * 2;
  bitmap.bmBits = const_cast<void*>(bits);
  if (planes != 1 || bitsPixel > 32) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreateBitmapIndirect(&bitmap);
}

// Only version 0x300 with 1 to 256 entries is accepted; the palette keeps the entry count but not
// the colours.
HPALETTE WINAPI CreatePalette(const LOGPALETTE* palette) {
  if (!palette || palette->palVersion != 0x300 || palette->palNumEntries == 0 || palette->palNumEntries > 256) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (auto code = winplat::Faults().Check("CreatePalette")) {
    SetLastError(*code);
    return nullptr;
  }
  winplat::gdi::GdiObject o;
  o.kind = winplat::gdi::ObjectKind::Palette;
  o.paletteEntries = palette->palNumEntries;
  return static_cast<HPALETTE>(winplat::gdi::AddObject(o));
}

// The palette handle is checked before the DC. The third argument is ignored, and a DC with no
// palette selected reports the stock DEFAULT_PALETTE as the previous one.
HPALETTE WINAPI SelectPalette(HDC dc, HPALETTE palette, BOOL) {
  std::optional<winplat::gdi::GdiObject> found = winplat::gdi::LookupObject(palette);
  if (!found || found->kind != winplat::gdi::ObjectKind::Palette) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  HGDIOBJ previous = nullptr;
  if (!winplat::gdi::WithDc(dc, [&](winplat::gdi::DcState& s) {
        previous = s.palette ? s.palette : GetStockObject(DEFAULT_PALETTE);
        s.palette = palette;
      })) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return static_cast<HPALETTE>(previous);
}

// Any live DC maps no entries and returns 0.
UINT WINAPI RealizePalette(HDC dc) {
  if (!winplat::gdi::WithDc(dc, [](winplat::gdi::DcState&) {})) {
    SetLastError(ERROR_INVALID_HANDLE);
    return GDI_ERROR;
  }
  return 0;
}
