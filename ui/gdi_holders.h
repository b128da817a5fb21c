// Holders that give back what they took when their scope ends, also when an exception
// passes: GDI objects and selections, DCs, painting, the clipboard, locked memory.
// None checks its acquiring call: a failure leaves a null handle, which the destructor
// skips.
#pragma once

#include <initializer_list>

#include "win/win.h"

class GdiObject {
 public:
  explicit GdiObject(HGDIOBJ handle = nullptr) : m_handle(handle) {}
  virtual ~GdiObject();
  GdiObject(const GdiObject&) = delete;
  GdiObject& operator=(const GdiObject&) = delete;
  HGDIOBJ Handle() const { return m_handle; }

 protected:
  HGDIOBJ m_handle;
};

class GdiFont : public GdiObject {
 public:
  explicit GdiFont(const LOGFONTA& font) : GdiObject(CreateFontIndirectA(&font)) {}
  HFONT Font() const { return static_cast<HFONT>(m_handle); }
};

class GdiBrush : public GdiObject {
 public:
  explicit GdiBrush(const LOGBRUSH& brush) : GdiObject(CreateBrushIndirect(&brush)) {}
  HBRUSH Brush() const { return static_cast<HBRUSH>(m_handle); }
};

class SolidBrush : public GdiObject {
 public:
  explicit SolidBrush(COLORREF color) : GdiObject(CreateSolidBrush(color)) {}
  HBRUSH Brush() const { return static_cast<HBRUSH>(m_handle); }
};

class GdiBitmap : public GdiObject {
 public:
  explicit GdiBitmap(const BITMAP& bitmap) : GdiObject(CreateBitmapIndirect(&bitmap)) {}
  HBITMAP Bitmap() const { return static_cast<HBITMAP>(m_handle); }
};

// A brush tiled with a one-bit bitmap of `width` x rows.size() pixels, each row one
// 16-bit word whose low byte holds the leftmost pixels, high bit first (set: the DC's
// background colour, clear: its text colour). The bitmap lives as long as the brush.
class PatternBrush {
 public:
  PatternBrush(int width, std::initializer_list<WORD> rows);
  HBRUSH Brush() const { return static_cast<HBRUSH>(m_brush.Handle()); }

 private:
  GdiObject m_bitmap;
  GdiObject m_brush;
};

// Selects an object into a DC and the previous one back.
class SelectObjectScope {
 public:
  SelectObjectScope(HDC dc, HGDIOBJ object) : m_dc(dc), m_previous(SelectObject(dc, object)) {}
  virtual ~SelectObjectScope();
  SelectObjectScope(const SelectObjectScope&) = delete;
  SelectObjectScope& operator=(const SelectObjectScope&) = delete;
  HGDIOBJ Previous() const { return m_previous; }

 private:
  HDC m_dc;
  HGDIOBJ m_previous;
};

// GetDC, or a DC already obtained for the window; ReleaseDC.
class ClientDC {
 public:
  explicit ClientDC(HWND window) : ClientDC(window, GetDC(window)) {}
  ClientDC(HWND window, HDC dc) : m_window(window), m_dc(dc) {}
  virtual ~ClientDC();
  ClientDC(const ClientDC&) = delete;
  ClientDC& operator=(const ClientDC&) = delete;
  HDC Dc() const { return m_dc; }
  HWND Window() const { return m_window; }

 private:
  HWND m_window;
  HDC m_dc;
};

class WindowDC : public ClientDC {
 public:
  explicit WindowDC(HWND window) : ClientDC(window, GetWindowDC(window)) {}
};

// BeginPaint with its own PAINTSTRUCT or the caller's; EndPaint.
class PaintDC {
 public:
  explicit PaintDC(HWND window);
  PaintDC(HWND window, PAINTSTRUCT& paint);
  virtual ~PaintDC();
  PaintDC(const PaintDC&) = delete;
  PaintDC& operator=(const PaintDC&) = delete;
  HDC Dc() const { return m_dc; }
  const PAINTSTRUCT& Paint() const { return *m_paint; }

 private:
  HWND m_window;
  PAINTSTRUCT m_own{};
  PAINTSTRUCT* m_paint;
  HDC m_dc;
};

// OpenClipboard; CloseClipboard only when it was opened here.
class ClipboardScope {
 public:
  explicit ClipboardScope(HWND window) : m_opened(OpenClipboard(window) != FALSE) {}
  virtual ~ClipboardScope();
  ClipboardScope(const ClipboardScope&) = delete;
  ClipboardScope& operator=(const ClipboardScope&) = delete;
  bool Opened() const { return m_opened; }

 private:
  bool m_opened;
};

class GlobalLockScope {
 public:
  explicit GlobalLockScope(HGLOBAL memory) : m_memory(memory), m_pointer(GlobalLock(memory)) {}
  virtual ~GlobalLockScope();
  GlobalLockScope(const GlobalLockScope&) = delete;
  GlobalLockScope& operator=(const GlobalLockScope&) = delete;
  void* Pointer() const { return m_pointer; }

 private:
  HGLOBAL m_memory;
  void* m_pointer;
};

// Double buffering: drawing at the target's logical coordinates inside the area (the
// target's clip box when none is given) goes to a bitmap, copied to the target when the
// object goes.
class MemoryDC {
 public:
  MemoryDC(HDC target, const RECT* area);
  ~MemoryDC();
  MemoryDC(const MemoryDC&) = delete;
  MemoryDC& operator=(const MemoryDC&) = delete;
  HDC Dc() const { return m_dc; }
  const RECT& Area() const { return m_area; }

 private:
  HDC m_target;
  HBITMAP m_bitmap = nullptr;
  HGDIOBJ m_previous = nullptr;
  RECT m_area{};
  HDC m_dc = nullptr;
};
