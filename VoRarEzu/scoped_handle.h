// ScopedHandle: owns one Windows handle and closes it when it dies. A traits class
// names the kind: its handle type, the value that holds nothing, which values are
// open handles, and the call that closes one. Every handle kind gets a traits class
// here or beside its users (windows, GDI objects and COM pointers too), never a
// closer of its own.
#pragma once

#include "win/advapi.h"
#include "win/kernel.h"
#include "win/types.h"

template <class Traits>
class ScopedHandle {
 public:
  using Handle = typename Traits::Handle;

  ScopedHandle() = default;
  // Takes ownership of `handle` (which may be a value that holds nothing).
  explicit ScopedHandle(Handle handle) : m_handle(handle) {}
  ~ScopedHandle() { Close(); }
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;
  ScopedHandle(ScopedHandle&& other) noexcept : m_handle(other.Release()) {}
  ScopedHandle& operator=(ScopedHandle&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }

  bool IsValid() const { return Traits::IsValid(m_handle); }
  Handle Get() const { return m_handle; }

  // Closes the handle held, then owns `handle`. The thread's last error is the same
  // afterwards as before.
  void Reset(Handle handle = Traits::Null()) {
    const Handle old = m_handle;
    m_handle = handle;
    if (Traits::IsValid(old)) {
      const DWORD error = GetLastError();
      Traits::Close(old);
      SetLastError(error);
    }
  }
  void Close() { Reset(); }
  // Gives the handle up unclosed; holds nothing afterwards.
  Handle Release() {
    const Handle handle = m_handle;
    m_handle = Traits::Null();
    return handle;
  }

 private:
  Handle m_handle = Traits::Null();
};

// Kernel objects: files, events, tokens, processes. Both null and
// INVALID_HANDLE_VALUE hold nothing (the calls that open them fail with either).
struct KernelHandleTraits {
  using Handle = HANDLE;
  static Handle Null() { return nullptr; }
  static bool IsValid(Handle handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }
  static void Close(Handle handle) { CloseHandle(handle); }
};

// Registry keys (closing a predefined root key does nothing).
struct RegistryKeyTraits {
  using Handle = HKEY;
  static Handle Null() { return nullptr; }
  static bool IsValid(Handle key) { return key != nullptr; }
  static void Close(Handle key) { RegCloseKey(key); }
};

// Modules loaded with LoadLibrary.
struct ModuleTraits {
  using Handle = HMODULE;
  static Handle Null() { return nullptr; }
  static bool IsValid(Handle module) { return module != nullptr; }
  static void Close(Handle module) { FreeLibrary(module); }
};

using ScopedKernelHandle = ScopedHandle<KernelHandleTraits>;
using ScopedRegistryKey = ScopedHandle<RegistryKeyTraits>;
using ScopedModule = ScopedHandle<ModuleTraits>;
