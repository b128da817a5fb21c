// Device contexts: a table of live DCs, and text measured by the profile's fixed font.
#include <mutex>
#include <set>

#include "win/gdi.h"
#include "win/kernel.h"
#include "winplat/machine.h"

namespace {

// DC handle values: small numbers from the layer's table, never addresses.
constexpr uintptr_t kFirstDc = 0x01000010;
constexpr uintptr_t kDcStep = 4;

struct DcTable {
  std::mutex lock;
  std::set<uintptr_t> live;
  uintptr_t next = kFirstDc;
};

// Never destroyed: product statics may release DCs after main returns.
DcTable& Table() {
  static DcTable* const table = [] {
    auto* t = new DcTable;
    winplat::RegisterReset("gdi-dcs", [t] {
      std::lock_guard<std::mutex> guard(t->lock);
      t->live.clear();
      t->next = kFirstDc;
    });
    return t;
  }();
  return *table;
}

bool IsLive(HDC dc) {
  DcTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  return table.live.count(reinterpret_cast<uintptr_t>(dc)) != 0;
}

}  // namespace

HDC WINAPI CreateCompatibleDC(HDC dc) {
  if (dc && !IsLive(dc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  DcTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  uintptr_t value = table.next;
  table.next += kDcStep;
  table.live.insert(value);
  return reinterpret_cast<HDC>(value);
}

BOOL WINAPI DeleteDC(HDC dc) {
  DcTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  if (table.live.erase(reinterpret_cast<uintptr_t>(dc)) == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, LPSIZE size) {
  if (!IsLive(dc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (count < 0 || !size || (count > 0 && !text)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const LONG width = static_cast<LONG>(winplat::ProfileNumber("fonts", "default_width", 6));
  const LONG height = static_cast<LONG>(winplat::ProfileNumber("fonts", "default_height", 13));
  size->cx = count * width;
  size->cy = height;
  return TRUE;
}
