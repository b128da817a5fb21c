/*
 * Creates the install folder with a protected access list, and replaces the list of a folder that
 * already existed unless that list lets only SYSTEM and the administrators write.
 * SecureInstallDirectory drives the work: it checks the volume, builds the list with
 * BuildDirectoryAcl, hands it to a CreateDirectoryStep, then calls ProtectExistingDirectory. That
 * method reads the current list through GetNamedSecurityInfoA and judges it with
 * KeepsExistingFolderList. Every problem goes through ReportFailure, which reports only the first
 * one and sets m_failed. Once m_failed is set, later checks and the protected creation are
 * skipped, and the folder is made with default security.
 */
#include "installer/install_dir_security.h"

#include <exception>

#include "VoRarEzu/exceptions.h"
#include "installer/console.h"
#include "installer/install_errors.h"
#include "installer/install_options.h"
#include "zizer/dll_loader.h"
#include "zizer/os_version.h"
#include "zizer/volume_paths.h"
#include "zizer/win_security.h"

namespace {

// Rights that let a trustee change the folder or what it holds.
constexpr DWORD kWriteRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_DELETE_CHILD |
                               FILE_WRITE_ATTRIBUTES | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

CodePageText Ansi(const char* text) { return CodePageText(text, kTextAll, GetACP()); }

// Never returns: each failing security call becomes a SystemError, which the callers here catch as
// std::exception and either ignore or pass to ReportFailure.
[[noreturn]] void Throw(const char* call, DWORD code) { throw SystemError(Ansi(call), code); }

// Frees a block the security calls gave.
struct LocalBlock {
  explicit LocalBlock(void* block) : m_block(block) {}
  ~LocalBlock() {
    if (m_block) LocalFree(static_cast<HLOCAL>(m_block));
  }
  // Copying is deleted so that one block can never reach LocalFree twice; a null block frees
  // nothing.
  LocalBlock(const LocalBlock&) = delete;
  LocalBlock& operator=(const LocalBlock&) = delete;
  void* m_block;
};

// The control word of a descriptor; 0 before Windows 2000 (nothing is looked up).
WORD ControlOf(PSECURITY_DESCRIPTOR descriptor) {
  // Returning 0 leaves SE_DACL_PROTECTED clear, so KeepsExistingFolderList answers false and
  // ProtectExistingDirectory always sets the list on those systems.
  if (!IsNt5OrLater()) return 0;
  auto get = reinterpret_cast<GetSecurityDescriptorControlProc>(
      DllLoader::GetProc(Advapi32Library().Module(), "GetSecurityDescriptorControl", false));
  WORD control = 0;
  DWORD revision = 0;
  if (!get(descriptor, &control, &revision)) Throw("GetSecurityDescriptorControl()", GetLastError());
  return control;
}

bool IsTrustedSid(PSID sid) {
  LocalSystemSid system;
  AdministratorsSid administrators;
  // Only LocalSystem and the built-in Administrators group count as trusted; every other SID,
  // Users included, does not.
  return CompareSids(sid, system.Ptr()) == 0 || CompareSids(sid, administrators.Ptr()) == 0;
}

}  // namespace

bool KeepsExistingFolderList(WORD control, PACL dacl) {
  // An unprotected list takes entries from the parent, and a null list grants everyone everything,
  // so neither may be kept.
  if (!(control & SE_DACL_PROTECTED) || dacl == nullptr) return false;
  ULONG count = 0;
  PEXPLICIT_ACCESS_A entries = nullptr;
  // The call returns its error code instead of setting the last error; the entries are freed by
  // LocalBlock on every later path.
  if (DWORD code = GetExplicitEntriesFromAclA(dacl, &count, &entries)) Throw("GetExplicitEntriesFromAcl()", code);
  LocalBlock freed(entries);
  for (ULONG i = 0; i < count; ++i) {
    const EXPLICIT_ACCESS_A& entry = entries[i];
    // Deny and revoke entries cannot widen access, so only granting entries are judged.
    if (entry.grfAccessMode != GRANT_ACCESS && entry.grfAccessMode != SET_ACCESS) continue;
    if (!(entry.grfAccessPermissions & kWriteRights)) continue;
    // A writing entry whose trustee is not given by SID cannot be matched and counts as untrusted.
    // Example: a protected list granting Users FILE_WRITE_DATA returns false; one granting Users
    // only read and execute returns true.
    if (entry.Trustee.TrusteeForm != TRUSTEE_IS_SID || !IsTrustedSid(entry.Trustee.ptstrName)) return false;
  }
  return true;
}

void InstallDirSecurity::CheckVolumeSupportsAcls() {
  // After a reported failure nothing more is checked, since only the first failure is reported
  // anyway.
  if (m_failed) return;
  DWORD flags = 0;
  try {
    flags = GetVolumeFileSystemFlags(InstallOptions::Global().m_installDir.Data());
  } catch (const std::exception&) {
    // A volume whose flags cannot be read is not treated as lacking access lists, so securing the
    // folder still goes ahead.
    return;
  }
  if (!(flags & FS_PERSISTENT_ACLS)) ReportFailure("Access control is not supported by the underlaying file system.");
}

void InstallDirSecurity::BuildDirectoryAcl(Acl& acl) {
  LocalSystemSid system;
  AdministratorsSid administrators;
  Sid others;
  if (IsNt5OrLater())
    others.Set(SECURITY_NT_AUTHORITY, 1, SECURITY_AUTHENTICATED_USER_RID);
  else
    others.Set(SECURITY_WORLD_SID_AUTHORITY, 1, SECURITY_WORLD_RID);
  const TrusteeEntry systemTrustee(TRUSTEE_IS_WELL_KNOWN_GROUP, system.Ptr());
  const TrusteeEntry administratorsTrustee(TRUSTEE_IS_WELL_KNOWN_GROUP, administrators.Ptr());
  const TrusteeEntry othersTrustee(TRUSTEE_IS_WELL_KNOWN_GROUP, others.Ptr());
  // SET_ACCESS replaces whatever these trustees had, and the inheritance flag passes each entry on
  // to files and subfolders.
  ExplicitAccess entries[] = {
      ExplicitAccess(SET_ACCESS, FILE_ALL_ACCESS, SUB_CONTAINERS_AND_OBJECTS_INHERIT, systemTrustee),
      ExplicitAccess(SET_ACCESS, FILE_ALL_ACCESS, SUB_CONTAINERS_AND_OBJECTS_INHERIT, administratorsTrustee),
      ExplicitAccess(SET_ACCESS, GENERIC_READ | GENERIC_EXECUTE, SUB_CONTAINERS_AND_OBJECTS_INHERIT, othersTrustee)};
  acl.SetEntries(3, entries);
}

void InstallDirSecurity::SecureInstallDirectory() {
  CheckVolumeSupportsAcls();
  // Dropping an earlier step first lets the method run again; that step is destroyed before the
  // new folder is made.
  m_folderStep.reset();
  const std::string folder = InstallOptions::Global().m_installDir.Str();
  if (!m_failed) {
    try {
      Acl acl;
      BuildDirectoryAcl(acl);
      SecurityDescriptor descriptor;
      descriptor.Init();
      // Descriptor, list and attributes are locals of this block; the step creates the folder in
      // its constructor, so they need only live through that call.
      descriptor.SetDacl(TRUE, acl.Ptr(), FALSE);
      // SE_DACL_PROTECTED keeps the new folder from taking entries from its parent.
      descriptor.SetControl(SE_DACL_PROTECTED, SE_DACL_PROTECTED);
      SecurityAttributes attributes(descriptor.Ptr(), FALSE);
      m_folderStep =
          std::make_unique<CreateDirectoryStep>(folder, &attributes, CreateDirectoryStep::kParentsDefaultSecurity);
    } catch (const std::exception& e) {
      // The run goes on only if the user answered Yes or -force was given; the folder is then made
      // below with default security.
      ReportFailure(e.what());
    }
  }
  // Reached after any reported failure, including one from CheckVolumeSupportsAcls: the folder is
  // still created, only with default security.
  if (!m_folderStep)
    m_folderStep = std::make_unique<CreateDirectoryStep>(folder, nullptr, CreateDirectoryStep::kParentsDefaultSecurity);
  // A folder just made with the protected list passes the check and is left alone; a folder that
  // existed before has its list judged and replaced if needed.
  ProtectExistingDirectory();
}

void InstallDirSecurity::Commit() {
  if (m_folderStep) m_folderStep->Commit();
}

void InstallDirSecurity::ProtectExistingDirectory() {
  if (m_failed) return;
  const std::string folder = InstallOptions::Global().m_installDir.Str();
  // Starts true so that any failure to read or judge the current list leads to setting it.
  bool mustSet = true;
  try {
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (DWORD code = GetNamedSecurityInfoA(folder.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                           &dacl, nullptr, &descriptor))
      Throw("GetNamedSecurityInfoA()", code);
    // dacl points into descriptor, so descriptor is freed only when this block ends, after
    // KeepsExistingFolderList has used dacl.
    LocalBlock freed(descriptor);
    mustSet = !KeepsExistingFolderList(ControlOf(descriptor), dacl);
  } catch (const std::exception&) {
    // Unreadable: the list is set.
  }
  if (!mustSet) return;
  try {
    Acl acl;
    BuildDirectoryAcl(acl);
    // A writable copy, because SetNamedSecurityInfoA takes a non-const name.
    std::string name = folder;
    // PROTECTED_DACL_SECURITY_INFORMATION cuts the folder off from its parent's inheritable
    // entries, so the three built entries govern it.
    if (DWORD code = SetNamedSecurityInfoA(name.data(), SE_FILE_OBJECT,
                                           PROTECTED_DACL_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr,
                                           nullptr, acl.Ptr(), nullptr))
      Throw("SetNamedSecurityInfoA()", code);
  } catch (const std::exception& e) {
    ReportFailure(e.what());
  }
}

void InstallDirSecurity::ReportFailure(const std::string& text) {
  // Only the first failure is shown; later calls return at once, and m_failed also makes the other
  // methods skip their work.
  if (m_failed) return;
  m_failed = true;
  const std::string message = "Securing intallation directory failed: " + text;
  const InstallOptions& options = InstallOptions::Global();
  // Interactive mode is checked before -force, so the question is asked even when -force is set;
  // No is the default button.
  if (options.m_interactive) {
    PrintLine("Warning: " + message);
    const std::string question = message + "\nDo you want to continue with the installation anyway?";
    if (MessageBoxA(nullptr, question.c_str(), "Securing installation directory failure",
                    MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES)
      return;
    PrintLine("Installation canceled by user (securing installation directory failure)");
    throw SilentExit(108);
  }
  if (options.m_force) {
    PrintLine("Warning: " + message);
    return;
  }
  PrintLine(message + " (use /Force flag to override); aborting");
  // Without -force or the dialog, the run ends with 108. SilentExit is not a std::exception, so
  // the catch blocks above let it through.
  throw SilentExit(108);
}
