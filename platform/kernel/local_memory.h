// Local memory inside the layer: blocks that LocalFree accepts, allocated without
// the fault rules of LocalAlloc (the system's own allocations, FormatMessageA's).
#pragma once

#include "win/types.h"

namespace winplat {

// NULL when memory runs out.
HLOCAL AllocateLocal(SIZE_T bytes, bool zero);

}  // namespace winplat
