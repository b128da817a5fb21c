// The classes COM creates in process, and HRESULT helpers. Layer-only: product code
// never includes this header.
//
// An area serves a class from its module provider (see winplat/modules.h):
//   winplat::RegisterComClass(CLSID_ShellLink, [](REFIID iid, void** object) { ... });
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "win/ole.h"

namespace winplat {

// Makes a new object and answers QueryInterface(iid, object) of it.
using ComFactory = std::function<HRESULT(REFIID iid, void** object)>;
// CoCreateInstance serves `clsid` (CLSCTX_INPROC_SERVER) with `create`.
void RegisterComClass(const CLSID& clsid, ComFactory create);

// A Windows error as an HRESULT (0x8007xxxx); 0 stays S_OK.
HRESULT HResultOfWin32(DWORD code);
// The HRESULT a fault rule's code stands for: a failure HRESULT as it is, a Windows
// error through HResultOfWin32.
HRESULT HResultOfFault(DWORD code);
// A matching fault rule's HRESULT for a COM call, if any.
std::optional<HRESULT> ComFault(const std::string& function, const std::string& argument = "");

// "{00021401-0000-0000-C000-000000000046}".
std::string GuidText(REFGUID guid);

// The task allocator: SHGetMalloc's, and what CoTaskMemFree frees through. A block it
// does not hold is not freed; the transcript records the call ("TaskMemory").
IMalloc& TaskAllocator();
// Blocks of the task allocator not yet freed on this machine: what a test checks for
// leaks. A new machine frees them.
size_t TaskBlocksInUse();

}  // namespace winplat
