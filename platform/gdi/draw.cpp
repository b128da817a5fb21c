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

bool Inside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

// Adds an entry to the DC's surface; false on a dead DC. The screen DC and a memory
// DC without a bitmap of its own keep no log: what they draw is accepted and lost.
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
  // A pattern shows in the pixels only: its entry is a fill, which pictures leave to them.
  winplat::DrawEntry e;
  e.kind = ink.kind == winplat::gdi::Ink::Kind::Solid ? kind : winplat::DrawKind::Fill;
  e.rect = *rect;
  e.color = ink.color;
  raster.Log(e);
  const RECT r = raster.ToDevice(*rect);
  if (winplat::gdi::IsEmpty(r)) return 1;
  if (kind == winplat::DrawKind::Fill) {
    raster.Paint(r, ink, false);
    return 1;
  }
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
