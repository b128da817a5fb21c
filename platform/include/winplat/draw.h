// The layer's drawing model: a DC draws into a surface, and a surface keeps a log of
// what was drawn (fills, frames, texts, lines, edges and marks) instead of pixels.
// Windows own two surfaces, their client area and their whole window. Also the font
// model and the system colours every area shares. Layer-only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "win/gdi.h"

namespace winplat {

enum class DrawKind {
  Fill,        // rect filled with color
  Frame,       // one-pixel border of rect in color
  FocusFrame,  // dotted focus frame of rect, drawn by inverting (DrawLog::Add)
  Text,        // one line of text in rect (its cell), clipped to clip
  Line,        // from (rect.left, rect.top) to (rect.right, rect.bottom) in color
  Edge,        // three-dimensional edge of rect (style: an EdgeStyle)
  Mark,        // a control's mark in rect (style: a MarkKind, state: its state bits)
};

// Edges of buttons, client edges and etched lines.
enum EdgeStyle : UINT { kEdgeRaised = 1, kEdgeSunken = 2, kEdgeEtched = 3, kEdgePressed = 4 };
// Marks: check box, radio button, a caption's close box, a combo box's drop-down
// arrow, an icon (state: its number), a scroll bar's arrow buttons; state
// kMarkChecked, kMarkIndeterminate, kMarkGrey, kMarkPushed.
// kMarkTheme: a theme part's placeholder, state (part << 16) | state id.
enum MarkKind : UINT {
  kMarkCheckBox = 1,
  kMarkRadio = 2,
  kMarkClose = 3,
  kMarkDropArrow = 4,
  kMarkIcon = 5,
  kMarkTheme = 6,
  kMarkArrowUp = 7,
  kMarkArrowDown = 8,
  kMarkArrowLeft = 9,
  kMarkArrowRight = 10
};
enum MarkState : UINT { kMarkChecked = 1, kMarkIndeterminate = 2, kMarkGrey = 4, kMarkPushed = 8 };

struct DrawEntry {
  DrawKind kind = DrawKind::Fill;
  RECT rect{};
  RECT clip{};  // texts: the rectangle they were drawn into
  COLORREF color = 0;
  COLORREF background = 0;  // texts drawn in OPAQUE mode
  bool opaque = false;
  std::string text;  // bytes in the ANSI code page
  std::string face;
  LONG fontHeight = 0;         // the font's cell height in pixels
  LONG ascent = 0;             // its baseline below the cell's top
  LONG em = 0;                 // its pixels per em
  std::vector<LONG> advances;  // the advance of each byte of text, as measured
  bool fixedPitch = false;
  bool bold = false;
  bool underline = false;
  int prefix = -1;  // the byte of text underlined by a "&" prefix
  UINT style = 0;   // EdgeStyle or MarkKind
  UINT state = 0;   // MarkState bits
  bool nonClient = false;
  bool pattern = false;  // a fill or frame of a pattern brush: its pixels show it
  // What of the entry still shows: disjoint rectangles in the log's coordinates, its box
  // (EntryBox) within the DC's clip region, less what later fills, opaque texts, copies
  // and the same entry drawn again covered. Kept by the log.
  std::vector<RECT> shown;
};

// Where an entry draws: a text's cell within its clip, a line's pixels from end to end,
// else its rectangle.
RECT EntryBox(const DrawEntry& entry);

// Lists of disjoint rectangles, as entries show: the parts inside `area`, the parts
// outside `cut`, and whether any part lies inside `area`.
std::vector<RECT> ClipRects(const std::vector<RECT>& rects, const RECT& area);
std::vector<RECT> SubtractRect(const std::vector<RECT>& rects, const RECT& cut);
bool RectsMeet(const std::vector<RECT>& rects, const RECT& area);

// The 32-bit pixels of a surface: a window's client area or whole window, or a memory
// bitmap. A pixel keeps its COLORREF; one never drawn on reads as black and is left
// out of pictures.
class PixelSurface {
 public:
  PixelSurface() = default;
  PixelSurface(LONG width, LONG height);

  // At least this size; what was drawn stays where it was.
  void Grow(LONG width, LONG height);
  LONG Width() const;
  LONG Height() const;
  // Fills the part of `rect` on the surface.
  void Fill(const RECT& rect, COLORREF color);
  // False outside the surface.
  bool Set(LONG x, LONG y, COLORREF color);
  bool Get(LONG x, LONG y, COLORREF* color) const;
  // Copies `width` x `height` pixels from (sx, sy) of `source` to (x, y), both clipped;
  // the source may be this surface.
  // `combine` (optional) gives the new colour from the destination's and the source's.
  using Combine = COLORREF (*)(COLORREF destination, COLORREF source);
  void CopyFrom(const PixelSurface& source, LONG sx, LONG sy, LONG x, LONG y, LONG width, LONG height,
                Combine combine = nullptr);
  // Sets each pixel of the part of `rect` on the surface to `paint` of its position and
  // present colour.
  void Apply(const RECT& rect, const std::function<COLORREF(LONG x, LONG y, COLORREF old)>& paint);
  // Every pixel, rows top first: kDrawn | colour for those drawn on, else 0.
  static constexpr uint32_t kDrawn = 0xFF000000u;
  std::vector<uint32_t> Snapshot(LONG* width, LONG* height) const;

 private:
  mutable std::mutex m_lock;
  LONG m_width = 0;
  LONG m_height = 0;
  std::vector<uint32_t> m_pixels;
};

// What one surface was drawn with: the entries still showing, in drawing order. As on
// a screen, what is drawn later hides what it covers: a fill, a text drawn opaque or a
// copy (Cover) takes its area out of every older entry, an entry drawn again the same
// out of its older copies; an entry with nothing left showing is dropped.
class DrawLog {
 public:
  // The surface's pixels, shared with the DCs that draw on it.
  const std::shared_ptr<PixelSurface>& Pixels() const { return m_pixels; }

  // An entry drawn where `area` (disjoint rectangles; null: anywhere) let the DC draw. It
  // shows in its box, or in `entry.shown` when set (an entry copied from another log),
  // within the area; showing nothing, it is not kept. A focus frame is drawn by
  // inverting: drawn again where the newest one of the same rectangle shows, it takes
  // that one away and shows only where that one did not.
  void Add(DrawEntry entry, const std::vector<RECT>* area = nullptr);
  // What lies in `area` was drawn over (a copy): older entries lose that part.
  void Cover(const std::vector<RECT>& area);
  // Drops every entry.
  void Clear();
  std::vector<DrawEntry> Entries() const;

 private:
  // Takes `area` out of what the entries (those the same as `only`, when given) show;
  // drops those left with nothing.
  void HideUnder(const std::vector<RECT>& area, const DrawEntry* only);

  mutable std::mutex m_lock;
  std::vector<DrawEntry> m_entries;
  std::shared_ptr<PixelSurface> m_pixels = std::make_shared<PixelSurface>();
};

// A DC drawing into `log` (GetDC, BeginPaint, GetWindowDC); `bounds` is the surface in
// its own coordinates, of which the log's pixels keep at most `kept` from the origin.
// Released with CloseSurfaceDc.
HDC OpenSurfaceDc(std::shared_ptr<DrawLog> log, const RECT& bounds, bool nonClient, SIZE kept = {INT32_MAX, INT32_MAX});
void CloseSurfaceDc(HDC dc);
// The log behind a DC: a window's surface's, a memory DC's bitmap's (null for the
// default bitmap and the screen DC). BitBlt with SRCCOPY copies the entries a bitmap's
// copied part holds to the target's log.
std::shared_ptr<DrawLog> SurfaceLog(HDC dc);
// The pixels a DC draws on (a window's surface, a memory DC's bitmap); null for the
// screen DC.
std::shared_ptr<PixelSurface> SurfacePixels(HDC dc);
// Live DCs and GDI objects the program made (stock objects not counted), for tests that
// check that every one is given back.
size_t LiveDcCount();
size_t LiveGdiObjectCount();

// Layer drawing without a Windows call of its own: edges, marks, focus frames, lines.
void DrawEdgeRect(HDC dc, const RECT& rect, EdgeStyle style);
void DrawMark(HDC dc, const RECT& rect, MarkKind kind, UINT state);
void DrawFocusFrame(HDC dc, const RECT& rect);
void DrawLine(HDC dc, POINT from, POINT to, COLORREF color);

// The font model. A font's cell height and ascent come from the profile's [fonts]
// table ("face|height=cell,ascent"); height 0 is the default entry (default_height,
// default_ascent), also used by a DC without a font, and a face or height the table
// lacks is scaled from it. Its pixels per em are the LOGFONT's character height (a
// negative lfHeight; a positive one is a cell height). Characters are as wide as
// Windows' fonts draw them: the faces the profile names fixed (fixed_faces, Courier New
// by default) advance 0.6 em each; every other face has the advances of a proportional
// font (Liberation Sans, regular or bold from weight 600) for the characters of code
// page 1252, measured in whole pixels at the profile's sizes and scaled from the
// font's units at the others. A character without an advance of its own (another
// script, a control character) is as wide as the average.
struct FontWidths;
struct FontCell {
  LONG height = 13;
  LONG ascent = 11;
  LONG em = 11;  // pixels per em
  bool bold = false;
  bool fixedPitch = false;
  LOGFONTA font{};
  const FontWidths* widths = nullptr;  // shared by every cell of this size and style

  // Pixels of one character.
  LONG Advance(char16_t unit) const;
  // The average width (as dialog base units measure it: the 52 letters of the alphabet)
  // and the widest advance.
  LONG Average() const;
  LONG Maximum() const;
  // The advance of each byte of text in the ANSI code page: the two bytes of a
  // double-byte character are two average widths.
  std::vector<LONG> Advances(std::string_view ansi) const;
  LONG Width(std::string_view ansi) const;
  LONG Width(std::u16string_view wide) const;
};
FontCell CellOfFont(const LOGFONTA& font);
// The cell of a font object (the default entry for NULL or a handle that is no font).
FontCell CellOfFontHandle(HFONT font);
// The cell of the font selected into a DC.
FontCell CellOfDc(HDC dc);
// A text entry of `text` drawn in `cell` with its top-left corner at `at`, each byte
// advancing as `advances` gives; clipped to `clip` (null: to its own rectangle).
DrawEntry TextEntry(const FontCell& cell, const std::string& text, std::vector<LONG> advances, POINT at,
                    const RECT* clip);

// System colours by COLOR_ index, from the profile's [colors]; black for an unknown
// index. Their brushes are stock objects (never deleted).
COLORREF SystemColor(int index);
HBRUSH SystemColorBrush(int index);
// The colour of a brush (a brush handle or a system colour index + 1); false when it
// is none or a null brush.
bool BrushColor(HBRUSH brush, COLORREF* color);

}  // namespace winplat
