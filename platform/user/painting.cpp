// Painting: update rectangles, WM_PAINT at once or from the queue, and DCs on the
// client and window surfaces.
#include <algorithm>

#include "platform/user/window_manager.h"
#include "win/kernel.h"
#include "winplat/faults.h"

namespace winplat::user {

namespace {

// Zero or negative width or height counts as empty, so {5, 5, 5, 10} is empty.
bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// An empty operand is ignored rather than pulling the bounds to its corner: {0,0,0,0} with
// {10,10,20,20} gives {10,10,20,20}. Otherwise the result is the bounding box of both.
RECT Union(const RECT& a, const RECT& b) {
  if (Empty(a)) return b;
  if (Empty(b)) return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// Rectangles that do not overlap give the all-zero rectangle, which Empty reports as empty.
RECT Intersect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (Empty(r)) return RECT{0, 0, 0, 0};
  return r;
}

// With WS_CLIPCHILDREN, a window's children are left out of invalidation and painting unless a
// caller asks for them.
bool ChildrenByDefault(const Window& w) { return !(w.style & WS_CLIPCHILDREN); }

// How much of a window's surface keeps its pixels: the whole window, but no more than
// twice the screen's size from its corner. A control far larger than the screen (30,000
// dialog units of a template, or a dialog of that size centred) would otherwise cost
// gigabytes.
SIZE Kept() { return {2 * GetSystemMetrics(SM_CXSCREEN), 2 * GetSystemMetrics(SM_CYSCREEN)}; }

}  // namespace

// rect is clipped to the client area. While a paint is pending, the new area grows the update
// rectangle: pending {0,0,10,10} plus {5,5,20,20} becomes {0,0,20,20}. Once asked for, the erase
// request stays set.
void Invalidate(const std::shared_ptr<Window>& w, const RECT* rect, bool erase, bool children) {
  const RECT client = ClientRectOf(*w);
  const RECT area = rect ? Intersect(*rect, client) : client;
  w->update = w->needsPaint ? Union(w->update, area) : area;
  w->needsPaint = true;
  w->erase = w->erase || erase;
  // Children are invalidated whole, whatever rect was, over a copy of the child list.
  if (!children) return;
  std::vector<HWND> list = w->children;
  for (HWND child : list)
    if (std::shared_ptr<Window> c = Find(child)) Invalidate(c, nullptr, erase, true);
}

// Invalidates, with erase, the parts of `from` that `to` does not cover in the parent, or all of
// `from` when there is no `to`. Top-level and hidden windows, and a parent being destroyed, are
// skipped.
void Uncover(const Window& child, const RECT& from, const RECT* to) {
  if (!child.IsChild() || !(child.style & WS_VISIBLE)) return;
  std::shared_ptr<Window> parent = Find(child.parent);
  if (!parent || parent->destroying) return;
  std::vector<RECT> left{from};
  if (to) left = winplat::SubtractRect(left, *to);
  for (const RECT& part : left) Invalidate(parent, &part, true, false);
}

// WM_PAINT is delivered synchronously, only while a paint is pending and VisibleChain holds. If
// the handler destroyed the window, its children are not visited.
void PaintNow(const std::shared_ptr<Window>& w, bool children) {
  if (w->needsPaint && VisibleChain(*w)) {
    Deliver(w, WM_PAINT, 0, 0);
    if (!Find(w->handle)) return;
    // Cleared after delivery as well, so a handler that never called BeginPaint is not sent
    // WM_PAINT again.
    w->needsPaint = false;
    w->erase = false;
  }
  if (!children) return;
  // A copy, as a WM_PAINT handler may create or destroy children; each child is looked up again
  // before it is painted.
  std::vector<HWND> list = w->children;
  for (HWND child : list)
    if (std::shared_ptr<Window> c = Find(child)) PaintNow(c, true);
}

}  // namespace winplat::user

using namespace winplat::user;

BOOL WINAPI InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
  // With no window, every window is invalidated whole and rect is ignored; children get no extra
  // pass.
  if (!window) {
    for (HWND w : AllWindows())
      if (std::shared_ptr<Window> x = Find(w)) Invalidate(x, nullptr, erase != FALSE, false);
    return TRUE;
  }
  std::shared_ptr<Window> w = Require(window);
  if (!w) return FALSE;
  Invalidate(w, rect, erase != FALSE, ChildrenByDefault(*w));
  return TRUE;
}

BOOL WINAPI ValidateRect(HWND window, const RECT* rect) {
  std::shared_ptr<Window> w = Require(window);
  if (!w) return FALSE;
  // Only a rect covering the whole update rectangle validates; a partial one leaves the rectangle
  // as it was: update {0,0,100,50} against {0,0,50,50} stays pending.
  if (!rect || (rect->left <= w->update.left && rect->top <= w->update.top && rect->right >= w->update.right &&
                rect->bottom >= w->update.bottom)) {
    w->needsPaint = false;
    w->erase = false;
    w->update = {};
  }
  return TRUE;
}

BOOL WINAPI GetUpdateRect(HWND window, LPRECT rect, BOOL) {
  std::shared_ptr<Window> w = Require(window);
  if (!w) return FALSE;
  if (rect) *rect = w->needsPaint ? w->update : RECT{0, 0, 0, 0};
  // TRUE only for a pending, non-empty update rectangle; the erase argument is ignored.
  return w->needsPaint && !Empty(w->update) ? TRUE : FALSE;
}

BOOL WINAPI RedrawWindow(HWND window, const RECT* rect, HANDLE, UINT flags) {
  std::vector<std::shared_ptr<Window>> targets;
  if (window) {
    std::shared_ptr<Window> w = Require(window);
    if (!w) return FALSE;
    targets.push_back(w);
  } else {
    // No window means every top-level window; the region argument is never read.
    for (HWND top : AllWindows())
      if (std::shared_ptr<Window> w = Find(top); w && !w->IsChild()) targets.push_back(w);
  }
  for (const std::shared_ptr<Window>& w : targets) {
    // RDW_ALLCHILDREN wins over RDW_NOCHILDREN; with neither flag, WS_CLIPCHILDREN decides.
    const bool children = (flags & RDW_ALLCHILDREN) || (!(flags & RDW_NOCHILDREN) && ChildrenByDefault(*w));
    // Flags act in this order: frame marked, invalidate, validate, then paint at once, so
    // RDW_UPDATENOW paints what RDW_INVALIDATE has just marked.
    if (flags & RDW_FRAME) w->frameDirty = true;
    if (flags & RDW_INVALIDATE) Invalidate(w, rect, (flags & RDW_ERASE) != 0, children);
    if (flags & RDW_VALIDATE) ValidateRect(w->handle, rect);
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) PaintNow(w, children);
  }
  return TRUE;
}

BOOL WINAPI UpdateWindow(HWND window) {
  std::shared_ptr<Window> w = Require(window);
  if (!w) return FALSE;
  // Children are always included, whatever WS_CLIPCHILDREN says.
  PaintNow(w, true);
  return TRUE;
}

HDC WINAPI BeginPaint(HWND window, LPPAINTSTRUCT paint) {
  std::shared_ptr<Window> w = Require(window);
  if (!w || !paint) return nullptr;
  // A pending frame paint goes first, as WM_NCPAINT with wParam 1; a handler that destroys the
  // window makes BeginPaint return NULL.
  if (w->frameDirty) {
    w->frameDirty = false;
    Deliver(w, WM_NCPAINT, 1, 0);
    if (!Find(window)) return nullptr;
  }
  const RECT client = ClientRectOf(*w);
  const RECT update = w->needsPaint ? w->update : RECT{0, 0, 0, 0};
  const bool erase = w->erase;
  // State is cleared before WM_ERASEBKGND, so anything the erase handler invalidates stays pending
  // for the next paint.
  w->needsPaint = false;
  w->erase = false;
  w->update = {};
  // Nothing is wiped: what the window draws now hides what it covers.
  HDC dc = winplat::OpenSurfaceDc(w->clientLog, client, false, Kept());
  *paint = PAINTSTRUCT{};
  paint->hdc = dc;
  paint->rcPaint = update;
  paint->fErase = FALSE;
  // fErase stays TRUE only when the WM_ERASEBKGND handler returned zero, telling the painter to
  // erase the background itself.
  if (erase) paint->fErase = Deliver(w, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
  return dc;
}

BOOL WINAPI EndPaint(HWND, const PAINTSTRUCT* paint) {
  // Only the DC is closed; the window argument is not read.
  if (paint && paint->hdc) winplat::CloseSurfaceDc(paint->hdc);
  return TRUE;
}

HDC WINAPI GetDC(HWND window) {
  if (!window) {
    // The screen DC has no log and no size cap, unlike window DCs.
    const RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    return winplat::OpenSurfaceDc(nullptr, screen, false);
  }
  std::shared_ptr<Window> w = Require(window);
  if (!w) return nullptr;
  return winplat::OpenSurfaceDc(w->clientLog, ClientRectOf(*w), false, Kept());
}

HDC WINAPI GetWindowDC(HWND window) {
  if (auto code = winplat::Faults().Check("GetWindowDC")) {
    SetLastError(*code);
    return nullptr;
  }
  if (!window) return GetDC(nullptr);
  std::shared_ptr<Window> w = Require(window);
  if (!w) return nullptr;
  // Covers the whole window including its frame, with the origin at the window's top-left corner.
  return winplat::OpenSurfaceDc(w->windowLog, RECT{0, 0, w->Width(), w->Height()}, true, Kept());
}

int WINAPI ReleaseDC(HWND, HDC dc) {
  // Returns 1 whether or not dc was open.
  winplat::CloseSurfaceDc(dc);
  return 1;
}
