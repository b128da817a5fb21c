/*
 * Destructors of scope holders that release what their constructors took, with null handles mostly
 * skipped. MemoryDC draws into an off-screen bitmap and copies it to its target when destroyed.
 */
#include "ui/gdi_holders.h"

#include <iterator>

GdiObject::~GdiObject() {
  if (m_handle) DeleteObject(m_handle);
}

// Each WORD is one row of a one-bit bitmap, whose rows are WORD-aligned; rows.size() gives the
// height.
PatternBrush::PatternBrush(int width, std::initializer_list<WORD> rows)
    : m_bitmap(CreateBitmap(width, static_cast<int>(rows.size()), 1, 1, std::data(rows))),
      m_brush(m_bitmap.Handle() ? CreatePatternBrush(static_cast<HBITMAP>(m_bitmap.Handle())) : nullptr) {}

SelectObjectScope::~SelectObjectScope() { SelectObject(m_dc, m_previous); }

ClientDC::~ClientDC() {
  if (m_dc) ReleaseDC(m_window, m_dc);
}

PaintDC::PaintDC(HWND window) : m_window(window), m_paint(&m_own), m_dc(BeginPaint(window, m_paint)) {}

PaintDC::PaintDC(HWND window, PAINTSTRUCT& paint)
    : m_window(window), m_paint(&paint), m_dc(BeginPaint(window, m_paint)) {}

PaintDC::~PaintDC() {
  if (m_dc) EndPaint(m_window, m_paint);
}

ClipboardScope::~ClipboardScope() {
  if (m_opened) CloseClipboard();
}

GlobalLockScope::~GlobalLockScope() {
  if (m_pointer) GlobalUnlock(m_memory);
}

MemoryDC::MemoryDC(HDC target, const RECT* area) : m_target(target) {
  if (area)
    m_area = *area;
  else
    GetClipBox(target, &m_area);
  m_dc = CreateCompatibleDC(target);
  LPtoDP(target, reinterpret_cast<POINT*>(&m_area), 2);
  m_bitmap = CreateCompatibleBitmap(target, m_area.right - m_area.left, m_area.bottom - m_area.top);
  m_previous = SelectObject(m_dc, m_bitmap);
  // Example: the area {10, 20, 110, 70} in MM_TEXT gives a 100 by 50 bitmap and window origin (10,
  // 20), so drawing at (10, 20) lands on its first pixel.
  DPtoLP(target, reinterpret_cast<POINT*>(&m_area), 2);
  SetWindowOrgEx(m_dc, m_area.left, m_area.top, nullptr);
}

MemoryDC::~MemoryDC() {
  BitBlt(m_target, m_area.left, m_area.top, m_area.right - m_area.left, m_area.bottom - m_area.top, m_dc, m_area.left,
         m_area.top, SRCCOPY);
  // The old bitmap goes back in before DeleteDC, so m_bitmap is no longer selected when it is
  // deleted.
  SelectObject(m_dc, m_previous);
  DeleteDC(m_dc);
  DeleteObject(m_bitmap);
}
