// The object table: fonts and solid brushes made by the program, in a table like the
// DC table's; stock objects and system colour brushes at fixed values beside it.
#include "platform/gdi/objects.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "win/win.h"
#include "winplat/draw.h"
#include "winplat/faults.h"
#include "winplat/machine.h"

namespace winplat::gdi {

namespace {

// Table handles start here and grow by kObjectStep. The stock range, the system brush range and
// the default bitmap all lie below this value, so LookupObject can test those fixed values before
// it searches the table.
constexpr uintptr_t kFirstObject = 0x02000010;
constexpr uintptr_t kObjectStep = 4;
constexpr uintptr_t kStockBase = 0x01800000;     // + 4 x stock index
constexpr uintptr_t kSysBrushBase = 0x01900000;  // + 4 x colour index
constexpr uintptr_t kDefaultBitmap = 0x01A00000;
// Every index from 0 to DEFAULT_GUI_FONT falls inside the stock range. An index in that range with
// no case in StockObject still finds nothing.
constexpr int kStockCount = DEFAULT_GUI_FONT + 1;
// System colour indices run from 0 to 30. Both SystemColorBrush and LookupObject use this bound.
constexpr int kSysColorCount = 31;

// Objects are keyed by handle value. `next` only grows, so a deleted handle is not issued again
// until the reset callback restarts the numbering.
struct ObjectTable {
  std::mutex lock;
  std::map<uintptr_t, GdiObject> objects;
  uintptr_t next = kFirstObject;
};

// Never destroyed: product statics may delete objects after main returns.
ObjectTable& Table() {
  // The table is built once, on first use. The reset callback empties it and sets `next` back to
  // kFirstObject under the table's lock. Handles issued after a reset can therefore repeat values
  // issued before it.
  static ObjectTable* const table = [] {
    auto* t = new ObjectTable;
    RegisterReset("gdi-objects", [t] {
      std::lock_guard<std::mutex> guard(t->lock);
      t->objects.clear();
      t->next = kFirstObject;
    });
    return t;
  }();
  return *table;
}

// Every lookup of the default bitmap gets a copy of this one pointer. All of them share the same 1
// x 1 surface, which is allocated once.
const std::shared_ptr<PixelSurface>& DefaultPixels() {
  static const auto* const pixels = new std::shared_ptr<PixelSurface>(std::make_shared<PixelSurface>(1, 1));
  return *pixels;
}

// Builds the object as a value and does not add it to the table. `stock` decides whether
// DeleteObject really removes it.
GdiObject SolidBrush(COLORREF color, bool stock) {
  GdiObject o;
  o.kind = ObjectKind::Brush;
  o.stock = stock;
  o.brush.lbStyle = BS_SOLID;
  o.brush.lbColor = color;
  return o;
}

// Pens get width 1, or 0 for PS_NULL, the same as CreatePen gives them.
GdiObject StockPen(COLORREF color, UINT style) {
  GdiObject o;
  o.kind = ObjectKind::Pen;
  o.stock = true;
  o.pen.lopnStyle = style;
  o.pen.lopnWidth.x = style == PS_NULL ? 0 : 1;
  o.pen.lopnColor = color;
  return o;
}

// strncpy writes at most LF_FACESIZE - 1 bytes. The last byte keeps its zero from `font{}`, so the
// face name is always terminated.
GdiObject StockFont(const char* face, LONG height) {
  GdiObject o;
  o.kind = ObjectKind::Font;
  o.stock = true;
  o.font.lfHeight = height;
  o.font.lfWeight = FW_NORMAL;
  o.font.lfCharSet = DEFAULT_CHARSET;
  std::strncpy(o.font.lfFaceName, face, LF_FACESIZE - 1);
  return o;
}

// Builds a new object on every call and stores nothing. Indices without a case give nothing, which
// makes GetStockObject return null and LookupObject fail for their values.
std::optional<GdiObject> StockObject(int index) {
  switch (index) {
    case WHITE_BRUSH:
      return SolidBrush(RGB(255, 255, 255), true);
    case LTGRAY_BRUSH:
      return SolidBrush(RGB(192, 192, 192), true);
    case GRAY_BRUSH:
      return SolidBrush(RGB(128, 128, 128), true);
    case DKGRAY_BRUSH:
      return SolidBrush(RGB(64, 64, 64), true);
    case BLACK_BRUSH:
      return SolidBrush(RGB(0, 0, 0), true);
    case NULL_BRUSH: {
      // With BS_NULL the brush is not solid, so BrushColor rejects it and InkOfBrush gives no
      // paint.
      GdiObject o = SolidBrush(0, true);
      o.brush.lbStyle = BS_NULL;
      return o;
    }
    case WHITE_PEN:
      return StockPen(RGB(255, 255, 255), PS_SOLID);
    case BLACK_PEN:
      return StockPen(RGB(0, 0, 0), PS_SOLID);
    case NULL_PEN:
      return StockPen(0, PS_NULL);
    // The system font measures as the default entry (height 0), a DC without a font.
    case SYSTEM_FONT:
      return StockFont("System", 0);
    case DEFAULT_GUI_FONT:
      return StockFont("MS Shell Dlg", -11);
    case DEFAULT_PALETTE: {
      GdiObject o;
      o.kind = ObjectKind::Palette;
      o.stock = true;
      // GetObjectA copies this count out as a single WORD.
      o.paletteEntries = 20;
      return o;
    }
    default:
      return std::nullopt;
  }
}

}  // namespace

// Stores a copy of the object under the lock. The first handle is 0x02000010 and the next is
// 0x02000014.
HGDIOBJ AddObject(const GdiObject& object) {
  ObjectTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  uintptr_t value = table.next;
  table.next += kObjectStep;
  table.objects[value] = object;
  return reinterpret_cast<HGDIOBJ>(value);
}

// The fixed values are checked without the lock, and only the table needs it. A value must be in
// range and a multiple of the step from the base. For example, 0x01800006 fails the step test,
// falls through to the table and is not found there.
std::optional<GdiObject> LookupObject(HGDIOBJ object) {
  const uintptr_t value = reinterpret_cast<uintptr_t>(object);
  if (value >= kStockBase && value < kStockBase + kObjectStep * kStockCount && (value - kStockBase) % kObjectStep == 0)
    return StockObject(static_cast<int>((value - kStockBase) / kObjectStep));
  if (value == kDefaultBitmap) {
    GdiObject o;
    o.kind = ObjectKind::Bitmap;
    o.stock = true;
    // In BITMAP field order this is a 1 x 1 bitmap with one plane, one bit per pixel and rows 2
    // bytes wide. Because it is one-bit, a pattern brush made from it paints as mono in
    // InkOfBrush.
    o.bitmap = {0, 1, 1, 2, 1, 1, nullptr};
    o.pixels = DefaultPixels();
    return o;
  }
  // System colour brushes are rebuilt from SystemColor on every lookup and are marked stock, so
  // DeleteObject leaves them alone.
  if (value >= kSysBrushBase && value < kSysBrushBase + kObjectStep * kSysColorCount &&
      (value - kSysBrushBase) % kObjectStep == 0)
    return SolidBrush(SystemColor(static_cast<int>((value - kSysBrushBase) / kObjectStep)), true);
  ObjectTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  // The caller gets a copy, so a later DeleteObject does not change it. `pixels` and `log` are
  // still shared with the stored entry.
  auto it = table.objects.find(value);
  if (it == table.objects.end()) return std::nullopt;
  return it->second;
}

HBITMAP DefaultBitmap() { return reinterpret_cast<HBITMAP>(kDefaultBitmap); }

}  // namespace winplat::gdi

namespace winplat {

// Counts only table entries. Stock objects, system colour brushes and the default bitmap are never
// counted.
size_t LiveGdiObjectCount() {
  gdi::ObjectTable& table = gdi::Table();
  std::lock_guard<std::mutex> guard(table.lock);
  return table.objects.size();
}

HBRUSH SystemColorBrush(int index) {
  if (index < 0 || index >= gdi::kSysColorCount) return nullptr;
  // Index 5 gives 0x01900000 + 4 x 5 = 0x01900014.
  return reinterpret_cast<HBRUSH>(gdi::kSysBrushBase + gdi::kObjectStep * static_cast<uintptr_t>(index));
}

// Values 1 to 31 are read as a system colour index + 1, so the value 6 gives SystemColor(5). Other
// values must be solid brushes. Null and pattern brushes give false, and so does 0, because
// LookupObject finds no object for it.
bool BrushColor(HBRUSH brush, COLORREF* color) {
  const uintptr_t value = reinterpret_cast<uintptr_t>(brush);
  if (value > 0 && value <= static_cast<uintptr_t>(gdi::kSysColorCount)) {
    *color = SystemColor(static_cast<int>(value) - 1);
    return true;
  }
  std::optional<gdi::GdiObject> object = gdi::LookupObject(brush);
  if (!object || object->kind != gdi::ObjectKind::Brush || object->brush.lbStyle != BS_SOLID) return false;
  *color = object->brush.lbColor;
  return true;
}

}  // namespace winplat

using winplat::gdi::GdiObject;
using winplat::gdi::LookupObject;
using winplat::gdi::ObjectKind;

HFONT WINAPI CreateFontIndirectA(const LOGFONTA* font) {
  if (!font) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // A fault set for this call is matched against the face name. The name is read with strnlen, so
  // an unterminated name is read only up to LF_FACESIZE bytes. The error code is returned through
  // SetLastError.
  if (auto code = winplat::Faults().Check("CreateFontIndirectA",
                                          std::string(font->lfFaceName, strnlen(font->lfFaceName, LF_FACESIZE)))) {
    SetLastError(*code);
    return nullptr;
  }
  GdiObject o;
  o.kind = ObjectKind::Font;
  o.font = *font;
  // The stored copy is terminated even when the caller's face name filled the whole array.
  o.font.lfFaceName[LF_FACESIZE - 1] = '\0';
  return static_cast<HFONT>(winplat::gdi::AddObject(o));
}

HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
  if (auto code = winplat::Faults().Check("CreateSolidBrush")) {
    SetLastError(*code);
    return nullptr;
  }
  return static_cast<HBRUSH>(winplat::gdi::AddObject(winplat::gdi::SolidBrush(color, false)));
}

HBRUSH WINAPI CreatePatternBrush(HBITMAP bitmap) {
  // The bitmap is checked before any fault, so a bad handle always gives ERROR_INVALID_HANDLE.
  std::optional<GdiObject> found = LookupObject(bitmap);
  if (!found || found->kind != ObjectKind::Bitmap || !found->pixels) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (auto code = winplat::Faults().Check("CreatePatternBrush")) {
    SetLastError(*code);
    return nullptr;
  }
  GdiObject o;
  o.kind = ObjectKind::Brush;
  o.brush.lbStyle = BS_PATTERN;
  // lbHatch keeps the bitmap's handle value only, and GetObjectA reports it. The pixels come from
  // the copy below.
  o.brush.lbHatch = reinterpret_cast<ULONG_PTR>(bitmap);
  o.bitmap = found->bitmap;
  // The brush keeps a copy: the bitmap may go first.
  const LONG width = found->bitmap.bmWidth, height = found->bitmap.bmHeight;
  // The size comes from bmWidth and bmHeight, not from the surface. CopyFrom skips anything
  // outside either surface, so those parts of the copy stay zero.
  o.pixels = std::make_shared<winplat::PixelSurface>(width, height);
  o.pixels->CopyFrom(*found->pixels, 0, 0, 0, 0, width, height);
  return static_cast<HBRUSH>(winplat::gdi::AddObject(o));
}

HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH* brush) {
  // A pattern style goes to CreatePatternBrush, with lbHatch taken as the bitmap handle. Any style
  // other than solid, null or pattern is rejected.
  if (brush && brush->lbStyle == BS_PATTERN) return CreatePatternBrush(reinterpret_cast<HBITMAP>(brush->lbHatch));
  if (!brush || (brush->lbStyle != BS_SOLID && brush->lbStyle != BS_NULL)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (auto code = winplat::Faults().Check("CreateBrushIndirect")) {
    SetLastError(*code);
    return nullptr;
  }
  GdiObject o = winplat::gdi::SolidBrush(brush->lbColor, false);
  o.brush.lbStyle = brush->lbStyle;
  // A null brush stores colour 0, whatever the caller passed.
  if (brush->lbStyle == BS_NULL) o.brush.lbColor = 0;
  return static_cast<HBRUSH>(winplat::gdi::AddObject(o));
}

HGDIOBJ WINAPI GetStockObject(int index) {
  // Negative or unknown indices give null. WHITE_BRUSH (0) maps to kStockBase itself.
  if (!winplat::gdi::StockObject(index)) return nullptr;
  return reinterpret_cast<HGDIOBJ>(winplat::gdi::kStockBase +
                                   winplat::gdi::kObjectStep * static_cast<uintptr_t>(index));
}

BOOL WINAPI DeleteObject(HGDIOBJ object) {
  std::optional<GdiObject> found = LookupObject(object);
  if (!found) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Stock objects report success and are left unchanged.
  if (found->stock) return TRUE;
  winplat::gdi::ObjectTable& table = winplat::gdi::Table();
  std::lock_guard<std::mutex> guard(table.lock);
  // The lock is dropped between the lookup and the erase. If another thread deleted the same
  // handle in between, erasing a key that is already gone does nothing.
  table.objects.erase(reinterpret_cast<uintptr_t>(object));
  return TRUE;
}

int WINAPI GetObjectA(HGDIOBJ object, int size, LPVOID buffer) {
  std::optional<GdiObject> found = LookupObject(object);
  if (!found) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  // A brush is the default case. Regions have no structure here and are refused.
  const void* data = &found->brush;
  int length = sizeof(LOGBRUSH);
  if (found->kind == ObjectKind::Font) {
    data = &found->font;
    length = sizeof(LOGFONTA);
  } else if (found->kind == ObjectKind::Pen) {
    data = &found->pen;
    length = sizeof(LOGPEN);
  } else if (found->kind == ObjectKind::Bitmap) {
    data = &found->bitmap;
    length = sizeof(BITMAP);
  } else if (found->kind == ObjectKind::Palette) {
    data = &found->paletteEntries;
    length = sizeof(WORD);
  } else if (found->kind == ObjectKind::Region) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // With no buffer, the call returns the size a full copy needs.
  if (!buffer) return length;
  if (size < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // A short buffer gets a truncated copy. For example, asking for 10 bytes of a font copies 10
  // bytes and returns 10, and a size of 0 copies nothing and returns 0.
  const int copied = size < length ? size : length;
  std::memcpy(buffer, data, static_cast<size_t>(copied));
  return copied;
}

DWORD WINAPI GetObjectType(HGDIOBJ object) {
  std::optional<GdiObject> found = LookupObject(object);
  if (!found) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  switch (found->kind) {
    case ObjectKind::Font:
      return OBJ_FONT;
    case ObjectKind::Pen:
      return OBJ_PEN;
    case ObjectKind::Bitmap:
      return OBJ_BITMAP;
    case ObjectKind::Region:
      return OBJ_REGION;
    case ObjectKind::Palette:
      return OBJ_PAL;
    default:
      // Only Brush reaches here.
      return OBJ_BRUSH;
  }
}
