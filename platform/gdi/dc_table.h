// The DC table of gdi: each DC's surface, selected objects and colours.
#pragma once

#include <functional>
#include <memory>

#include "win/gdi.h"
#include "winplat/draw.h"

namespace winplat::gdi {

struct DcState {
  std::shared_ptr<DrawLog> log;  // null: a memory or screen DC
  RECT bounds{};
  bool nonClient = false;
  bool memory = false;
  HFONT font = nullptr;  // null: the default entry of the font model
  HBRUSH brush = nullptr;
  HPEN pen = nullptr;
  COLORREF textColor = 0;
  COLORREF backColor = 0xFFFFFF;
  int backMode = OPAQUE;
};

// Runs `use` on a live DC's state under the table's lock; false (and nothing run)
// when `dc` is not live. `use` must not call back into the table.
bool WithDc(HDC dc, const std::function<void(DcState&)>& use);

}  // namespace winplat::gdi
