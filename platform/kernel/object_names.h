// Names of the kernel's named objects (events, mutexes). Internal to the kernel library.
#pragma once

#include <string>

namespace winplat {

// The key a name stands for: "Global\" and "Local\" name the same namespace, and
// names differ only beyond case.
std::u16string KernelObjectName(const char* name);

}  // namespace winplat
