#include "platform/picture/cairo_calls.h"

#include <dlfcn.h>

#include <mutex>

namespace winplat {

#define WINPLAT_CAIRO_DEFINE(name) decltype(&::name) name = nullptr;
WINPLAT_CAIRO_CALLS(WINPLAT_CAIRO_DEFINE)
#undef WINPLAT_CAIRO_DEFINE

namespace {

// Looks each call up in either library; false when one is missing.
bool FindCalls(void* cairo, void* fontconfig) {
  bool found = true;
  auto find = [&](const char* name, auto& pointer) {
    void* address = dlsym(cairo, name);
    if (!address) address = dlsym(fontconfig, name);
    pointer = reinterpret_cast<std::remove_reference_t<decltype(pointer)>>(address);
    found = found && address;
  };
#define WINPLAT_CAIRO_FIND(name) find(#name, winplat::name);
  WINPLAT_CAIRO_CALLS(WINPLAT_CAIRO_FIND)
#undef WINPLAT_CAIRO_FIND
  return found;
}

}  // namespace

bool LoadCairo() {
  static std::once_flag once;
  static bool loaded = false;
  std::call_once(once, [] {
    // Kept loaded: the libraries keep state of their own for the process.
    void* cairo = dlopen("libcairo.so.2", RTLD_NOW | RTLD_LOCAL);
    void* fontconfig = dlopen("libfontconfig.so.1", RTLD_NOW | RTLD_LOCAL);
    loaded = cairo && fontconfig && FindCalls(cairo, fontconfig);
  });
  return loaded;
}

}  // namespace winplat
