#include "installer/previous_install.h"

#include <cryptopp/osrng.h>

#include <cstdio>
#include <exception>

#include "VoRarEzu/exceptions.h"
#include "VoRarEzu/path_utils.h"
#include "VoRarEzu/win_error_message.h"
#include "installer/console.h"
#include "installer/install_errors.h"
#include "installer/install_options.h"
#include "installer/product_texts.h"
#include "installer/reboot_delete.h"
#include "installer/registry_texts.h"
#include "installer/resources.h"
#include "installer/temp_folder.h"
#include "installer/uninstaller_protocol.h"
#include "win/win.h"
#include "zizer/win_security.h"

namespace {

// The first version whose registered uninstaller speaks the handshake.
constexpr char kHandshakeVersion[] = "4.07";
constexpr int kCopyRetries = 10;
constexpr int kFolderTries = 10;

CodePageText Ansi(const std::string& text) { return CodePageText(text, 0, kTextAll, GetACP()); }

[[noreturn]] void Fail(const std::string& text) { throw AException(Ansi(text)); }

std::string Join(const std::string& folder, const std::string& name) {
  return JoinPath(Ansi(folder), Ansi(name), '\\').Str();
}

DWORD RandomWord(CryptoPP::RandomNumberGenerator& random) { return static_cast<DWORD>(random.GenerateWord32()); }

// Schedules the deletion of a copy at the next restart, then that of its folder after
// it, before the copy (or the folder) is made: a restart deletes in order, so a run
// killed at any point leaves nothing that the restart does not remove. False where a
// path that does not exist yet cannot be scheduled (9x): the copy is scheduled once
// written.
bool ScheduleCopyAndFolder(const std::string& target) {
  return ScheduleDeleteOnReboot(target) && ScheduleDeleteOnReboot(target.substr(0, target.rfind('\\')));
}

// A new folder in `temp` that only SYSTEM and the administrators can reach, for the copy
// `name`, whose deletion `scheduled` says ScheduleCopyAndFolder scheduled; its path.
std::string MakePrivateFolder(const std::string& temp, const std::string& name, CryptoPP::RandomNumberGenerator& random,
                              bool& scheduled) {
  LocalSystemSid system;
  AdministratorsSid administrators;
  const TrusteeEntry systemTrustee(TRUSTEE_IS_WELL_KNOWN_GROUP, system.Ptr());
  const TrusteeEntry administratorsTrustee(TRUSTEE_IS_WELL_KNOWN_GROUP, administrators.Ptr());
  ExplicitAccess entries[] = {
      ExplicitAccess(SET_ACCESS, FILE_ALL_ACCESS, SUB_CONTAINERS_AND_OBJECTS_INHERIT, systemTrustee),
      ExplicitAccess(SET_ACCESS, FILE_ALL_ACCESS, SUB_CONTAINERS_AND_OBJECTS_INHERIT, administratorsTrustee)};
  Acl acl;
  acl.SetEntries(2, entries);
  SecurityDescriptor descriptor;
  descriptor.Init();
  descriptor.SetDacl(TRUE, acl.Ptr(), FALSE);
  descriptor.SetControl(SE_DACL_PROTECTED, SE_DACL_PROTECTED);
  SecurityAttributes attributes(descriptor.Ptr(), FALSE);

  DWORD error = ERROR_ALREADY_EXISTS;
  for (int i = 0; i < kFolderTries && error == ERROR_ALREADY_EXISTS; ++i) {
    char folderName[32];
    std::snprintf(folderName, sizeof folderName, "uninst-%08X", static_cast<unsigned>(RandomWord(random)));
    const std::string folder = Join(temp, folderName);
    if (GetFileAttributesA(folder.c_str()) != INVALID_FILE_ATTRIBUTES) continue;  // another's, not to schedule
    scheduled = ScheduleCopyAndFolder(Join(folder, name));
    if (CreateDirectoryA(folder.c_str(), &attributes)) return folder;
    error = GetLastError();
    if (scheduled) {
      TakeBackDeleteOnReboot(Join(folder, name));
      TakeBackDeleteOnReboot(folder);
    }
  }
  Fail("Copying uninstaller to temporary path failed: CreateDirectoryA() failed: " + FormatWindowsError(error).Str());
}

// Writes the embedded uninstaller to `target` and, unless that was `scheduled` before,
// schedules its deletion.
void WriteUninstallerCopy(const std::string& target, int resource, bool scheduled) {
  try {
    WriteResourceToFile(target, resource);
  } catch (const InstallError&) {
    DeleteFileA(target.c_str());  // what a failed write left, if it can go
    throw;
  }
  if (!scheduled && !ScheduleDeleteOnReboot(target))
    throw InstallError("MoveFileEx() failed: " + FormatWindowsError(GetLastError()).Str());
}

bool Ask(const std::string& text) {
  return MessageBoxA(nullptr, text.c_str(), "Uninstallation failure", MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) ==
         IDYES;
}

}  // namespace

std::string SiteUninstallKeyPath(const std::string& site) { return Join(kUninstallKeyPath, site); }

EarlierInstallation SiteInstallation(const std::string& site) {
  return {site, SiteUninstallKeyPath(site), kUninstallerResource, "\"" + site + "\""};
}

std::string ReadUninstallValue(const std::string& keyPath, const char* value) {
  try {
    return ReadRegistryText(HKEY_LOCAL_MACHINE, keyPath.c_str(), value);
  } catch (const std::exception&) {
    return "";
  }
}

std::string ReadSiteUninstallString(const std::string& site) {
  return ReadUninstallValue(SiteUninstallKeyPath(site), "UninstallString");
}

std::string ReadSiteVersion(const std::string& site) {
  return ReadUninstallValue(SiteUninstallKeyPath(site), "Version");
}

std::string CopyUninstallerToPrivateFolder(int resource) {
  const std::string temp = GetTempFolder();
  if (temp.empty())
    Fail("Getting temporary path failed: GetTemporaryPath() failed: " + FormatWindowsError(GetLastError()).Str());
  CryptoPP::AutoSeededRandomPool random;
  bool scheduled = false;
  const std::string folder = MakePrivateFolder(temp, kUninstallerName, random, scheduled);
  std::string target = Join(folder, kUninstallerName);
  std::string error;
  bool written = false;
  for (int retry = 0; !written && retry <= kCopyRetries; ++retry) {
    if (retry > 0) {
      char name[32];
      std::snprintf(name, sizeof name, "uninst%04u.exe", static_cast<unsigned>(RandomWord(random) % 9999));
      // The failed copy's deletions give way to the next one's, the file's before the
      // folder's.
      const std::string failed = target;
      target = Join(folder, name);
      if (scheduled) {
        TakeBackDeleteOnReboot(failed);
        TakeBackDeleteOnReboot(folder);
      }
      scheduled = ScheduleCopyAndFolder(target);
    }
    try {
      WriteUninstallerCopy(target, resource, scheduled);
      written = true;
    } catch (const InstallError& e) {
      error = e.what();
    }
  }
  // The folder goes after the files scheduled in it; an empty one at once.
  if (!written) {
    if (RemoveDirectoryA(folder.c_str())) {
      if (scheduled) {
        TakeBackDeleteOnReboot(target);
        TakeBackDeleteOnReboot(folder);
      }
    } else {
      ScheduleDeleteOnReboot(folder);
    }
    Fail("Copying uninstaller to temporary path failed: " + error);
  }
  if (!scheduled) ScheduleDeleteOnReboot(folder);
  return target;
}

void UninstallPreviousInstallation(const EarlierInstallation& earlier) {
  const std::string version = ReadUninstallValue(earlier.keyPath, "Version");
  const std::string command = ReadUninstallValue(earlier.keyPath, "UninstallString");
  if (version.empty() || command.empty()) return;
  PrintLine("Uninstalling the existing " + earlier.name + " " + version + " installation");

  DWORD result = static_cast<DWORD>(-1);
  std::string error;
  bool handled = false;
  try {
    std::string line = command;
    if (version < kHandshakeVersion)
      line = "\"" + CopyUninstallerToPrivateFolder(earlier.uninstallerResource) + "\" " + earlier.copyArgument;
    PrintLine("");
    result = RunUninstaller(line);
    PrintLine("");
  } catch (const InstallError& e) {
    error = std::string("Launching uninstaller failed: ") + e.what();
    handled = true;
  } catch (const std::exception& e) {
    error = e.what();
    handled = true;
  }
  if (!handled) {
    if (result == kUninstallDone) return;
    error = "Uninstaller failed with error code " + std::to_string(result);
    if (result == kUninstallNoInformation) error += ": Loading uninstallation information failed";
    if (result == kUninstallPartly) error += ": Uninstallation failed partally or completely";
  }
  if (!error.empty() && error.back() == '.') error.pop_back();

  const InstallOptions& options = InstallOptions::Global();
  if (options.m_interactive) {
    PrintLine("Warning: " + error);
    if (Ask(error + ".\nDo you want to continue with the installation anyway?")) return;
    PrintLine("Installation canceled by user (uninstallation failure)");
    throw SilentExit(107);
  }
  if (options.m_force) {
    PrintLine("Warning: " + error);
    return;
  }
  PrintLine(error + " (use /Force flag to override uninstallation failure); aborting");
  throw SilentExit(107);
}
