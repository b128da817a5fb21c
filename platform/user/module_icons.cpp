// A module's icon groups. Modules carry no resources here yet, so none has an icon
// group: LoadIconA of a module's icon fails as for a missing resource.
#include "platform/user/icons.h"

namespace winplat::user {

bool ModuleHasIconGroup(HINSTANCE, WORD) { return false; }

}  // namespace winplat::user
