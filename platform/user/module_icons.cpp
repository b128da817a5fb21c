// A module's icon groups: its RT_GROUP_ICON resources. The layer draws no icon, so a
// group's sizes are all it needs to hold.
#include "platform/user/icons.h"
#include "win/kernel_resources.h"

namespace winplat::user {

bool ModuleHasIconGroup(HINSTANCE instance, WORD id) {
  return FindResourceA(instance, MAKEINTRESOURCEA(id), RT_GROUP_ICON) != nullptr;
}

}  // namespace winplat::user
