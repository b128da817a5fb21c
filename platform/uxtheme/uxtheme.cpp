// "uxtheme.dll": the theme calls programs look up by name, present where the profile
// has the library ([modules] uxtheme). Themes are active per [modules] themes; the
// only class list with theme data is "TREEVIEW"; backgrounds are placeholders in the
// draw log; a dialog's texture flags are kept on the window for tests.
#include <mutex>
#include <set>
#include <string>

#include "win/win.h"
#include "winplat/draw.h"
#include "winplat/machine.h"
#include "winplat/modules.h"
#include "winplat/ui.h"

namespace winplat {

namespace {

// Handles start here and step by 4, so every open gets a distinct nonzero value, and none is
// reused until a reset.
constexpr uintptr_t kFirstTheme = 0x03000010;
constexpr LONG kOk = 0;
constexpr LONG kInvalidArgument = static_cast<LONG>(0x80070057);
constexpr LONG kInvalidHandle = static_cast<LONG>(0x80070006);

// The handles currently open. The registered reset empties the set and restarts numbering at
// kFirstTheme.
struct Themes {
  std::mutex lock;
  std::set<uintptr_t> open;
  uintptr_t next = kFirstTheme;
};

Themes& State() {
  static Themes* const themes = [] {
    auto* t = new Themes;
    RegisterReset("uxtheme", [t] {
      std::lock_guard<std::mutex> guard(t->lock);
      t->open.clear();
      t->next = kFirstTheme;
    });
    return t;
  }();
  return *themes;
}

bool IsOpen(HTHEME theme) {
  Themes& t = State();
  std::lock_guard<std::mutex> guard(t.lock);
  return t.open.count(reinterpret_cast<uintptr_t>(theme)) != 0;
}

// Both IsThemeActive and IsAppThemed read this. A missing [modules] themes entry counts as 0,
// which means not themed.
BOOL WINAPI ThemesActive() { return ProfileNumber("modules", "themes", 0) != 0 ? TRUE : FALSE; }

HTHEME WINAPI OpenThemeData(HWND window, const WCHAR* classList) {
  // A null window is allowed, but a non-null value that is not a window gives no theme.
  if (!classList || (window && !IsWindow(window))) return nullptr;
  std::u16string list(classList);
  // ASCII upper-casing lets "TreeView" match. Any other list, including one holding TREEVIEW among
  // other names, gives null.
  for (char16_t& c : list)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  if (list != u"TREEVIEW" || !ThemesActive()) return nullptr;
  Themes& t = State();
  std::lock_guard<std::mutex> guard(t.lock);
  const uintptr_t value = t.next;
  // Each open yields a new handle, even for the same class list and window.
  t.next += 4;
  t.open.insert(value);
  return reinterpret_cast<HTHEME>(value);
}

LONG WINAPI CloseThemeData(HTHEME theme) {
  Themes& t = State();
  std::lock_guard<std::mutex> guard(t.lock);
  // A handle that is closed twice, or was never opened, gives kInvalidHandle.
  return t.open.erase(reinterpret_cast<uintptr_t>(theme)) ? kOk : kInvalidHandle;
}

LONG WINAPI DrawThemeBackground(HTHEME theme, HDC dc, int part, int state, const RECT* rect, const RECT*) {
  // The handle is checked before the rectangle, so an unknown theme wins over a null rect.
  if (!IsOpen(theme)) return kInvalidHandle;
  if (!rect) return kInvalidArgument;
  // The mark packs the part into the high 16 bits and the state into the low 16: part 2, state 3
  // gives 0x00020003. The clip rectangle is ignored.
  DrawMark(dc, *rect, kMarkTheme, static_cast<UINT>(part) << 16 | (static_cast<UINT>(state) & 0xFFFF));
  return kOk;
}

LONG WINAPI EnableThemeDialogTexture(HWND window, DWORD flags) {
  if (!IsWindow(window)) return kInvalidHandle;
  // The flags are stored as the property's handle value, for tests to read back.
  SetPropA(window, kThemeTextureProperty, reinterpret_cast<HANDLE>(static_cast<uintptr_t>(flags)));
  return kOk;
}

}  // namespace

// Programs find these functions by their export names. IsThemeActive and IsAppThemed share one
// function.
void RegisterUxthemeModule() {
  RegisterModule("uxtheme.dll", {{"IsThemeActive", Export(&ThemesActive)},
                                 {"IsAppThemed", Export(&ThemesActive)},
                                 {"OpenThemeData", Export(&OpenThemeData)},
                                 {"CloseThemeData", Export(&CloseThemeData)},
                                 {"DrawThemeBackground", Export(&DrawThemeBackground)},
                                 {"EnableThemeDialogTexture", Export(&EnableThemeDialogTexture)}});
}

}  // namespace winplat
