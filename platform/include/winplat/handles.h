// The kernel handle table: files, events and the other kernel objects share one
// range of values (multiples of 4 from 4, lowest free first). Layer-only.
#pragma once

#include <memory>

#include "win/types.h"

namespace winplat {

// Base of every object a kernel handle can stand for.
class KernelObject {
 public:
  virtual ~KernelObject() = default;
};

// A new handle for the object; the table keeps a reference until CloseKernelHandle.
HANDLE AddKernelHandle(std::shared_ptr<KernelObject> object);

// The object behind a handle, or null when the handle is not open.
std::shared_ptr<KernelObject> KernelHandleObject(HANDLE handle);

// The object behind a handle when it is of type T, else null.
template <typename T>
std::shared_ptr<T> KernelHandleAs(HANDLE handle) {
  return std::dynamic_pointer_cast<T>(KernelHandleObject(handle));
}

// Drops the table's reference; false when the handle is not open.
bool CloseKernelHandle(HANDLE handle);

}  // namespace winplat
