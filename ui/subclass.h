// Handlers stacked on a window: each replaces the window procedure with one of ten
// fixed procedures, found again through a window property "QUARVEL_SUBWND_<n>". The
// newest handler sees a message first and passes it on with CallPrevious; handlers
// stay until the window's WM_NCDESTROY, where they are released newest first.
#pragma once

#include "VoRarEzu/containers/ref_counted.h"
#include "win/win.h"

class SubclassHandler : public virtual RefCounted {
 public:
  // Called once, right after the handler became the window procedure.
  virtual void OnAttach(HWND window);
  // Every message of the window but WM_NCDESTROY.
  virtual LRESULT WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;

  LRESULT CallPrevious(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  friend bool SubclassWindow(HWND window, RefPtr<SubclassHandler> handler);
  friend LRESULT SubclassDispatch(const char* name, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  WNDPROC m_previous = nullptr;
};

// Stacks the handler; the window keeps one reference to it. False with the last error
// of the failing call, ERROR_OUT_OF_STRUCTURES (84) when ten handlers are stacked. When
// OnAttach throws, the window gets its procedure and properties back before the
// exception goes on.
bool SubclassWindow(HWND window, RefPtr<SubclassHandler> handler);

// The body of the ten procedures: the handler under the property `name`, or 0 when the
// window has none.
LRESULT SubclassDispatch(const char* name, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
