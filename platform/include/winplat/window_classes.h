// Window classes of the layer's other areas (the common controls, the rich edit):
// added once per process, they stand beside user32's own classes on every machine
// from then on. Layer-only.
#pragma once

#include <string>

#include "win/user.h"

namespace winplat {

struct BuiltinClass {
  std::string name;  // the registered spelling GetClassNameA gives
  WNDPROC proc = nullptr;
  int windowExtra = 0;
  UINT style = 0;
  LPCSTR cursor = IDC_ARROW;
};

// Adds the class to the current machine and to every later one; a second class of the
// same name replaces nothing.
void AddBuiltinClass(const BuiltinClass& builtin);

}  // namespace winplat
