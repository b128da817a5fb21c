// Window data: the window longs, properties and texts.
#include <algorithm>
#include <cstring>

#include "platform/user/window_manager.h"
#include "win/kernel.h"
#include "winplat/faults.h"
#include "winplat/ini.h"

using namespace winplat::user;

namespace {

LONG_PTR StyleWithState(const Window& w) { return static_cast<LONG_PTR>(w.style); }

// The range test keeps a slot inside the window's extra bytes; for example, with 16 extra bytes
// and an 8-byte LONG_PTR, index 8 passes (8 + 8 <= 16) but index 9 fails. A negative index that no
// named case took also fails here.
bool ExtraSlot(Window& w, int index, size_t size) {
  return index >= 0 && static_cast<size_t>(index) + size <= w.extra.size();
}

std::string PropName(LPCSTR name) {
  // An integer atom becomes "#" plus its decimal value, so atom 0xC001 gives the key "#49153", the
  // same key as the string "#49153".
  if (IS_INTRESOURCE(name)) return "#" + std::to_string(reinterpret_cast<ULONG_PTR>(name));
  return name;
}

// The pointer-sized slots and the 32-bit values; false for an index the window lacks.
bool ReadLong(Window& w, int index, LONG_PTR* value) {
  // The named indices are negative and are taken before the default case, so the extra bytes are
  // reached only through non-negative offsets.
  switch (index) {
    case GWLP_WNDPROC:
      *value = reinterpret_cast<LONG_PTR>(w.proc);
      return true;
    case GWLP_HINSTANCE:
      *value = reinterpret_cast<LONG_PTR>(w.instance);
      return true;
    case GWLP_HWNDPARENT:
      *value = reinterpret_cast<LONG_PTR>(w.IsChild() ? w.parent : w.owner);
      return true;
    case GWLP_USERDATA:
      *value = w.userData;
      return true;
    case GWLP_ID:
      *value = w.id;
      return true;
    case GWL_STYLE:
      *value = StyleWithState(w);
      return true;
    case GWL_EXSTYLE:
      *value = static_cast<LONG_PTR>(w.exStyle);
      return true;
    default:
      if (!ExtraSlot(w, index, sizeof(LONG_PTR))) return false;
      std::memcpy(value, w.extra.data() + index, sizeof(LONG_PTR));
      return true;
  }
}

// WriteLong is called only after ReadLong has accepted the same index, so it takes the same cases;
// each case overwrites the field with no check on the value.
bool WriteLong(Window& w, int index, LONG_PTR value) {
  switch (index) {
    case GWLP_WNDPROC:
      w.proc = reinterpret_cast<WNDPROC>(value);
      return true;
    case GWLP_HINSTANCE:
      w.instance = reinterpret_cast<HINSTANCE>(value);
      return true;
    case GWLP_HWNDPARENT:
      // A child keeps its parent, and the call still reports success; only a window without
      // WS_CHILD gets a new owner.
      if (!w.IsChild()) w.owner = reinterpret_cast<HWND>(value);
      return true;
    case GWLP_USERDATA:
      w.userData = value;
      return true;
    case GWLP_ID:
      w.id = value;
      return true;
    case GWL_STYLE:
      w.style = static_cast<DWORD>(value);
      return true;
    case GWL_EXSTYLE:
      w.exStyle = static_cast<DWORD>(value);
      return true;
    default:
      if (!ExtraSlot(w, index, sizeof(LONG_PTR))) return false;
      std::memcpy(w.extra.data() + index, &value, sizeof(LONG_PTR));
      return true;
  }
}

// Only these indices are accepted by the 32-bit getter and setter; any other index is refused with
// ERROR_INVALID_PARAMETER before the window is looked up.
bool IsThirtyTwoBitIndex(int index) { return index == GWL_STYLE || index == GWL_EXSTYLE || index == GWL_ID; }

}  // namespace

LONG_PTR WINAPI GetWindowLongPtrA(HWND window, int index) {
  std::shared_ptr<Window> w = Require(window);
  if (!w) return 0;
  LONG_PTR value = 0;
  if (!ReadLong(*w, index, &value)) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  return value;
}

LONG_PTR WINAPI SetWindowLongPtrA(HWND window, int index, LONG_PTR value) {
  std::shared_ptr<Window> w = Require(window);
  if (!w) return 0;
  // The fault check is keyed by the index as decimal text, so a test can make one index fail while
  // the others still work.
  if (auto code = winplat::Faults().Check("SetWindowLongPtrA", std::to_string(index))) {
    SetLastError(*code);
    return 0;
  }
  LONG_PTR previous = 0;
  // The old value is read before the write so it can be returned; an unknown index fails on the
  // read, so nothing is written. A success whose old value was 0 also returns 0.
  if (!ReadLong(*w, index, &previous) || !WriteLong(*w, index, value)) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  return previous;
}

LONG WINAPI GetWindowLongA(HWND window, int index) {
  if (!IsThirtyTwoBitIndex(index)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return static_cast<LONG>(GetWindowLongPtrA(window, index));
}

LONG WINAPI SetWindowLongA(HWND window, int index, LONG value) {
  if (!IsThirtyTwoBitIndex(index)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // GWL_ID is sign-extended while the styles are zero-extended through DWORD: value -1 gives an id
  // of -1 but a style of 0xFFFFFFFF.
  const LONG_PTR wide =
      index == GWL_ID ? static_cast<LONG_PTR>(value) : static_cast<LONG_PTR>(static_cast<DWORD>(value));
  return static_cast<LONG>(SetWindowLongPtrA(window, index, wide));
}

BOOL WINAPI SetPropA(HWND window, LPCSTR name, HANDLE data) {
  std::shared_ptr<Window> w = Require(window);
  if (!w) return FALSE;
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::string key = PropName(name);
  if (auto code = winplat::Faults().Check("SetPropA", key)) {
    SetLastError(*code);
    return FALSE;
  }
  // Names match without regard to case; a match gets the new data in place and keeps its position
  // in the list, so each key appears at most once.
  for (auto& prop : w->props) {
    if (winplat::EqualNoCase(prop.first, key)) {
      prop.second = data;
      return TRUE;
    }
  }
  w->props.emplace_back(key, data);
  return TRUE;
}

HANDLE WINAPI GetPropA(HWND window, LPCSTR name) {
  // Find is used rather than Require, so a missing window or a null name returns null without
  // setting the last error.
  std::shared_ptr<Window> w = Find(window);
  if (!w || !name) return nullptr;
  const std::string key = PropName(name);
  for (const auto& prop : w->props)
    if (winplat::EqualNoCase(prop.first, key)) return prop.second;
  return nullptr;
}

HANDLE WINAPI RemovePropA(HWND window, LPCSTR name) {
  std::shared_ptr<Window> w = Find(window);
  if (!w || !name) return nullptr;
  const std::string key = PropName(name);
  // SetPropA keeps one entry per key, so erasing the first match removes the property entirely;
  // the erased entry's data is returned.
  for (auto it = w->props.begin(); it != w->props.end(); ++it) {
    if (winplat::EqualNoCase(it->first, key)) {
      HANDLE data = it->second;
      w->props.erase(it);
      return data;
    }
  }
  return nullptr;
}

BOOL WINAPI SetWindowTextA(HWND window, LPCSTR text) {
  if (!Require(window)) return FALSE;
  // The text goes through the window's procedure as WM_SETTEXT, so a procedure that answers zero
  // makes this return FALSE.
  return SendMessageA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

int WINAPI GetWindowTextA(HWND window, LPSTR text, int size) {
  if (!Require(window)) return 0;
  if (!text || size <= 0) return 0;
  // The buffer is emptied first, so a procedure that does not answer WM_GETTEXT leaves an empty
  // string; the result is whatever count the procedure returns.
  text[0] = '\0';
  return static_cast<int>(SendMessageA(window, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(text)));
}

int WINAPI GetWindowTextLengthA(HWND window) {
  if (!Require(window)) return 0;
  return static_cast<int>(SendMessageA(window, WM_GETTEXTLENGTH, 0, 0));
}

BOOL WINAPI SetWindowTextW(HWND window, LPCWSTR text) {
  if (!Require(window)) return FALSE;
  // The wide text travels under kSetTextWide through SendMessageA, so procedures see only the
  // private message and never a wide WM_SETTEXT.
  return SendMessageA(window, kSetTextWide, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

int WINAPI GetWindowTextW(HWND window, LPWSTR text, int size) {
  if (!Require(window)) return 0;
  if (!text || size <= 0) return 0;
  text[0] = u'\0';
  return static_cast<int>(
      SendMessageA(window, kGetTextWide, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(text)));
}

LRESULT WINAPI SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETTEXT:
      // The three text messages map to their private wide forms; every other message except the
      // list and combo item messages below passes through unchanged.
      return SendMessageA(window, kSetTextWide, wParam, lParam);
    case WM_GETTEXT:
      return SendMessageA(window, kGetTextWide, wParam, lParam);
    case WM_GETTEXTLENGTH:
      return SendMessageA(window, kGetTextLengthWide, wParam, lParam);
    case CB_ADDSTRING:
    case CB_INSERTSTRING:
    case CB_GETLBTEXT:
    case CB_GETLBTEXTLEN:
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT:
    case CB_SELECTSTRING:
    case LB_ADDSTRING:
    case LB_INSERTSTRING:
    case LB_GETTEXT:
    case LB_GETTEXTLEN:
    case LB_FINDSTRING:
    case 0x01A2: {  // LB_FINDSTRINGEXACT
      // The call is packed on the stack, and only its address is sent, so the receiver must use it
      // before this send returns; it unpacks message, wParam and lParam with UTF-16 texts.
      WideItemCall call{message, wParam, lParam};
      return SendMessageA(window, kWideItemCall, 0, reinterpret_cast<LPARAM>(&call));
    }
    default:
      return SendMessageA(window, message, wParam, lParam);
  }
}

int WINAPI GetWindowTextLengthW(HWND window) {
  if (!Require(window)) return 0;
  return static_cast<int>(SendMessageA(window, kGetTextLengthWide, 0, 0));
}

BOOL WINAPI IsWindow(HWND window) { return Find(window) ? TRUE : FALSE; }

int WINAPI GetDlgCtrlID(HWND window) {
  std::shared_ptr<Window> w = Require(window);
  if (!w) return 0;
  // A top-level window answers 0 even when its id field holds a value.
  return w->IsChild() ? static_cast<int>(w->id) : 0;
}
