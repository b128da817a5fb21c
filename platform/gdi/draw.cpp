// Drawing: each operation on a DC appends an entry to its surface's draw log.
#include <algorithm>

#include "platform/gdi/dc_table.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/raster.h"
#include "win/kernel.h"
#include "winplat/draw.h"

namespace winplat {

namespace {

// Entries a long-lived surface may gather without being repainted (a window drawn
// on through GetDC again and again) stop at this many; the oldest go first.
constexpr size_t kMaxEntries = 20000;

// Zero or negative width or height counts as empty, so Meet of two disjoint rectangles is empty.
bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

RECT Meet(const RECT& a, const RECT& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

// Whether drawing the entry paints over what lies under its box.
bool Hides(const DrawEntry& e) { return e.kind == DrawKind::Fill || (e.kind == DrawKind::Text && e.opaque); }

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Whether two entries draw the same thing at the same place.
bool Same(const DrawEntry& a, const DrawEntry& b) {
  // Every field except shown is compared, so two entries match even when different parts of them
  // are still visible.
  return a.kind == b.kind && SameRect(a.rect, b.rect) && SameRect(a.clip, b.clip) && a.color == b.color &&
         a.background == b.background && a.opaque == b.opaque && a.text == b.text && a.face == b.face &&
         a.fontHeight == b.fontHeight && a.ascent == b.ascent && a.em == b.em && a.advances == b.advances &&
         a.fixedPitch == b.fixedPitch && a.bold == b.bold && a.underline == b.underline && a.prefix == b.prefix &&
         a.style == b.style && a.state == b.state && a.nonClient == b.nonClient && a.pattern == b.pattern;
}

// Adds an entry to the DC's surface where the DC may draw; false on a dead DC. The
// screen DC and a memory DC without a bitmap of its own keep no log: what they draw is
// accepted and lost.
bool AddToDc(HDC dc, DrawEntry entry) {
  // Open fails for a dead DC; whether the entry is kept depends on the DC's log, as Raster::Log
  // decides.
  gdi::Raster raster;
  if (!raster.Open(dc)) return false;
  raster.Log(std::move(entry));
  return true;
}

}  // namespace

// Text is cut to its clip. A line keeps its end points in rect, so its box covers both of them:
// from (5, 2) to (1, 8) gives {1, 2, 6, 9}.
RECT EntryBox(const DrawEntry& e) {
  if (e.kind == DrawKind::Text) return Meet(e.rect, e.clip);
  if (e.kind == DrawKind::Line)
    return {std::min(e.rect.left, e.rect.right), std::min(e.rect.top, e.rect.bottom),
            std::max(e.rect.left, e.rect.right) + 1, std::max(e.rect.top, e.rect.bottom) + 1};
  return e.rect;
}

// Parts outside area are dropped, so the result never holds an empty rectangle.
std::vector<RECT> ClipRects(const std::vector<RECT>& rects, const RECT& area) {
  std::vector<RECT> out;
  for (const RECT& r : rects) {
    const RECT part = Meet(r, area);
    if (!Empty(part)) out.push_back(part);
  }
  return out;
}

// Each rectangle that meets cut splits into at most four pieces that do not overlap: full-width
// bands above and below the overlap, then left and right pieces beside it. For example {0,0,10,10}
// less {2,2,5,5} gives {0,0,10,2}, {0,5,10,10}, {0,2,2,5} and {5,2,10,5}.
std::vector<RECT> SubtractRect(const std::vector<RECT>& rects, const RECT& cut) {
  std::vector<RECT> out;
  for (const RECT& from : rects) {
    const RECT overlap = Meet(from, cut);
    if (Empty(overlap)) {
      out.push_back(from);
      continue;
    }
    const RECT pieces[] = {{from.left, from.top, from.right, overlap.top},
                           {from.left, overlap.bottom, from.right, from.bottom},
                           {from.left, overlap.top, overlap.left, overlap.bottom},
                           {overlap.right, overlap.top, from.right, overlap.bottom}};
    for (const RECT& piece : pieces)
      if (!Empty(piece)) out.push_back(piece);
  }
  return out;
}

bool RectsMeet(const std::vector<RECT>& rects, const RECT& area) {
  for (const RECT& r : rects)
    if (!Empty(Meet(r, area))) return true;
  return false;
}

// The visible part starts as entry.shown or, if that is empty, the entry's box. When area is
// given, it is limited to the union of area's rectangles; otherwise it is cut to the entry's own
// box.
void DrawLog::Add(DrawEntry entry, const std::vector<RECT>* area) {
  std::vector<RECT> shown = entry.shown.empty() ? std::vector<RECT>{EntryBox(entry)} : entry.shown;
  if (area) {
    std::vector<RECT> inside;
    for (const RECT& a : *area)
      for (const RECT& r : ClipRects(shown, a)) inside.push_back(r);
    shown.swap(inside);
  } else {
    shown = ClipRects(shown, EntryBox(entry));
  }
  std::lock_guard<std::mutex> guard(m_lock);
  // A focus frame drawn again on the same rect removes the latest matching frame and loses every
  // part the old one showed, so drawing twice over a fully shown frame leaves neither.
  if (entry.kind == DrawKind::FocusFrame) {
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
      if (it->kind != DrawKind::FocusFrame || !SameRect(it->rect, entry.rect)) continue;
      for (const RECT& r : it->shown) shown = SubtractRect(shown, r);
      // std::next(it).base() is the forward iterator to the element that it points at.
      m_entries.erase(std::next(it).base());
      break;
    }
  }
  if (shown.empty()) return;
  entry.shown = shown;
  // The entry is not yet in m_entries, so it cannot hide itself. A fill or an opaque text hides
  // older entries of every kind under it; other kinds hide only older entries identical to them,
  // so repeated redraws do not pile up.
  HideUnder(entry.shown, Hides(entry) ? nullptr : &entry);
  // At 20000 entries the oldest 10000 are dropped in one step.
  if (m_entries.size() >= kMaxEntries) m_entries.erase(m_entries.begin(), m_entries.begin() + kMaxEntries / 2);
  m_entries.push_back(std::move(entry));
}

void DrawLog::Cover(const std::vector<RECT>& area) {
  std::lock_guard<std::mutex> guard(m_lock);
  HideUnder(area, nullptr);
}

// With only null, every entry is cut; otherwise only entries Same as *only are. Entries with
// nothing left shown are removed.
void DrawLog::HideUnder(const std::vector<RECT>& area, const DrawEntry* only) {
  std::vector<DrawEntry> kept;
  kept.reserve(m_entries.size());
  for (DrawEntry& e : m_entries) {
    if (only && !Same(e, *only)) {
      kept.push_back(std::move(e));
      continue;
    }
    for (const RECT& cut : area)
      if (RectsMeet(e.shown, cut)) e.shown = SubtractRect(e.shown, cut);
    if (!e.shown.empty()) kept.push_back(std::move(e));
  }
  m_entries.swap(kept);
}

void DrawLog::Clear() {
  std::lock_guard<std::mutex> guard(m_lock);
  m_entries.clear();
}

// A copy is taken under the lock, so the caller can read it while drawing goes on.
std::vector<DrawEntry> DrawLog::Entries() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_entries;
}

void DrawEdgeRect(HDC dc, const RECT& rect, EdgeStyle style) {
  DrawEntry e;
  e.kind = DrawKind::Edge;
  e.rect = rect;
  e.style = style;
  AddToDc(dc, e);
}

void DrawMark(HDC dc, const RECT& rect, MarkKind kind, UINT state) {
  DrawEntry e;
  e.kind = DrawKind::Mark;
  e.rect = rect;
  e.style = kind;
  e.state = state;
  AddToDc(dc, e);
}

// The entry goes through DrawLog::Add's focus-frame pairing.
void DrawFocusFrame(HDC dc, const RECT& rect) {
  DrawEntry e;
  e.kind = DrawKind::FocusFrame;
  e.rect = rect;
  e.color = SystemColor(8 /* COLOR_WINDOWTEXT */);
  AddToDc(dc, e);
}

void DrawLine(HDC dc, POINT from, POINT to, COLORREF color) {
  DrawEntry e;
  e.kind = DrawKind::Line;
  e.rect = {from.x, from.y, to.x, to.y};
  e.color = color;
  AddToDc(dc, e);
}

}  // namespace winplat

namespace {

// The checks run in this order: rect, then brush, then DC. A brush with no ink succeeds without
// logging or painting.
int FillOrFrame(HDC dc, const RECT* rect, HBRUSH brush, winplat::DrawKind kind) {
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  winplat::gdi::Ink ink;
  if (!winplat::gdi::InkOfBrush(brush, &ink)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  winplat::gdi::Raster raster;
  if (!raster.Open(dc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (ink.kind == winplat::gdi::Ink::Kind::None) return 1;
  // A pattern shows in the pixels only: pictures leave its entry to them.
  winplat::DrawEntry e;
  e.kind = kind;
  e.rect = *rect;
  e.color = ink.color;
  e.pattern = ink.kind == winplat::gdi::Ink::Kind::Pattern;
  raster.Log(e);
  const RECT r = raster.ToDevice(*rect);
  // An empty device rect is still logged but paints nothing.
  if (winplat::gdi::IsEmpty(r)) return 1;
  if (kind == winplat::DrawKind::Fill) {
    raster.Paint(r, ink, false);
    return 1;
  }
  // The frame is one pixel wide, with the side pieces placed between the top and bottom rows so no
  // pixel is painted twice: {0,0,4,3} gives {0,0,4,1}, {0,2,4,3}, {0,1,1,2} and {3,1,4,2}.
  const RECT edges[] = {{r.left, r.top, r.right, r.top + 1},
                        {r.left, r.bottom - 1, r.right, r.bottom},
                        {r.left, r.top + 1, r.left + 1, r.bottom - 1},
                        {r.right - 1, r.top + 1, r.right, r.bottom - 1}};
  for (const RECT& edge : edges) raster.Paint(edge, ink, false);
  return 1;
}

}  // namespace

int WINAPI FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  return FillOrFrame(dc, rect, brush, winplat::DrawKind::Fill);
}

int WINAPI FrameRect(HDC dc, const RECT* rect, HBRUSH brush) {
  return FillOrFrame(dc, rect, brush, winplat::DrawKind::Frame);
}

BOOL WINAPI DrawFocusRect(HDC dc, const RECT* rect) {
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // DrawFocusFrame reports nothing, so the DC is checked here; the frame is logged only, and no
  // pixels are painted.
  if (!winplat::gdi::WithDc(dc, [](winplat::gdi::DcState&) {})) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  winplat::DrawFocusFrame(dc, *rect);
  return TRUE;
}
