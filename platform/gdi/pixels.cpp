// The pixels of surfaces: a lock around a plain array of 32-bit values.
#include <algorithm>

#include "winplat/draw.h"

namespace winplat {

// All pixels start as 0, which is black and not yet drawn.
PixelSurface::PixelSurface(LONG width, LONG height) { Grow(width, height); }

// Never shrinks: each side becomes the larger of the old and the new value. A 2 x 2 surface grown
// to 3 x 1 becomes 3 x 2. Old rows keep their coordinates, and new pixels are zero.
void PixelSurface::Grow(LONG width, LONG height) {
  std::lock_guard<std::mutex> guard(m_lock);
  if (width <= m_width && height <= m_height) return;
  const LONG w = std::max(width, m_width), h = std::max(height, m_height);
  std::vector<uint32_t> grown(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  for (LONG y = 0; y < m_height; ++y)
    std::copy_n(m_pixels.begin() + static_cast<ptrdiff_t>(y) * m_width, m_width,
                grown.begin() + static_cast<ptrdiff_t>(y) * w);
  m_pixels.swap(grown);
  m_width = w;
  m_height = h;
}

LONG PixelSurface::Width() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_width;
}

LONG PixelSurface::Height() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_height;
}

// The rectangle is cut to the surface, so negative or oversized edges are safe to pass. Each pixel
// stores kDrawn together with the low 24 bits of the colour.
void PixelSurface::Fill(const RECT& rect, COLORREF color) {
  std::lock_guard<std::mutex> guard(m_lock);
  const LONG left = std::max<LONG>(rect.left, 0), right = std::min(rect.right, m_width);
  const LONG top = std::max<LONG>(rect.top, 0), bottom = std::min(rect.bottom, m_height);
  for (LONG y = top; y < bottom; ++y)
    for (LONG x = left; x < right; ++x) m_pixels[static_cast<size_t>(y) * m_width + x] = kDrawn | (color & 0xFFFFFF);
}

bool PixelSurface::Set(LONG x, LONG y, COLORREF color) {
  std::lock_guard<std::mutex> guard(m_lock);
  if (x < 0 || y < 0 || x >= m_width || y >= m_height) return false;
  m_pixels[static_cast<size_t>(y) * m_width + x] = kDrawn | (color & 0xFFFFFF);
  return true;
}

bool PixelSurface::Get(LONG x, LONG y, COLORREF* color) const {
  std::lock_guard<std::mutex> guard(m_lock);
  if (x < 0 || y < 0 || x >= m_width || y >= m_height) return false;
  *color = m_pixels[static_cast<size_t>(y) * m_width + x] & 0xFFFFFF;
  return true;
}

void PixelSurface::CopyFrom(const PixelSurface& source, LONG sx, LONG sy, LONG x, LONG y, LONG width, LONG height,
                            Combine combine) {
  LONG sw = 0, sh = 0;
  // The source is copied before this surface's lock is taken, so the two locks are never held
  // together. Copying a surface onto itself reads its pixels as they were before the copy began.
  const std::vector<uint32_t> from = source.Snapshot(&sw, &sh);
  std::lock_guard<std::mutex> guard(m_lock);
  for (LONG row = 0; row < height; ++row) {
    const LONG fy = sy + row, ty = y + row;
    if (fy < 0 || fy >= sh || ty < 0 || ty >= m_height) continue;
    for (LONG column = 0; column < width; ++column) {
      const LONG fx = sx + column, tx = x + column;
      if (fx < 0 || fx >= sw || tx < 0 || tx >= m_width) continue;
      // A pixel never drawn on is copied as black.
      uint32_t& to = m_pixels[static_cast<size_t>(ty) * m_width + tx];
      const COLORREF color = from[static_cast<size_t>(fy) * sw + fx] & 0xFFFFFF;
      // `combine` receives the destination colour first and the source colour second. Its result
      // is cut to 24 bits and marked as drawn.
      to = kDrawn | ((combine ? combine(to & 0xFFFFFF, color) : color) & 0xFFFFFF);
    }
  }
}

// `paint` runs while the lock is held, so it must not call back into this surface.
void PixelSurface::Apply(const RECT& rect, const std::function<COLORREF(LONG x, LONG y, COLORREF old)>& paint) {
  std::lock_guard<std::mutex> guard(m_lock);
  const LONG left = std::max<LONG>(rect.left, 0), right = std::min(rect.right, m_width);
  const LONG top = std::max<LONG>(rect.top, 0), bottom = std::min(rect.bottom, m_height);
  for (LONG y = top; y < bottom; ++y)
    for (LONG x = left; x < right; ++x) {
      uint32_t& pixel = m_pixels[static_cast<size_t>(y) * m_width + x];
      pixel = kDrawn | (paint(x, y, pixel & 0xFFFFFF) & 0xFFFFFF);
    }
}

std::vector<uint32_t> PixelSurface::Snapshot(LONG* width, LONG* height) const {
  std::lock_guard<std::mutex> guard(m_lock);
  *width = m_width;
  *height = m_height;
  // Returns a copy, so the caller can read it without holding the lock.
  return m_pixels;
}

}  // namespace winplat
