// The visual-styles library "Uxtheme.dll", loaded from the system folder before main
// where it exists (UxthemeLibrary()). Each call looks its entry point up by name; a
// missing library or entry point throws the loader's error ("GetProcAddress(...").
// AreThemesActive is the guard callers test first.
#pragma once

#include "win/win.h"

// The library is loaded and Windows is XP or later: (platform, major, minor) at least
// (2, 5, 1).
bool AreThemesActive();

namespace Uxtheme {
BOOL IsThemeActive();
BOOL IsAppThemed();
HTHEME OpenThemeData(HWND window, const WCHAR* classList);
LONG CloseThemeData(HTHEME theme);
LONG DrawThemeBackground(HTHEME theme, HDC dc, int part, int state, const RECT* rect, const RECT* clip);
}  // namespace Uxtheme

LONG EnableThemeDialogTextureIfThemed(HWND window, DWORD flags);

// Theme data of a window's class list, closed when owned.
class ThemeData {
 public:
  ThemeData() = default;
  ThemeData(HWND window, const WCHAR* classList) : m_theme(Uxtheme::OpenThemeData(window, classList)), m_owns(true) {}
  virtual ~ThemeData();
  ThemeData(const ThemeData&) = delete;
  ThemeData& operator=(const ThemeData&) = delete;
  HTHEME Handle() const { return m_theme; }
  LONG DrawBackground(HDC dc, int part, int state, const RECT* rect, const RECT* clip) const {
    return Uxtheme::DrawThemeBackground(m_theme, dc, part, state, rect, clip);
  }

 private:
  HTHEME m_theme = nullptr;
  bool m_owns = false;
};
