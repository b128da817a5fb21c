// CoCreateInstance over the classes the areas serve in process.
#include <cstdio>
#include <mutex>
#include <vector>

#include "win/ole.h"
#include "winplat/com.h"
#include "winplat/faults.h"
#include "winplat/modules.h"

namespace winplat {

bool ComInitializedOnThisThread();

namespace {

struct ComClass {
  CLSID clsid;
  ComFactory create;
};

struct ClassTable {
  std::mutex lock;
  std::vector<ComClass> classes;
};

// Never deleted, so no destructor runs for it at exit.
ClassTable& Classes() {
  static ClassTable* const table = new ClassTable;
  return *table;
}

}  // namespace

// The same CLSID again replaces its factory in place, so each class has one entry.
void RegisterComClass(const CLSID& clsid, ComFactory create) {
  ClassTable& t = Classes();
  std::lock_guard<std::mutex> guard(t.lock);
  for (ComClass& c : t.classes) {
    if (c.clsid == clsid) {
      c.create = std::move(create);
      return;
    }
  }
  t.classes.push_back({clsid, std::move(create)});
}

HRESULT HResultOfWin32(DWORD code) {
  if (code == 0) return S_OK;
  // Keeps the low 16 bits under the Win32 facility: code 8 gives 0x80070008, and 0 gives S_OK.
  return static_cast<HRESULT>(0x80070000u | (code & 0xFFFFu));
}

HRESULT HResultOfFault(DWORD code) {
  // A set top bit means the code is an HRESULT already and passes as it is: 0x80004005 stays
  // E_FAIL.
  return (code & 0x80000000u) != 0 ? static_cast<HRESULT>(code) : HResultOfWin32(code);
}

std::optional<HRESULT> ComFault(const std::string& function, const std::string& argument) {
  if (auto code = Faults().Check(function, argument)) return HResultOfFault(*code);
  return std::nullopt;
}

std::string GuidText(REFGUID guid) {
  // 38 characters of braced GUID plus the terminator.
  char text[39];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2],
                guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
  return text;
}

}  // namespace winplat

// {00000000-0000-0000-C000-000000000046}
const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
// {0000010B-0000-0000-C000-000000000046}
const IID IID_IPersistFile = {0x0000010B, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

HRESULT WINAPI CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD classContext, REFIID riid, LPVOID* object) {
  // The out pointer is cleared before any other check, so every later failure leaves it null.
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (auto fault = winplat::ComFault("CoCreateInstance", winplat::GuidText(clsid))) return *fault;
  if (!winplat::ComInitializedOnThisThread()) return CO_E_NOTINITIALIZED;
  winplat::EnsureModuleProviders();
  winplat::ComFactory create;
  {
    winplat::ClassTable& t = winplat::Classes();
    std::lock_guard<std::mutex> guard(t.lock);
    // The factory is copied under the lock and called only after the lock is released.
    for (const winplat::ComClass& c : t.classes)
      if (c.clsid == clsid) create = c.create;
  }
  // Only in-process creation is served; without that bit even a known class reports not
  // registered.
  if (!create || (classContext & CLSCTX_INPROC_SERVER) == 0) return REGDB_E_CLASSNOTREG;
  // Checked after the lookup, so an unknown class with an outer still gets REGDB_E_CLASSNOTREG.
  if (outer != nullptr) return CLASS_E_NOAGGREGATION;
  return create(riid, object);
}
