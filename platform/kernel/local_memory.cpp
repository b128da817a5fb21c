// LocalAlloc, LocalFree, GlobalAlloc and GlobalFree over malloc. Live blocks are remembered, so that freeing
// a block twice or a pointer that is no block fails instead of corrupting the heap.
#include "local_memory.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "win/kernel.h"
#include "winplat/faults.h"
#include "winplat/machine.h"

namespace winplat {

namespace {

struct LiveBlocks {
  std::mutex lock;
  std::unordered_set<void*> blocks;
  std::unordered_map<void*, unsigned> locks;  // GlobalLock counts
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

namespace {

// The block, or null with the last error set; `call` names the fault rules.
void* Allocate(const char* call, UINT flags, SIZE_T bytes) {
  if (auto code = winplat::Faults().Check(call)) {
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

// True when the block was freed; false with the last error set.
bool Free(const char* call, void* memory) {
  if (auto code = winplat::Faults().Check(call, winplat::HandleText(memory))) {
    SetLastError(*code);
    return false;
  }
  winplat::LiveBlocks& live = winplat::Live();
  {
    std::lock_guard<std::mutex> guard(live.lock);
    if (live.blocks.erase(memory) == 0) {
      SetLastError(ERROR_INVALID_HANDLE);
      return false;
    }
    live.locks.erase(memory);
  }
  std::free(memory);
  return true;
}

}  // namespace

HLOCAL WINAPI LocalAlloc(UINT flags, SIZE_T bytes) { return static_cast<HLOCAL>(Allocate("LocalAlloc", flags, bytes)); }

HLOCAL WINAPI LocalFree(HLOCAL memory) {
  if (memory == nullptr || Free("LocalFree", memory)) return nullptr;
  return memory;
}

HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes) {
  return static_cast<HGLOBAL>(Allocate("GlobalAlloc", flags, bytes));
}

HGLOBAL WINAPI GlobalFree(HGLOBAL memory) {
  if (memory == nullptr || Free("GlobalFree", memory)) return nullptr;
  return memory;
}

LPVOID WINAPI GlobalLock(HGLOBAL memory) {
  winplat::LiveBlocks& live = winplat::Live();
  std::lock_guard<std::mutex> guard(live.lock);
  if (memory == nullptr || live.blocks.count(memory) == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  ++live.locks[memory];
  return memory;
}

BOOL WINAPI GlobalUnlock(HGLOBAL memory) {
  winplat::LiveBlocks& live = winplat::Live();
  std::lock_guard<std::mutex> guard(live.lock);
  if (memory == nullptr || live.blocks.count(memory) == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  auto found = live.locks.find(memory);
  if (found == live.locks.end()) {
    SetLastError(ERROR_NOT_LOCKED);
    return FALSE;
  }
  if (--found->second > 0) return TRUE;
  live.locks.erase(found);
  SetLastError(NO_ERROR);
  return FALSE;
}
