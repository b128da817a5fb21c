#include "editor/error_balloons.h"

#include "editor/os_error.h"
#include "ui/dialog_items.h"
#include "ui/help_pane.h"

namespace {

constexpr int kMessageBarId = 1000;
constexpr int kBalloonWidth = 150;
constexpr COLORREF kMessageBarBackground = RGB(255, 255, 204);
constexpr COLORREF kMessageBarBorder = RGB(120, 152, 181);
// The bar's shake state: 0 at rest, 1 or 2 while it swings. Kept in a property, as the
// bar's user data belongs to its help-pane handler.
constexpr char kShakeProperty[] = "QuarvelMessageBarShake";

std::string Narrow(const WString& text) { return CodePageText(text, GetACP()).Str(); }

int ShakeState(HWND bar) { return static_cast<int>(reinterpret_cast<INT_PTR>(GetPropA(bar, kShakeProperty))); }

void SetShakeState(HWND bar, int state) {
  SetPropA(bar, kShakeProperty, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(state)));
}

void ShowInMessageBar(SettingsWindowState& window, const WString& message) {
  HWND bar = window.m_messageBar;
  if (bar == nullptr) return;
  SetWindowTextW(bar, message.c_str());
  if (IsWindowVisible(bar)) {
    SetTimer(window.m_window, kShakeMessageBarTimer, 100, nullptr);
    SetTimer(window.m_window, kStopShakingTimer, 800, nullptr);
  } else {
    ShowWindow(bar, SW_SHOW);
  }
  InvalidateRect(bar, nullptr, TRUE);
  SendMessageA(bar, WM_NCPAINT, 1, 0);
  SetTimer(window.m_window, kHideMessageBarTimer, 5000, nullptr);
}

void ShakeStep(SettingsWindowState& window) {
  HWND bar = window.m_messageBar;
  RECT rect{};
  if (!GetWindowRect(bar, &rect)) return;
  MapWindowPoints(nullptr, window.m_window, reinterpret_cast<POINT*>(&rect), 2);
  int step = 0;
  int next = 0;
  switch (ShakeState(bar)) {
    case 0:
      step = 2;
      next = 1;
      break;
    case 1:
      step = -4;
      next = 2;
      break;
    default:
      step = 4;
      next = 1;
      break;
  }
  SetShakeState(bar, next);
  SetWindowPos(bar, nullptr, rect.left + step, rect.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
}

}  // namespace

std::string GetWindowClassName(HWND window) {
  char name[260];
  const int length = GetClassNameA(window, name, sizeof name);
  return length > 0 ? std::string(name, static_cast<size_t>(length)) : std::string();
}

void ShowBalloonTip(SettingsWindowState& window, HWND control, const WString& message, const WString& title) {
  if (!window.m_useBalloons) {
    ShowInMessageBar(window, message);
    return;
  }
  HideBalloonTip(window);
  if (!IsWindowVisible(control)) return;
  window.m_balloon = CreateWindowExA(0, "tooltips_class32", nullptr, WS_POPUP | TTS_BALLOON | TTS_NOPREFIX, 0, 0, 0, 0,
                                     window.m_window, nullptr, GetModuleHandleA(nullptr), nullptr);
  if (window.m_balloon == nullptr) ThrowLastOsError("Balloon ToolTip could not be created.", "CreateWindow");

  std::string text = Narrow(message);
  TOOLINFOA tool{};
  tool.cbSize = TTTOOLINFOA_V2_SIZE;
  tool.uFlags = TTF_TRACK | TTF_CENTERTIP | TTF_TRANSPARENT;
  tool.hwnd = control;
  tool.uId = 0;
  GetClientRect(control, &tool.rect);
  tool.lpszText = text.data();
  if (!SendMessageA(window.m_balloon, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool))) {
    // A balloon without its tool would only keep OK from working.
    const DWORD code = GetLastError();
    HideBalloonTip(window);
    ThrowOsError("Couldn't create the ToolTip control.", "TTM_ADDTOOL", code);
  }
  PositionBalloonTip(window, control);
  SendMessageA(window.m_balloon, TTM_SETMAXTIPWIDTH, 0, kBalloonWidth);
  const std::string caption = Narrow(title);
  SendMessageA(window.m_balloon, TTM_SETTITLEA, TTI_ERROR, reinterpret_cast<LPARAM>(caption.c_str()));
  SendMessageA(window.m_balloon, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&tool));
}

bool HideBalloonTip(SettingsWindowState& window) {
  if (window.m_balloon == nullptr) return false;
  HWND balloon = window.m_balloon;
  window.m_balloon = nullptr;
  DestroyWindow(balloon);
  return true;
}

void PositionBalloonTip(SettingsWindowState& window, HWND control) {
  if (window.m_balloon == nullptr) return;
  const std::string className = GetWindowClassName(control);
  POINT tip{};
  if (className == "Edit") {
    const int length = GetWindowTextLengthW(control);
    const LRESULT position = SendMessageA(control, EM_POSFROMCHAR, static_cast<WPARAM>(length - 1), 0);
    tip.x = static_cast<short>(LOWORD(position));
    tip.y = static_cast<short>(HIWORD(position));
    ClientToScreen(control, &tip);
    tip.y += 10;
  } else {
    RECT rect{};
    GetWindowRect(control, &rect);
    if (className == "Button") {
      tip.x = (rect.left + rect.right) / 2;
      tip.y = (rect.top + rect.bottom) / 2;
    } else {
      tip.x = rect.left;
      tip.y = rect.bottom - 4;
    }
  }
  SendMessageA(window.m_balloon, TTM_TRACKPOSITION, 0, MAKELPARAM(tip.x, tip.y));
}

void CreateMessageBar(SettingsWindowState& window) {
  RichEditItem loadsTheRichEditClass;
  window.m_messageBar =
      CreateWindowExA(WS_EX_STATICEDGE, "RichEdit20A", "", WS_CHILD | ES_READONLY | ES_MULTILINE, 0, 0, 0, 0,
                      window.m_window, reinterpret_cast<HMENU>(kMessageBarId), window.m_instance, nullptr);
  if (window.m_messageBar == nullptr) ThrowLastOsError("CreateWindow call failed", "CreateWindow");
  SubclassWindow(window.m_messageBar,
                 RefPtr<SubclassHandler>(new HelpPaneSubclass(window.m_dialogFont, kMessageBarBackground,
                                                              kMessageBarBorder, GetSysColor(COLOR_INFOTEXT))));
  RECT format{};
  GetClientRect(window.m_messageBar, &format);
  format.left += 2;
  format.top += 2;
  format.right -= 2;
  format.bottom -= 2;
  SendMessageA(window.m_messageBar, EM_SETRECT, 0, reinterpret_cast<LPARAM>(&format));
}

void LayoutMessageBar(SettingsWindowState& window) {
  RECT tab{};
  RECT ok{};
  RECT frame{};
  if (!GetWindowRect(window.m_tabControl, &tab) || !GetWindowRect(window.m_okButton, &ok) ||
      !GetWindowRect(window.m_window, &frame))
    return;
  POINT tabBottom{tab.left, tab.bottom};
  ScreenToClient(window.m_window, &tabBottom);
  SetWindowPos(window.m_messageBar, nullptr, 10, tabBottom.y + 5, ok.left - frame.left - 25,
               frame.bottom - tab.bottom - 15, SWP_NOZORDER | SWP_NOACTIVATE);
}

bool OnMessageBarTimer(SettingsWindowState& window, UINT_PTR timer) {
  if (window.m_messageBar == nullptr) return false;
  switch (timer) {
    case kHideMessageBarTimer:
      ShowWindow(window.m_messageBar, SW_HIDE);
      KillTimer(window.m_window, kHideMessageBarTimer);
      return true;
    case kShakeMessageBarTimer:
      ShakeStep(window);
      return true;
    case kStopShakingTimer:
      LayoutMessageBar(window);
      SetShakeState(window.m_messageBar, 0);
      KillTimer(window.m_window, kShakeMessageBarTimer);
      KillTimer(window.m_window, kStopShakingTimer);
      return true;
    default:
      return false;
  }
}
