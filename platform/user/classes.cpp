// Window classes: the layer's own (the standard controls and the dialog class) and
// those a program registers. Names compare without regard to case.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/user/controls.h"
#include "platform/user/window_manager.h"
#include "win/kernel.h"
#include "winplat/faults.h"
#include "winplat/ini.h"
#include "winplat/modules.h"
#include "winplat/window_classes.h"

namespace winplat::user {

// The class name for dialogs; it is registered with the fixed kDialogAtom.
const char* const kDialogClass = "#32770";

namespace {

// A zero atom takes the next value from the manager's counter, which program classes share. The
// cursor is one of the system cursors.
void AddSystemClass(Manager& m, const char* name, WNDPROC proc, int windowExtra, HBRUSH background, ATOM atom,
                    UINT style, LPCSTR cursor = IDC_ARROW) {
  auto c = std::make_shared<WindowClass>();
  c->name = name;
  c->proc = proc;
  c->windowExtra = windowExtra;
  c->background = background;
  c->atom = atom ? atom : m.nextAtom++;
  c->style = style;
  c->system = true;
  c->cursor = LoadCursorA(nullptr, cursor);
  m.classes.push_back(c);
}

// The other areas' classes, kept for the process (never destroyed).
struct BuiltinList {
  std::mutex lock;
  std::vector<BuiltinClass> classes;
};

// Created on first use. It has its own mutex, separate from the manager's lock.
BuiltinList& Builtins() {
  static BuiltinList* const list = new BuiltinList;
  return *list;
}

// A name already held by a system class, compared without regard to case, is skipped. Repeated
// adds therefore make no duplicates, and a built-in class cannot replace one of the layer's own
// classes.
void AddBuiltin(Manager& m, const BuiltinClass& b) {
  for (const auto& c : m.classes)
    if (c->system && EqualNoCase(c->name, b.name)) return;
  AddSystemClass(m, b.name.c_str(), b.proc, b.windowExtra, nullptr, 0, b.style, b.cursor);
}

void EnsureSystemClasses() {
  // The areas' providers add their classes first (outside the manager's lock).
  EnsureModuleProviders();
  Manager& m = Mgr();
  std::lock_guard<std::recursive_mutex> guard(m.lock);
  // A non-empty class list marks that the setup has been done. Registering a program class calls
  // this first, so no program class can be added before the setup.
  if (!m.classes.empty()) return;
  AddSystemClass(m, "Button", ButtonProc, 0, nullptr, 0, CS_DBLCLKS | CS_PARENTDC);
  AddSystemClass(m, "Static", StaticProc, 0, nullptr, 0, CS_DBLCLKS | CS_PARENTDC);
  AddSystemClass(m, "Edit", EditProc, 0, nullptr, 0, CS_DBLCLKS | CS_PARENTDC, IDC_IBEAM);
  AddSystemClass(m, "ComboBox", ComboBoxProc, 0, nullptr, 0, CS_DBLCLKS | CS_PARENTDC);
  AddSystemClass(m, "ComboLBox", ComboListProc, 0, nullptr, 0, CS_DBLCLKS | CS_SAVEBITS);
  AddSystemClass(m, kDialogClass, DefDlgProcA, DLGWINDOWEXTRA, nullptr, kDialogAtom, CS_DBLCLKS | CS_SAVEBITS);
  // The list lock is taken inside the manager lock, the same order AddBuiltinClass uses.
  BuiltinList& list = Builtins();
  std::lock_guard<std::mutex> listGuard(list.lock);
  for (const BuiltinClass& b : list.classes) AddBuiltin(m, b);
}

bool SameName(const std::string& a, LPCSTR b) { return EqualNoCase(a, b); }

// The name is either an atom (IS_INTRESOURCE) or a string compared without regard to case. Pass 0
// looks only at program classes and pass 1 only at system classes. programOnly limits the search
// to pass 0, so registering or unregistering a program class never matches a system class. A null
// name finds nothing.
std::shared_ptr<WindowClass> FindLocked(Manager& m, LPCSTR name, bool programOnly) {
  if (!name) return nullptr;
  const bool byAtom = IS_INTRESOURCE(name);
  const ATOM atom = static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name));
  // A program's class of a system class's name comes first.
  for (int pass = 0; pass < 2; ++pass) {
    for (const auto& c : m.classes) {
      if (c->system != (pass == 1)) continue;
      if (programOnly && c->system) continue;
      if (byAtom ? c->atom == atom : SameName(c->name, name)) return c;
    }
  }
  return nullptr;
}

}  // namespace

void RegisterSystemClasses() { EnsureSystemClasses(); }

}  // namespace winplat::user

namespace winplat {

// A name already in the list, compared without regard to case, is ignored. The manager lock is
// taken before the list lock, matching EnsureSystemClasses. If the system classes already exist,
// the class joins them now; otherwise EnsureSystemClasses adds it later.
void AddBuiltinClass(const BuiltinClass& builtin) {
  user::Manager& m = user::Mgr();
  std::lock_guard<std::recursive_mutex> guard(m.lock);
  {
    user::BuiltinList& list = user::Builtins();
    std::lock_guard<std::mutex> listGuard(list.lock);
    for (const BuiltinClass& b : list.classes)
      if (EqualNoCase(b.name, builtin.name.c_str())) return;
    list.classes.push_back(builtin);
  }
  if (!m.classes.empty()) user::AddBuiltin(m, builtin);
}

}  // namespace winplat

namespace winplat::user {

std::shared_ptr<WindowClass> FindClass(LPCSTR name) {
  EnsureSystemClasses();
  Manager& m = Mgr();
  std::lock_guard<std::recursive_mutex> guard(m.lock);
  return FindLocked(m, name, false);
}

}  // namespace winplat::user

using winplat::user::Find;
using winplat::user::Mgr;
using winplat::user::Require;
using winplat::user::WindowClass;

// The class name must be a non-empty string, not an atom, and both extra sizes must not be
// negative. A fault code for this name fails the call first.
ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* wc) {
  if (!wc || wc->cbSize != sizeof(WNDCLASSEXA) || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName) ||
      !*wc->lpszClassName || wc->cbClsExtra < 0 || wc->cbWndExtra < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (auto code = winplat::Faults().Check("RegisterClassExA", wc->lpszClassName)) {
    SetLastError(*code);
    return 0;
  }
  winplat::user::EnsureSystemClasses();
  winplat::user::Manager& m = Mgr();
  std::lock_guard<std::recursive_mutex> guard(m.lock);
  // Only program classes count as duplicates. A program may register a class with a system class's
  // name, and FindLocked then finds the program's class first.
  if (winplat::user::FindLocked(m, wc->lpszClassName, true)) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  auto c = std::make_shared<WindowClass>();
  c->name = wc->lpszClassName;
  c->atom = m.nextAtom++;
  c->style = wc->style;
  c->proc = wc->lpfnWndProc;
  c->classExtra = wc->cbClsExtra;
  c->windowExtra = wc->cbWndExtra;
  c->instance = wc->hInstance;
  c->icon = wc->hIcon;
  c->iconSmall = wc->hIconSm;
  c->cursor = wc->hCursor;
  c->background = wc->hbrBackground;
  // The menu name is kept only when it is a string; a numeric menu id is dropped.
  if (wc->lpszMenuName && !IS_INTRESOURCE(wc->lpszMenuName)) c->menuName = wc->lpszMenuName;
  m.classes.push_back(c);
  return c->atom;
}

// The instance is ignored, and only program classes can be unregistered. A class that still has
// windows stays registered and fails with ERROR_CLASS_HAS_WINDOWS.
BOOL WINAPI UnregisterClassA(LPCSTR className, HINSTANCE) {
  winplat::user::EnsureSystemClasses();
  winplat::user::Manager& m = Mgr();
  std::lock_guard<std::recursive_mutex> guard(m.lock);
  std::shared_ptr<WindowClass> c = winplat::user::FindLocked(m, className, true);
  if (!c) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  if (c->windows > 0) {
    SetLastError(ERROR_CLASS_HAS_WINDOWS);
    return FALSE;
  }
  for (auto it = m.classes.begin(); it != m.classes.end(); ++it) {
    if (*it == c) {
      m.classes.erase(it);
      break;
    }
  }
  return TRUE;
}

// The instance is ignored, and system classes are found too. An unknown class is reported before a
// null output. lpszClassName points into the class's stored name, and lpszMenuName is always null.
// The return value is the class's atom.
BOOL WINAPI GetClassInfoExA(HINSTANCE, LPCSTR className, LPWNDCLASSEXA wc) {
  std::shared_ptr<WindowClass> c = winplat::user::FindClass(className);
  if (!c) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  if (!wc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  wc->style = c->style;
  wc->lpfnWndProc = c->proc;
  wc->cbClsExtra = c->classExtra;
  wc->cbWndExtra = c->windowExtra;
  wc->hInstance = c->instance;
  wc->hIcon = c->icon;
  wc->hCursor = c->cursor;
  wc->hbrBackground = c->background;
  wc->lpszMenuName = nullptr;
  wc->lpszClassName = c->name.c_str();
  wc->hIconSm = c->iconSmall;
  return c->atom;
}

// The name is truncated to fit, with a terminating zero: "Button" with size 4 gives "But" and
// returns 3. A null buffer or a size of 0 or less fails with ERROR_INSUFFICIENT_BUFFER.
int WINAPI GetClassNameA(HWND window, LPSTR className, int size) {
  std::shared_ptr<winplat::user::Window> w = Require(window);
  if (!w) return 0;
  if (!className || size <= 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  const std::string& name = w->cls->name;
  const size_t n = std::min(name.size(), static_cast<size_t>(size - 1));
  std::memcpy(className, name.data(), n);
  className[n] = '\0';
  return static_cast<int>(n);
}

namespace {

// Reads one of six class slots. An unknown index returns false, which both the getter and the
// setter use to reject the index.
bool ClassSlot(const WindowClass& c, int index, LONG_PTR* value) {
  switch (index) {
    case GCLP_HICON:
      *value = reinterpret_cast<LONG_PTR>(c.icon);
      return true;
    case GCLP_HICONSM:
      *value = reinterpret_cast<LONG_PTR>(c.iconSmall);
      return true;
    case GCLP_HCURSOR:
      *value = reinterpret_cast<LONG_PTR>(c.cursor);
      return true;
    case GCLP_HBRBACKGROUND:
      *value = reinterpret_cast<LONG_PTR>(c.background);
      return true;
    case GCLP_WNDPROC:
      *value = reinterpret_cast<LONG_PTR>(c.proc);
      return true;
    case GCL_STYLE:
      *value = static_cast<LONG_PTR>(c.style);
      return true;
    default:
      return false;
  }
}

}  // namespace

ULONG_PTR WINAPI GetClassLongPtrA(HWND window, int index) {
  std::shared_ptr<winplat::user::Window> w = Require(window);
  if (!w) return 0;
  LONG_PTR value = 0;
  if (!ClassSlot(*w->cls, index, &value)) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  return static_cast<ULONG_PTR>(value);
}

// The previous value is read through ClassSlot, which also rejects unknown indexes, before
// anything is written. The change is made on the class object itself, so every window of the class
// sees it. A slot that held null also returns 0, the same value a failed call returns.
ULONG_PTR WINAPI SetClassLongPtrA(HWND window, int index, LONG_PTR value) {
  std::shared_ptr<winplat::user::Window> w = Require(window);
  if (!w) return 0;
  LONG_PTR previous = 0;
  WindowClass& c = *w->cls;
  if (!ClassSlot(c, index, &previous)) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  switch (index) {
    case GCLP_HICON:
      c.icon = reinterpret_cast<HICON>(value);
      break;
    case GCLP_HICONSM:
      c.iconSmall = reinterpret_cast<HICON>(value);
      break;
    case GCLP_HCURSOR:
      c.cursor = reinterpret_cast<HCURSOR>(value);
      break;
    case GCLP_HBRBACKGROUND:
      c.background = reinterpret_cast<HBRUSH>(value);
      break;
    case GCLP_WNDPROC:
      c.proc = reinterpret_cast<WNDPROC>(value);
      break;
    case GCL_STYLE:
      c.style = static_cast<UINT>(value);
      break;
  }
  return static_cast<ULONG_PTR>(previous);
}
