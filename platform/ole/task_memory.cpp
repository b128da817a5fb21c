// The task allocator: the blocks the shell hands out (item lists) and CoTaskMemFree
// takes back. It keeps the blocks it gave, so a test sees what was never freed; a
// block it never gave (or gave and took back already) is recorded, not freed. A new
// machine frees what the last one left.
#include <cstdlib>
#include <mutex>
#include <set>

#include "win/ole.h"
#include "winplat/com.h"
#include "winplat/machine.h"
#include "winplat/transcript.h"

// {00000002-0000-0000-C000-000000000046}
const IID IID_IMalloc = {0x00000002, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

namespace winplat {

namespace {

// Lives for the process; references are not counted.
class TrackingAllocator : public IMalloc {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IMalloc) {
      *object = static_cast<IMalloc*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  LPVOID STDMETHODCALLTYPE Alloc(SIZE_T size) override {
    void* block = std::malloc(size ? size : 1);
    std::lock_guard<std::mutex> guard(m_lock);
    if (block) m_blocks.insert(block);
    return block;
  }
  LPVOID STDMETHODCALLTYPE Realloc(LPVOID block, SIZE_T size) override {
    if (block == nullptr) return Alloc(size);
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_blocks.count(block)) {
      Stray("Realloc");
      return nullptr;
    }
    void* moved = std::realloc(block, size ? size : 1);
    if (moved) {
      m_blocks.erase(block);
      m_blocks.insert(moved);
    }
    return moved;
  }
  void STDMETHODCALLTYPE Free(LPVOID block) override {
    if (block == nullptr) return;
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_blocks.erase(block)) {
      Stray("Free");
      return;
    }
    std::free(block);
  }
  SIZE_T STDMETHODCALLTYPE GetSize(LPVOID) override { return static_cast<SIZE_T>(-1); }
  int STDMETHODCALLTYPE DidAlloc(LPVOID block) override {
    std::lock_guard<std::mutex> guard(m_lock);
    return block != nullptr && m_blocks.count(block) ? 1 : 0;
  }
  void STDMETHODCALLTYPE HeapMinimize() override {}

  size_t InUse() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_blocks.size();
  }
  void FreeAll() {
    std::lock_guard<std::mutex> guard(m_lock);
    for (void* block : m_blocks) std::free(block);
    m_blocks.clear();
  }

 private:
  static void Stray(const char* call) {
    Transcript().Append("TaskMemory", std::string(call) + " of a block the task allocator does not hold");
  }

  std::mutex m_lock;
  std::set<void*> m_blocks;
};

TrackingAllocator& Tracking() {
  static TrackingAllocator* const allocator = [] {
    auto* a = new TrackingAllocator;
    RegisterReset("task memory", [a] { a->FreeAll(); });
    return a;
  }();
  return *allocator;
}

}  // namespace

IMalloc& TaskAllocator() { return Tracking(); }

size_t TaskBlocksInUse() { return Tracking().InUse(); }

}  // namespace winplat

void WINAPI CoTaskMemFree(LPVOID block) { winplat::Tracking().Free(block); }
