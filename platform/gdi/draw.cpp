// Drawing: each operation on a DC appends an entry to its surface's draw log.
#include <algorithm>

#include "platform/gdi/dc_table.h"
#include "platform/gdi/objects.h"
#include "win/kernel.h"
#include "winplat/draw.h"

namespace winplat {

namespace {

// Entries a long-lived surface may gather without being repainted (a window drawn
// on through GetDC again and again) stop at this many; the oldest go first.
constexpr size_t kMaxEntries = 20000;

bool Inside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

// Adds an entry to the DC's surface; false on a dead DC. Memory and screen DCs keep
// no log: what they draw is accepted and lost.
bool AddToDc(HDC dc, DrawEntry entry) {
  std::shared_ptr<DrawLog> log;
  if (!gdi::WithDc(dc, [&](gdi::DcState& s) {
        log = s.log;
        entry.nonClient = s.nonClient;
      }))
    return false;
  if (log) log->Add(std::move(entry));
  return true;
}

}  // namespace

void DrawLog::Add(DrawEntry entry) {
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_entries.size() >= kMaxEntries) m_entries.erase(m_entries.begin(), m_entries.begin() + kMaxEntries / 2);
  m_entries.push_back(std::move(entry));
}

void DrawLog::Clear(const RECT* area) {
  std::lock_guard<std::mutex> guard(m_lock);
  if (!area) {
    m_entries.clear();
    return;
  }
  std::vector<DrawEntry> kept;
  for (DrawEntry& e : m_entries) {
    RECT box = e.rect;
    if (e.kind == DrawKind::Line) {
      box = {std::min(e.rect.left, e.rect.right), std::min(e.rect.top, e.rect.bottom),
             std::max(e.rect.left, e.rect.right), std::max(e.rect.top, e.rect.bottom)};
    }
    if (!Inside(box, *area)) kept.push_back(std::move(e));
  }
  m_entries.swap(kept);
}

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

RECT Intersect(const RECT& a, const RECT& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

// Paints a fill or a one-pixel frame on the DC's pixels, within its surface.
void Paint(HDC dc, const RECT& rect, COLORREF color, winplat::DrawKind kind) {
  std::shared_ptr<winplat::PixelSurface> pixels;
  POINT origin{};
  RECT bounds{};
  winplat::gdi::WithDc(dc, [&](winplat::gdi::DcState& s) {
    pixels = s.pixels;
    origin = s.origin;
    bounds = s.bounds;
  });
  if (!pixels) return;
  const RECT r{rect.left - origin.x, rect.top - origin.y, rect.right - origin.x, rect.bottom - origin.y};
  if (r.right <= r.left || r.bottom <= r.top) return;
  if (kind == winplat::DrawKind::Fill) {
    pixels->Fill(Intersect(r, bounds), color);
    return;
  }
  const RECT edges[] = {{r.left, r.top, r.right, r.top + 1},
                        {r.left, r.bottom - 1, r.right, r.bottom},
                        {r.left, r.top, r.left + 1, r.bottom},
                        {r.right - 1, r.top, r.right, r.bottom}};
  for (const RECT& edge : edges) pixels->Fill(Intersect(edge, bounds), color);
}

int FillOrFrame(HDC dc, const RECT* rect, HBRUSH brush, winplat::DrawKind kind) {
  COLORREF color = 0;
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const bool solid = winplat::BrushColor(brush, &color);
  std::optional<winplat::gdi::GdiObject> object = winplat::gdi::LookupObject(brush);
  const bool hollow = object && object->kind == winplat::gdi::ObjectKind::Brush && object->brush.lbStyle == BS_NULL;
  if (!solid && !hollow) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  winplat::DrawEntry e;
  e.kind = kind;
  e.rect = *rect;
  e.color = color;
  if (!solid) return winplat::gdi::WithDc(dc, [](winplat::gdi::DcState&) {}) ? 1 : 0;
  if (!winplat::AddToDc(dc, e)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  Paint(dc, *rect, color, kind);
  return 1;
}

}  // namespace

int WINAPI FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  return FillOrFrame(dc, rect, brush, winplat::DrawKind::Fill);
}

int WINAPI FrameRect(HDC dc, const RECT* rect, HBRUSH brush) {
  return FillOrFrame(dc, rect, brush, winplat::DrawKind::Frame);
}
