// RegGetKeySecurity and RegSetKeySecurity: a key's DACL, read and replaced through an
// open handle.
#include <cstring>

#include "platform/advapi/open_keys.h"
#include "win/win.h"
#include "winplat/faults.h"
#include "winplat/modules.h"
#include "winplat/registry.h"

namespace {

using namespace winplat::regkeys;

// The handle is resolved first, so the fault check can match on the key's path. Only the DACL can
// be read, and HKEY_USERS itself has no key to read. A null descriptor or a short *size returns
// the needed byte count in *size with ERROR_INSUFFICIENT_BUFFER, so callers ask once for the size
// and then again with the buffer.
LONG WINAPI RegGetKeySecurity(HKEY key, SECURITY_INFORMATION information, PSECURITY_DESCRIPTOR descriptor,
                              LPDWORD size) {
  return Guarded([&]() -> LONG {
    OpenKey open;
    if (LONG code = KeyOf(key, open)) return code;
    if (auto code = winplat::Faults().Check("RegGetKeySecurity", open.path)) return static_cast<LONG>(*code);
    if (information != DACL_SECURITY_INFORMATION || size == nullptr) return ERROR_INVALID_PARAMETER;
    if (open.predefined && open.hive.empty()) return ERROR_INVALID_PARAMETER;  // HKEY_USERS
    // For a predefined key this asks the key's DACL; for an opened handle it asks the rights
    // granted when the handle was opened.
    if (!HandleAllows(open, READ_CONTROL)) return ERROR_ACCESS_DENIED;
    auto security = winplat::hive::KeySecurityOf(open.hive, open.path);
    if (!security) return ERROR_FILE_NOT_FOUND;
    const std::vector<BYTE> bytes = winplat::SelfRelativeDescriptor(*security);
    const DWORD needed = static_cast<DWORD>(bytes.size());
    if (descriptor == nullptr || *size < needed) {
      *size = needed;
      return ERROR_INSUFFICIENT_BUFFER;
    }
    std::memcpy(descriptor, bytes.data(), needed);
    *size = needed;
    return ERROR_SUCCESS;
  });
}

// Needs WRITE_DAC on the handle. A descriptor that SecurityOfDescriptor rejects gives
// ERROR_INVALID_SECURITY_DESCR. A key that has vanished gives ERROR_FILE_NOT_FOUND.
LONG WINAPI RegSetKeySecurity(HKEY key, SECURITY_INFORMATION information, PSECURITY_DESCRIPTOR descriptor) {
  return Guarded([&]() -> LONG {
    OpenKey open;
    if (LONG code = KeyOf(key, open)) return code;
    if (auto code = winplat::Faults().Check("RegSetKeySecurity", open.path)) return static_cast<LONG>(*code);
    if (information != DACL_SECURITY_INFORMATION || descriptor == nullptr) return ERROR_INVALID_PARAMETER;
    if (open.predefined && open.hive.empty()) return ERROR_INVALID_PARAMETER;
    if (!HandleAllows(open, WRITE_DAC)) return ERROR_ACCESS_DENIED;
    std::optional<winplat::KeySecurity> given;
    if (!winplat::SecurityOfDescriptor(descriptor, given)) return ERROR_INVALID_SECURITY_DESCR;
    // A descriptor without a DACL leaves the key without one: open to everyone.
    if (!winplat::hive::SetKeySecurity(open.hive, open.path, given.value_or(winplat::KeySecurity())))
      return ERROR_FILE_NOT_FOUND;
    return ERROR_SUCCESS;
  });
}

}  // namespace

namespace winplat {

// Both functions are listed as exports of advapi32.dll.
void RegisterAdvapiKeySecurityModule() {
  RegisterModule("advapi32.dll", {{"RegGetKeySecurity", Export(&RegGetKeySecurity)},
                                  {"RegSetKeySecurity", Export(&RegSetKeySecurity)}});
}

}  // namespace winplat
