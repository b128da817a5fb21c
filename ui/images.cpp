// Shared icons and BMP file headers.
#include "ui/images.h"

namespace {

uint16_t Word16At(const uint8_t* bytes, size_t at) { return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8); }

uint32_t Word32At(const uint8_t* bytes, size_t at) {
  return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
         static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

// A field of the file header, 0 when the data is not a BMP file.
uint32_t FileHeaderField(const void* bmp, size_t at) {
  const uint8_t* bytes = static_cast<const uint8_t*>(bmp);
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
  return SIZE{static_cast<LONG>(2 * info.xHotspot), static_cast<LONG>(2 * info.yHotspot)};
}

uint32_t BmpFileSize(const void* bmp) { return FileHeaderField(bmp, 2); }

uint32_t BmpPixelOffset(const void* bmp) { return FileHeaderField(bmp, 10); }
