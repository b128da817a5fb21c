/*
 * Runs the package-contents window. The dialog procedure fills it with a rich edit view at
 * creation, bounds its resizing through SetMinTrackSize, and notifies its owner when it is
 * destroyed.
 */
#include "installer/package_window.h"

#include "installer/resources.h"
#include "ui/anchor_layout.h"
#include "ui/hyperlink.h"
#include "ui/rich_edit_text.h"
#include "ui/window_geometry.h"
#include "ui/window_metrics.h"

namespace {

constexpr int kContentsResource = 130;

void FillWithContents(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  // Sized to the client area only at creation; the anchor layout added below keeps it following
  // the window's edges afterwards.
  HWND view = CreateWindowExA(0, "RichEdit20A", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_READONLY | ES_MULTILINE, 0,
                              0, client.right, client.bottom, window, nullptr, GetWindowInstance(window), nullptr);
  // Without a view the window stays empty and no layout is attached.
  if (view == nullptr) return;
  // The dialog's own font is copied so that the text matches it.
  SendMessageA(view, WM_SETFONT, static_cast<WPARAM>(SendMessageA(window, WM_GETFONT, 0, 0)), FALSE);
  RichEdit_SetBackgroundColor(view, GetSysColor(COLOR_INFOBK));
  // The resource bytes are taken in the ANSI code page and streamed in as RTF.
  SetRichEditText(view, CodePageText(LoadResourceText(kContentsResource), 0, kTextAll, GetACP()), SF_RTF);
  SubclassWindow(view, RefPtr<SubclassHandler>(new NoFocusHandler));
  RefPtr<AnchorLayoutSubclass> layout(new AnchorLayoutSubclass);
  layout->AddWindow(view, RECT{0, 0, 0, 0}, true, false);
  SubclassWindow(window, RefPtr<SubclassHandler>(layout.Get()));
}

}  // namespace

void SetMinTrackSize(HWND dialog, MINMAXINFO& info, int cx, int cy) {
  NONCLIENTMETRICSA metrics{};
  metrics.cbSize = sizeof metrics;
  if (!GetNonClientMetrics(metrics)) return;
  // With a border width of 1, the width is the converted dialog units plus 8 pixels.
  info.ptMinTrackSize.x = DialogXToPixels(dialog, cx) + 2 * metrics.iBorderWidth + 6;
  info.ptMinTrackSize.y = DialogYToPixels(dialog, cy) + metrics.iCaptionHeight + 2 * metrics.iBorderWidth + 7;
}

INT_PTR CALLBACK PackageContentsProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      CenterWindow(window, kCenterOnPointer);
      FillWithContents(window);
      return TRUE;
    case WM_GETMINMAXINFO:
      SetMinTrackSize(window, *reinterpret_cast<MINMAXINFO*>(lParam), 150, 100);
      return TRUE;
    case WM_SYSCOMMAND:
      // The low four bits of wParam are used by the system, so they are masked off before the
      // comparison.
      if ((wParam & 0xFFF0) != SC_CLOSE) return FALSE;
      // Being modeless, the window is destroyed directly rather than ended as a dialog.
      DestroyWindow(window);
      return TRUE;
    case WM_DESTROY:
      if (HWND owner = GetWindow(window, GW_OWNER)) SendMessageA(owner, kPackageWindowClosed, 0, 0);
      return TRUE;
    default:
      return FALSE;
  }
}
