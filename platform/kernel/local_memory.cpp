// LocalAlloc and LocalFree over malloc. Live blocks are remembered, so that freeing
// a block twice or a pointer that is no block fails instead of corrupting the heap.
#include "local_memory.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <unordered_set>

#include "win/kernel.h"
#include "winplat/faults.h"
#include "winplat/machine.h"

namespace winplat {

namespace {

struct LiveBlocks {
  std::mutex lock;
  std::unordered_set<void*> blocks;
};

LiveBlocks& Live() {
  static LiveBlocks* const live = new LiveBlocks;
  return *live;
}

std::string HandleText(const void* handle) {
  char text[2 + 2 * sizeof(void*) + 1];
  std::snprintf(text, sizeof text, "%p", handle);
  return text;
}

}  // namespace

HLOCAL AllocateLocal(SIZE_T bytes, bool zero) {
  // malloc(0) may give NULL; LocalAlloc(0) gives a block.
  void* block = zero ? std::calloc(bytes ? bytes : 1, 1) : std::malloc(bytes ? bytes : 1);
  if (block == nullptr) return nullptr;
  LiveBlocks& live = Live();
  std::lock_guard<std::mutex> guard(live.lock);
  live.blocks.insert(block);
  return static_cast<HLOCAL>(block);
}

}  // namespace winplat

HLOCAL WINAPI LocalAlloc(UINT flags, SIZE_T bytes) {
  if (auto code = winplat::Faults().Check("LocalAlloc")) {
    SetLastError(*code);
    return nullptr;
  }
  if ((flags & ~static_cast<UINT>(LMEM_ZEROINIT)) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HLOCAL block = winplat::AllocateLocal(bytes, (flags & LMEM_ZEROINIT) != 0);
  if (block == nullptr) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return block;
}

HLOCAL WINAPI LocalFree(HLOCAL memory) {
  if (memory == nullptr) return nullptr;
  if (auto code = winplat::Faults().Check("LocalFree", winplat::HandleText(memory))) {
    SetLastError(*code);
    return memory;
  }
  winplat::LiveBlocks& live = winplat::Live();
  {
    std::lock_guard<std::mutex> guard(live.lock);
    if (live.blocks.erase(memory) == 0) {
      SetLastError(ERROR_INVALID_HANDLE);
      return memory;
    }
  }
  std::free(memory);
  return nullptr;
}
