// The sort direction shown on a list view's header: the header's own sort arrows from
// common controls 6.0 on, and before them one of two built-in 14x14 triangles at the
// right of the column title, drawn on the button-face colour.
#pragma once

#include <cstdint>
#include <vector>

#include "VoRarEzu/containers/ref_counted.h"
#include "ui/subclass.h"
#include "zizer/os_version.h"

// Sent to the header: wParam the column, bit 0 of lParam ascending; returns 0.
inline constexpr UINT kSetSortArrow = 0x5AE;

// A whole 674-byte 24-bit BMP file of a triangle pointing up (ascending) or down, in
// grey and white on `ground` (the built-in ground is 0xC0C0C0, see ReplaceImageGround).
std::vector<uint8_t> SortArrowImage(bool ascending, COLORREF ground);
// Every ground pixel (the bytes C0 C0 C0) of a 24-bit BMP file takes the colour: from
// the pixel offset, a byte 0xC0 becomes its blue, the next one if 0xC0 its green, the
// one after if 0xC0 its red; after a whole ground pixel the scan goes on behind it.
void ReplaceImageGround(std::vector<uint8_t>& bmp, COLORREF color);

class CheckBitmapSubclass : public SubclassHandler, public RefCountedBase {
 public:
  CheckBitmapSubclass() = default;
  ~CheckBitmapSubclass() override;
  CheckBitmapSubclass(const CheckBitmapSubclass&) = delete;
  CheckBitmapSubclass& operator=(const CheckBitmapSubclass&) = delete;

  // Keeps the header, takes the common-controls version and makes both bitmaps on
  // the button-face colour of this moment.
  void OnAttach(HWND window) override;
  LRESULT WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

  // Clears the marks of every column, then marks this one; nothing for a column
  // beyond the header's items.
  void SetSortArrow(int column, bool ascending);

 private:
  HWND m_header = nullptr;
  HBITMAP m_ascending = nullptr;
  HBITMAP m_descending = nullptr;
  VersionTriple m_comctlVersion;
};
