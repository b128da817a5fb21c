// File security by path, over the machine's store of file descriptors, and the
// explicit entries of an access list.
#include <sys/stat.h>

#include <cstring>
#include <optional>
#include <vector>

#include "win/win.h"
#include "winplat/acl_bytes.h"
#include "winplat/faults.h"
#include "winplat/file_system.h"
#include "winplat/paths.h"
#include "winplat/security.h"

namespace {

using winplat::KeySecurity;

// The existing object at a path, by its Windows form; 0 or the code to fail with.
DWORD FindObject(LPCSTR objectName, std::u16string& path, bool& folder) {
  // The Windows path returned is rebuilt from the host path, not copied from the name given.
  // `folder` is true only when stat succeeds and reports a directory.
  winplat::HostPath host = winplat::MapToHost(winplat::AnsiToWide(objectName));
  if (host.error) return host.error;
  if (!host.exists) return ERROR_FILE_NOT_FOUND;
  struct stat st;
  folder = stat(host.path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  path = winplat::WindowsPathOfHost(host.path);
  return ERROR_SUCCESS;
}

// True only for a volume that is found and has FS_PERSISTENT_ACLS set.
bool KeepsAccessLists(const std::u16string& path) {
  auto volume = winplat::VolumeOfPath(path);
  return volume && (volume->flags & FS_PERSISTENT_ACLS);
}

// The folder holding `path`, or "" at a volume's root.
std::u16string ParentOf(const std::u16string& path) {
  // "C:\dir\file" gives "C:\dir\". "C:\dir\" first loses its trailing backslash and then gives
  // "C:\". "C:\" itself gives "", because a full path of 3 characters or fewer is a root.
  std::u16string full = winplat::FullWindowsPath(path);
  while (full.size() > 3 && full.back() == u'\\') full.pop_back();
  size_t slash = full.rfind(u'\\');
  if (slash == std::u16string::npos || slash + 1 >= full.size() || full.size() <= 3) return u"";
  return full.substr(0, slash + 1);
}

}  // namespace

// Only the DACL of a file object can be read. On a volume that keeps no access lists, the result
// is a present, null DACL, which allows everyone. The descriptor is one LocalAlloc block that the
// caller frees with LocalFree, and *dacl points inside it.
DWORD WINAPI GetNamedSecurityInfoA(LPCSTR objectName, SE_OBJECT_TYPE objectType, SECURITY_INFORMATION information,
                                   PSID* owner, PSID* group, PACL* dacl, PACL* sacl,
                                   PSECURITY_DESCRIPTOR* securityDescriptor) {
  if (auto code = winplat::Faults().Check("GetNamedSecurityInfoA", objectName ? objectName : "")) return *code;
  if (objectName == nullptr || objectType != SE_FILE_OBJECT || information != DACL_SECURITY_INFORMATION ||
      securityDescriptor == nullptr)
    return ERROR_INVALID_PARAMETER;
  std::u16string path;
  bool folder = false;
  if (DWORD code = FindObject(objectName, path, folder)) return code;
  KeySecurity security;
  if (KeepsAccessLists(path)) {
    if (DWORD code = winplat::FileSecurity(path, security)) return code;
  } else {
    security.control = SE_DACL_PRESENT;
    security.nullDacl = true;
  }
  const std::vector<BYTE> bytes = winplat::SelfRelativeDescriptor(security);
  HLOCAL block = LocalAlloc(LMEM_FIXED, bytes.size());
  if (block == nullptr) return GetLastError();
  std::memcpy(block, bytes.data(), bytes.size());
  DWORD daclOffset = 0;  // self-relative: revision, padding, control, then four offsets
  // The self-relative layout is revision (1 byte), padding (1), control (2), then the owner,
  // group, SACL and DACL offsets at 4, 8, 12 and 16. An offset of 0 means there is no DACL.
  std::memcpy(&daclOffset, bytes.data() + 16, sizeof daclOffset);
  *securityDescriptor = block;
  if (dacl) *dacl = daclOffset ? reinterpret_cast<PACL>(reinterpret_cast<BYTE*>(block) + daclOffset) : nullptr;
  // Only the DACL was requested, so the other parts are reported as null.
  if (owner) *owner = nullptr;
  if (group) *group = nullptr;
  if (sacl) *sacl = nullptr;
  return ERROR_SUCCESS;
}

// `information` must hold DACL_SECURITY_INFORMATION, may add at most one of the two protection
// flags, and nothing else. DACL plus PROTECTED is accepted; DACL plus both is rejected.
DWORD WINAPI SetNamedSecurityInfoA(LPSTR objectName, SE_OBJECT_TYPE objectType, SECURITY_INFORMATION information,
                                   PSID /*owner*/, PSID /*group*/, PACL dacl, PACL /*sacl*/) {
  if (auto code = winplat::Faults().Check("SetNamedSecurityInfoA", objectName ? objectName : "")) return *code;
  const DWORD protection = PROTECTED_DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION;
  if (objectName == nullptr || objectType != SE_FILE_OBJECT || !(information & DACL_SECURITY_INFORMATION) ||
      (information & ~(DACL_SECURITY_INFORMATION | protection)) || (information & protection) == protection)
    return ERROR_INVALID_PARAMETER;
  std::u16string path;
  bool folder = false;
  if (DWORD code = FindObject(objectName, path, folder)) return code;
  if (!KeepsAccessLists(path)) return ERROR_NOT_SUPPORTED;
  std::optional<std::vector<winplat::Ace>> given;
  // A null DACL skips parsing and becomes a null DACL below. A non-null one that does not parse
  // gives ERROR_INVALID_ACL.
  if (dacl && !(given = winplat::ParseAclInMemory(dacl))) return ERROR_INVALID_ACL;

  KeySecurity old;
  if (DWORD code = winplat::FileSecurity(path, old)) return code;
  // The protection state carries over from the stored descriptor unless a flag in `information`
  // sets it.
  bool isProtected = (old.control & SE_DACL_PROTECTED) != 0;
  if (information & PROTECTED_DACL_SECURITY_INFORMATION) isProtected = true;
  if (information & UNPROTECTED_DACL_SECURITY_INFORMATION) isProtected = false;

  KeySecurity security;
  security.control = SE_DACL_PRESENT | SE_DACL_AUTO_INHERITED | (isProtected ? SE_DACL_PROTECTED : 0);
  if (dacl == nullptr) {
    security.nullDacl = true;
  } else {
    // The given entries are stored as explicit entries, with INHERITED_ACE cleared. When the DACL
    // is unprotected and the object is not a volume root, the parent's inheritable entries follow
    // them, computed for a file or a folder. A null DACL takes no inherited entries.
    for (winplat::Ace ace : *given) {
      ace.flags &= static_cast<BYTE>(~INHERITED_ACE);
      security.dacl.push_back(ace);
    }
    const std::u16string parent = ParentOf(path);
    if (!isProtected && !parent.empty()) {
      KeySecurity parentSecurity;
      if (DWORD code = winplat::FileSecurity(parent, parentSecurity)) return code;
      const KeySecurity inherited = winplat::InheritedFileSecurity(parentSecurity, folder);
      security.dacl.insert(security.dacl.end(), inherited.dacl.begin(), inherited.dacl.end());
    }
  }
  return winplat::StoreFileSecurity(path, security);
}

// A null ACL succeeds with no entries. Inherited entries are skipped. The array and copies of
// every SID share one zeroed LPTR block: two entries with 12- and 16-byte SIDs take 2 *
// sizeof(EXPLICIT_ACCESS_A) + 28 bytes. Each trustee name points at its SID inside the block, so
// freeing the block frees everything.
DWORD WINAPI GetExplicitEntriesFromAclA(PACL acl, PULONG count, PEXPLICIT_ACCESS_A* entries) {
  if (auto code = winplat::Faults().Check("GetExplicitEntriesFromAclA")) return *code;
  if (count == nullptr || entries == nullptr) return ERROR_INVALID_PARAMETER;
  *count = 0;
  *entries = nullptr;
  if (acl == nullptr) return ERROR_SUCCESS;
  const auto parsed = winplat::ParseAclInMemory(acl);
  if (!parsed) return ERROR_INVALID_ACL;
  std::vector<winplat::Ace> aces;
  size_t sidBytes = 0;
  for (const winplat::Ace& ace : *parsed) {
    if (ace.flags & INHERITED_ACE) continue;
    aces.push_back(ace);
    sidBytes += ace.sid.size();
  }
  if (aces.empty()) return ERROR_SUCCESS;
  const size_t arrayBytes = aces.size() * sizeof(EXPLICIT_ACCESS_A);
  HLOCAL block = LocalAlloc(LPTR, arrayBytes + sidBytes);
  if (block == nullptr) return GetLastError();
  auto* list = reinterpret_cast<EXPLICIT_ACCESS_A*>(block);
  BYTE* sid = reinterpret_cast<BYTE*>(block) + arrayBytes;
  for (size_t i = 0; i < aces.size(); ++i) {
    const winplat::Ace& ace = aces[i];
    EXPLICIT_ACCESS_A& entry = list[i];
    entry.grfAccessPermissions = ace.mask;
    // Denied entries map to DENY_ACCESS. Every other type maps to GRANT_ACCESS.
    entry.grfAccessMode = ace.type == ACCESS_DENIED_ACE_TYPE ? DENY_ACCESS : GRANT_ACCESS;
    entry.grfInheritance =
        ace.flags & (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE | NO_PROPAGATE_INHERIT_ACE | INHERIT_ONLY_ACE);
    entry.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    entry.Trustee.TrusteeType = TRUSTEE_IS_UNKNOWN;
    std::memcpy(sid, ace.sid.data(), ace.sid.size());
    entry.Trustee.ptstrName = reinterpret_cast<LPSTR>(sid);
    sid += ace.sid.size();
  }
  *count = static_cast<ULONG>(aces.size());
  *entries = list;
  return ERROR_SUCCESS;
}
