// Device contexts: a table of live DCs, each with its surface, selected objects and
// colours; the device they stand for (96 dpi, the profile's screen).
#include <algorithm>
#include <map>
#include <mutex>

#include "platform/gdi/dc_table.h"
#include "platform/gdi/objects.h"
#include "win/win.h"
#include "winplat/machine.h"

namespace winplat::gdi {

namespace {

// DC handle values: small numbers from the layer's table, never addresses.
constexpr uintptr_t kFirstDc = 0x01000010;
// Each new DC takes the next value, 4 apart (kFirstDc, kFirstDc + 4, ...), and numbering only goes
// up until the reset runs, so a stale handle misses the table rather than naming a newer DC.
constexpr uintptr_t kDcStep = 4;

// One lock guards both the map and the next handle value; every function here that reads or writes
// either takes it.
struct DcTable {
  std::mutex lock;
  std::map<uintptr_t, DcState> live;
  uintptr_t next = kFirstDc;
};

// Never destroyed: product statics may release DCs after main returns.
DcTable& Table() {
  // Built once on first use. The reset registered as "gdi-dcs" empties the table and restarts
  // numbering at kFirstDc, so every handle issued before a reset becomes dead.
  static DcTable* const table = [] {
    auto* t = new DcTable;
    RegisterReset("gdi-dcs", [t] {
      std::lock_guard<std::mutex> guard(t->lock);
      t->live.clear();
      t->next = kFirstDc;
    });
    return t;
  }();
  return *table;
}

// Stores a copy of state under a fresh value; the HDC is that map key cast to a handle.
HDC AddDc(const DcState& state) {
  DcTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  uintptr_t value = table.next;
  table.next += kDcStep;
  table.live[value] = state;
  return reinterpret_cast<HDC>(value);
}

// memory must match how the DC was made, so DeleteDC cannot remove a surface DC and CloseSurfaceDc
// cannot remove a memory DC; a mismatch or an unknown handle leaves the table untouched and
// returns false.
bool RemoveDc(HDC dc, bool memory) {
  DcTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  auto it = table.live.find(reinterpret_cast<uintptr_t>(dc));
  if (it == table.live.end() || it->second.memory != memory) return false;
  table.live.erase(it);
  return true;
}

}  // namespace

// use runs with the lock held and changes the stored state in place; callers pass an empty lambda
// when they only need to know whether the DC is live.
bool WithDc(HDC dc, const std::function<void(DcState&)>& use) {
  DcTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  auto it = table.live.find(reinterpret_cast<uintptr_t>(dc));
  if (it == table.live.end()) return false;
  use(it->second);
  return true;
}

}  // namespace winplat::gdi

namespace winplat {

// With a log, the DC draws on the log's pixel surface, grown to the smaller of bounds and kept:
// bounds {0, 0, 300, 100} with kept {200, 400} calls Grow(200, 100). Without a log the DC has no
// pixels.
HDC OpenSurfaceDc(std::shared_ptr<DrawLog> log, const RECT& bounds, bool nonClient, SIZE kept) {
  gdi::DcState state;
  if (log) {
    state.pixels = log->Pixels();
    state.pixels->Grow(std::min(bounds.right, kept.cx), std::min(bounds.bottom, kept.cy));
  }
  state.log = std::move(log);
  state.bounds = bounds;
  state.nonClient = nonClient;
  return gdi::AddDc(state);
}

// Only a surface DC is removed; a memory DC or a dead handle is ignored without an error code.
void CloseSurfaceDc(HDC dc) { gdi::RemoveDc(dc, false); }

// Null both for a dead handle and for a live DC that keeps no log.
std::shared_ptr<DrawLog> SurfaceLog(HDC dc) {
  std::shared_ptr<DrawLog> log;
  gdi::WithDc(dc, [&](gdi::DcState& s) { log = s.log; });
  return log;
}

std::shared_ptr<PixelSurface> SurfacePixels(HDC dc) {
  std::shared_ptr<PixelSurface> pixels;
  gdi::WithDc(dc, [&](gdi::DcState& s) { pixels = s.pixels; });
  return pixels;
}

// Surface DCs and memory DCs are counted together.
size_t LiveDcCount() {
  gdi::DcTable& table = gdi::Table();
  std::lock_guard<std::mutex> guard(table.lock);
  return table.live.size();
}

// A dead DC, or one with no font selected, passes null on, which CellOfFontHandle answers with the
// default cell.
FontCell CellOfDc(HDC dc) {
  HFONT font = nullptr;
  gdi::WithDc(dc, [&](gdi::DcState& s) { font = s.font; });
  return CellOfFontHandle(font);
}

}  // namespace winplat

using winplat::gdi::DcState;
using winplat::gdi::WithDc;

// A null dc is accepted, but a non-null one must be live. The new DC starts with the shared
// default bitmap, its pixels and 1 x 1 bounds, and has no log until a bitmap that has one is
// selected.
HDC WINAPI CreateCompatibleDC(HDC dc) {
  if (dc && !WithDc(dc, [](DcState&) {})) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  DcState state;
  state.memory = true;
  state.bitmap = winplat::gdi::DefaultBitmap();
  state.pixels = winplat::gdi::LookupObject(state.bitmap)->pixels;
  state.bounds = {0, 0, 1, 1};
  return winplat::gdi::AddDc(state);
}

// Only DCs made by CreateCompatibleDC can be removed here; a surface DC's handle fails with
// ERROR_INVALID_HANDLE.
BOOL WINAPI DeleteDC(HDC dc) {
  if (!winplat::gdi::RemoveDc(dc, true)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

// Screen size, depth and dpi come from the profile's [metrics] section, defaulting to 1024 x 768,
// 32 bits and 96; unlisted indices give 0.
int WINAPI GetDeviceCaps(HDC dc, int index) {
  if (!WithDc(dc, [](DcState&) {})) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  switch (index) {
    case TECHNOLOGY:
      return DT_RASDISPLAY;
    case HORZRES:
      return static_cast<int>(winplat::ProfileNumber("metrics", "cxscreen", 1024));
    case VERTRES:
      return static_cast<int>(winplat::ProfileNumber("metrics", "cyscreen", 768));
    case BITSPIXEL:
      return static_cast<int>(winplat::ProfileNumber("metrics", "bitspixel", 32));
    case PLANES:
      return 1;
    case NUMCOLORS:
      return -1;
    case LOGPIXELSX:
    case LOGPIXELSY:
      return static_cast<int>(winplat::ProfileNumber("metrics", "dpi", 96));
    default:
      return 0;
  }
}

HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ object) {
  std::optional<winplat::gdi::GdiObject> found = winplat::gdi::LookupObject(object);
  if (!found) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // A region becomes the clip region; palettes go through SelectPalette.
  if (found->kind == winplat::gdi::ObjectKind::Region)
    return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(ExtSelectClipRgn(dc, static_cast<HRGN>(object), RGN_COPY)));
  // This stays null for a bitmap sent to a surface DC and for a palette; the caller then gets null
  // with ERROR_INVALID_PARAMETER.
  HGDIOBJ previous = nullptr;
  bool live = WithDc(dc, [&](DcState& s) {
    switch (found->kind) {
      case winplat::gdi::ObjectKind::Font:
        // When nothing has been selected, the stock default is reported as the previous object,
        // matching what GetCurrentObject gives.
        previous = s.font ? static_cast<HGDIOBJ>(s.font) : GetStockObject(SYSTEM_FONT);
        s.font = static_cast<HFONT>(object);
        break;
      case winplat::gdi::ObjectKind::Brush:
        previous = s.brush ? static_cast<HGDIOBJ>(s.brush) : GetStockObject(WHITE_BRUSH);
        s.brush = static_cast<HBRUSH>(object);
        break;
      case winplat::gdi::ObjectKind::Pen:
        previous = s.pen ? static_cast<HGDIOBJ>(s.pen) : GetStockObject(BLACK_PEN);
        s.pen = static_cast<HPEN>(object);
        break;
      case winplat::gdi::ObjectKind::Bitmap:
        // Only a memory DC takes a bitmap; its surface becomes the bitmap's.
        if (!s.memory) break;
        // A fresh memory DC reports the default bitmap here. The new bitmap's pixels, log and size
        // replace the DC's, so a 64 x 32 bitmap gives bounds {0, 0, 64, 32}, and later drawing
        // goes to that bitmap.
        previous = s.bitmap;
        s.bitmap = static_cast<HBITMAP>(object);
        s.pixels = found->pixels;
        s.log = found->log;
        s.bounds = {0, 0, found->bitmap.bmWidth, found->bitmap.bmHeight};
        break;
      case winplat::gdi::ObjectKind::Region:
      case winplat::gdi::ObjectKind::Palette:
        break;
    }
  });
  if (!live) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // The DC is live, but nothing was replaced.
  if (!previous) SetLastError(ERROR_INVALID_PARAMETER);
  return previous;
}

// An unknown type gives null with no error code; a dead DC gives null with ERROR_INVALID_HANDLE. A
// surface DC reports a null bitmap.
HGDIOBJ WINAPI GetCurrentObject(HDC dc, UINT type) {
  HGDIOBJ current = nullptr;
  if (!WithDc(dc, [&](DcState& s) {
        if (type == OBJ_FONT) current = s.font ? static_cast<HGDIOBJ>(s.font) : GetStockObject(SYSTEM_FONT);
        if (type == OBJ_BRUSH) current = s.brush ? static_cast<HGDIOBJ>(s.brush) : GetStockObject(WHITE_BRUSH);
        if (type == OBJ_PEN) current = s.pen ? static_cast<HGDIOBJ>(s.pen) : GetStockObject(BLACK_PEN);
        if (type == OBJ_BITMAP) current = s.bitmap;
      })) {
    SetLastError(ERROR_INVALID_HANDLE);
  }
  return current;
}

// A dead DC changes nothing and returns CLR_INVALID without setting an error code; the three
// colour calls below behave the same way.
COLORREF WINAPI SetTextColor(HDC dc, COLORREF color) {
  COLORREF previous = CLR_INVALID;
  WithDc(dc, [&](DcState& s) {
    previous = s.textColor;
    s.textColor = color;
  });
  return previous;
}

COLORREF WINAPI GetTextColor(HDC dc) {
  COLORREF color = CLR_INVALID;
  WithDc(dc, [&](DcState& s) { color = s.textColor; });
  return color;
}

COLORREF WINAPI SetBkColor(HDC dc, COLORREF color) {
  COLORREF previous = CLR_INVALID;
  WithDc(dc, [&](DcState& s) {
    previous = s.backColor;
    s.backColor = color;
  });
  return previous;
}

COLORREF WINAPI GetBkColor(HDC dc) {
  COLORREF color = CLR_INVALID;
  WithDc(dc, [&](DcState& s) { color = s.backColor; });
  return color;
}

// The mode is checked before the DC, so a bad mode on a dead DC reports ERROR_INVALID_PARAMETER,
// while a valid mode on a dead DC returns 0 with no error code.
int WINAPI SetBkMode(HDC dc, int mode) {
  if (mode != TRANSPARENT && mode != OPAQUE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  int previous = 0;
  WithDc(dc, [&](DcState& s) {
    previous = s.backMode;
    s.backMode = mode;
  });
  return previous;
}

// A dead DC gives 0, which is neither TRANSPARENT nor OPAQUE.
int WINAPI GetBkMode(HDC dc) {
  int mode = 0;
  WithDc(dc, [&](DcState& s) { mode = s.backMode; });
  return mode;
}
