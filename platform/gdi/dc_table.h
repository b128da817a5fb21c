// The DC table of gdi: each DC's surface, selected objects and colours.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "win/gdi.h"
#include "winplat/draw.h"

namespace winplat::gdi {

struct DcState {
  std::shared_ptr<DrawLog> log;          // a memory DC's: its bitmap's; null: a screen DC
  std::shared_ptr<PixelSurface> pixels;  // the window's surface or the selected bitmap's
  HBITMAP bitmap = nullptr;              // a memory DC's selected bitmap
  POINT origin{0, 0};                    // SetWindowOrgEx: the logical point at device (0, 0)
  RECT bounds{};
  bool nonClient = false;
  bool memory = false;
  HFONT font = nullptr;  // null: the default entry of the font model
  HBRUSH brush = nullptr;
  HPEN pen = nullptr;
  COLORREF textColor = 0;
  COLORREF backColor = 0xFFFFFF;
  int backMode = OPAQUE;
  int rop2 = 13;              // R2_COPYPEN
  POINT position{0, 0};       // MoveToEx, LineTo
  bool clipped = false;       // false: the clip region is the whole surface
  std::vector<RECT> clip;     // disjoint device rectangles when clipped
  HGDIOBJ palette = nullptr;  // null: the stock default palette
};

// Runs `use` on a live DC's state under the table's lock; false (and nothing run)
// when `dc` is not live. `use` must not call back into the table.
bool WithDc(HDC dc, const std::function<void(DcState&)>& use);

// The default bitmap of a memory DC: 1 x 1, one bit a pixel, never deleted.
HBITMAP DefaultBitmap();

}  // namespace winplat::gdi
