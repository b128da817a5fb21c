// Icons and cursors of the user area.
#pragma once

#include <optional>

#include "win/user.h"

namespace winplat::user {

struct IconInfo {
  HINSTANCE instance = nullptr;  // NULL: a system icon or cursor
  WORD id = 0;
  int cx = 0;
  int cy = 0;
  bool cursor = false;
};

// The shared handle of an icon or cursor by number (a size of 0: the system's); NULL
// with ERROR_RESOURCE_NAME_NOT_FOUND when there is no such icon.
HICON IconHandle(HINSTANCE instance, LPCSTR name, bool cursor, int cx, int cy);
std::optional<IconInfo> FindIcon(HICON icon);
// Whether a module has an icon group of that number among its resources.
bool ModuleHasIconGroup(HINSTANCE instance, WORD id);

}  // namespace winplat::user
