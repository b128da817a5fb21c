/*
 * Wraps the visual-styles library. Each call looks up its entry point by name in UxthemeLibrary()
 * every time it runs and calls it at once, with nothing cached. AreThemesActive is checked
 * separately and gates nothing here. ThemeData opens theme data for a class list and closes it
 * when it owns the handle.
 */
#include "ui/theme.h"

#include "zizer/dll_loader.h"
#include "zizer/os_version.h"

namespace {

template <typename Function>
Function Proc(const char* name) {
  // Casts the looked-up address to the given function pointer type; the test expects a missing
  // entry point to throw the loader's error.
  return reinterpret_cast<Function>(UxthemeLibrary().GetProc(name, false));
}

}  // namespace

bool AreThemesActive() {
  // Needs both a loaded module and a version of at least (2, 5, 1).
  return UxthemeLibrary().Module() != nullptr && OsVersionCache::Instance()->Get().IsAtLeast(2, 5, 1);
}

namespace Uxtheme {

BOOL IsThemeActive() { return Proc<BOOL(WINAPI*)()>("IsThemeActive")(); }

BOOL IsAppThemed() { return Proc<BOOL(WINAPI*)()>("IsAppThemed")(); }

HTHEME OpenThemeData(HWND window, const WCHAR* classList) {
  return Proc<HTHEME(WINAPI*)(HWND, const WCHAR*)>("OpenThemeData")(window, classList);
}

LONG CloseThemeData(HTHEME theme) { return Proc<LONG(WINAPI*)(HTHEME)>("CloseThemeData")(theme); }

LONG DrawThemeBackground(HTHEME theme, HDC dc, int part, int state, const RECT* rect, const RECT* clip) {
  return Proc<LONG(WINAPI*)(HTHEME, HDC, int, int, const RECT*, const RECT*)>("DrawThemeBackground")(theme, dc, part,
                                                                                                     state, rect, clip);
}

}  // namespace Uxtheme

LONG EnableThemeDialogTextureIfThemed(HWND window, DWORD flags) {
  return Proc<LONG(WINAPI*)(HWND, DWORD)>("EnableThemeDialogTexture")(window, flags);
}

ThemeData::~ThemeData() {
  // Closes only a handle it opened: a default-constructed object has no handle and is not the
  // owner.
  if (m_owns && m_theme) Uxtheme::CloseThemeData(m_theme);
}
