// The class key every site of the server registers, below HKLM\SOFTWARE\Classes\CLSID:
// its InprocServer32 names the module of the site registered last, and "Replaced" the
// modules it replaced, latest last. The module's entries (cfg_module.cpp) and the
// uninstaller, for a site whose module is gone, keep it by these rules.
#pragma once

#include <string>

#include "win/types.h"

namespace winplat {

// The key naming `path`, the module it named joining the replaced ones; a registration
// that fails half way takes back what it wrote. 0 or an HRESULT.
LONG RegisterServerClass(const std::string& path);

// While the key names `path`, it goes back to the latest replaced module still on disk,
// else it goes; `path` leaves the replaced ones. 0 or an HRESULT.
LONG UnregisterServerClass(const std::string& path);

}  // namespace winplat
