// The property every dialog template must keep, shared by the fuzz target and the
// seed-corpus test. The rest of the input is an RT_DIALOG resource (DLGTEMPLATE or
// DLGTEMPLATEEX), given through WINPLAT_RESOURCE_DIR; the mode byte's bit 0 makes the
// dialog modal (DialogBoxParamA, ended in WM_INITDIALOG), else modeless
// (CreateDialogParamA), and bit 1 gives it an owner window.
//
// Every field, and each control's creation data, is read inside the resource's bytes:
// a template that does not fit them fails with 1812 and makes no window. A dialog that
// cannot be made for another cause fails with its code and leaves no window either; one
// that is made goes with its controls.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>

#include "platform/user/dialog_template.h"
#include "win/win.h"
#include "winplat/machine.h"

namespace dialogprobe {

// The class a template's controls may name: it reads its creation data, the size word
// and the bytes after it.
inline constexpr char kControlClass[] = "Probe";

inline LRESULT CALLBACK ControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) {
    const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
    if (const auto* data = static_cast<const BYTE*>(cs->lpCreateParams)) {
      WORD size;
      std::memcpy(&size, data, sizeof size);
      volatile BYTE sum = 0;
      for (WORD i = 0; i < size; ++i) sum = static_cast<BYTE>(sum + data[2 + i]);
    }
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

struct Seen {
  int initDialogs = 0;
};

inline Seen& Observed() {
  static Seen seen;
  return seen;
}

inline INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM, LPARAM) {
  if (message != WM_INITDIALOG) return FALSE;
  ++Observed().initDialogs;
  EndDialog(dialog, 7);
  return TRUE;
}

inline int TopLevelWindows() {
  int count = 0;
  for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) ++count;
  return count;
}

// Sets an environment variable for the life of the object.
class Variable {
 public:
  Variable(const char* name, const std::string& value) : m_name(name) {
    if (const char* old = std::getenv(name)) m_old = old;
    setenv(name, value.c_str(), 1);
  }
  ~Variable() {
    if (m_old)
      setenv(m_name, m_old->c_str(), 1);
    else
      unsetenv(m_name);
  }

 private:
  const char* m_name;
  std::optional<std::string> m_old;
};

// "" when the property holds, else what broke it.
inline std::string Probe(const uint8_t* data, size_t size) {
  if (size == 0) return "";
  const std::string resource(reinterpret_cast<const char*>(data + 1), size - 1);
  const bool modal = data[0] & 1;
  static unsigned counter = 0;
  const unsigned id = 1 + counter++ % 60000;  // a new name each time: the layer keeps what it read
  const std::string folder = winplat::RootFile("fuzz-resources");
  mkdir(folder.c_str(), 0700);
  mkdir((folder + "/5").c_str(), 0700);
  {
    std::ofstream out(folder + "/5/" + std::to_string(id), std::ios::binary | std::ios::trunc);
    out.write(resource.data(), static_cast<std::streamsize>(resource.size()));
  }
  WNDCLASSEXA control{};
  control.cbSize = sizeof control;
  control.lpfnWndProc = ControlProc;
  control.lpszClassName = kControlClass;
  RegisterClassExA(&control);    // once per machine; later calls fail harmlessly
  LoadLibraryA("RICHED20.DLL");  // templates may name its class

  HWND owner = nullptr;
  if (data[0] & 2)
    owner = CreateWindowExA(0, "Static", "owner", WS_OVERLAPPED, 10, 10, 100, 100, nullptr, nullptr, nullptr, nullptr);
  const int before = TopLevelWindows();
  Observed() = {};
  bool made = false;
  DWORD error = 0;
  {
    const Variable resources("WINPLAT_RESOURCE_DIR", folder);
    SetLastError(0);
    if (modal) {
      const INT_PTR result = DialogBoxParamA(nullptr, MAKEINTRESOURCEA(id), owner, DialogProc, 0);
      error = GetLastError();
      made = result != -1;
    } else {
      HWND dialog = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(id), owner, DialogProc, 0);
      error = GetLastError();
      made = dialog != nullptr;
      if (made && !DestroyWindow(dialog)) return "a modeless dialog cannot be destroyed";
    }
  }
  const int after = TopLevelWindows();
  if (owner) DestroyWindow(owner);
  if (after != before) return made ? "a dialog left a window behind" : "a dialog that failed left a window";
  const bool fits = winplat::user::ParseDialogTemplate(resource.data(), resource.size()).has_value();
  if (!fits) {
    if (made || error != ERROR_RESOURCE_DATA_NOT_FOUND) return "a template past its bytes was not refused with 1812";
    return Observed().initDialogs ? "a refused template was initialised" : "";
  }
  if (made) return "";
  if (error == 0) return "a dialog that failed set no error";
  return error == ERROR_RESOURCE_DATA_NOT_FOUND ? "a template that fits its bytes was refused" : "";
}

}  // namespace dialogprobe
