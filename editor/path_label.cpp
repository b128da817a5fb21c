#include "editor/path_label.h"

#include <cstring>
#include <string>

#include "win/commctrl.h"

namespace {

std::string WindowText(HWND window) {
  std::string text(static_cast<size_t>(GetWindowTextLengthA(window)) + 1, '\0');
  text.resize(static_cast<size_t>(GetWindowTextA(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

}  // namespace

void PathLabelSubclass::OnAttach(HWND window) {
  m_tooltip =
      CreateWindowExA(0, TOOLTIPS_CLASSA, "Click to copy", WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                      CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window, nullptr, GetModuleHandleA(nullptr), nullptr);
  if (m_tooltip == nullptr) return;
  TOOLINFOA tool = {};
  tool.cbSize = sizeof(tool);
  tool.uFlags = TTF_SUBCLASS;
  tool.hwnd = window;
  GetClientRect(window, &tool.rect);
  tool.rect.left -= 5;
  tool.rect.top -= 5;
  tool.rect.right += 5;
  tool.rect.bottom += 5;
  tool.lpszText = const_cast<char*>("Click to copy this path to clipboard");
  SendMessageA(m_tooltip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
  SendMessageA(m_tooltip, TTM_ACTIVATE, TRUE, 0);
}

LRESULT PathLabelSubclass::WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETCURSOR: {
      HCURSOR hand = LoadCursorA(nullptr, IDC_HAND);
      SetCursor(hand != nullptr ? hand : LoadCursorA(nullptr, IDC_ARROW));
      return TRUE;
    }
    case WM_MOUSEMOVE: {
      if (m_tooltip != nullptr) SendMessageA(m_tooltip, TTM_ACTIVATE, TRUE, 0);
      TRACKMOUSEEVENT track = {};
      track.cbSize = sizeof(track);
      track.dwFlags = TME_LEAVE;
      track.hwndTrack = window;
      track.dwHoverTime = HOVER_DEFAULT;
      TrackMouseEvent(&track);
      break;
    }
    case WM_MOUSELEAVE:
      if (m_tooltip != nullptr) SendMessageA(m_tooltip, TTM_ACTIVATE, FALSE, 0);
      break;
    case WM_LBUTTONUP:
      CopyLabelText(window);
      return 0;
    default:
      break;
  }
  return CallPrevious(window, message, wParam, lParam);
}

void CopyLabelText(HWND label) {
  if (!OpenClipboard(label)) return;
  if (!EmptyClipboard()) {
    CloseClipboard();
    return;
  }
  const std::string text = WindowText(label);
  HGLOBAL block = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, text.size() + 1);
  void* bytes = block != nullptr ? GlobalLock(block) : nullptr;
  if (bytes == nullptr) {
    if (block != nullptr) GlobalFree(block);
    CloseClipboard();
    return;
  }
  std::memcpy(bytes, text.c_str(), text.size() + 1);
  GlobalUnlock(block);
  if (SetClipboardData(CF_TEXT, block) == nullptr) {
    CloseClipboard();
    GlobalFree(block);
    throw "Error setting clipboard data";
  }
  if (!CloseClipboard()) throw "Error closing clipboard";
}
