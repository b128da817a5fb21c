#include "installer/directory_step.h"

#include "VoRarEzu/path_utils.h"
#include "VoRarEzu/win_error_message.h"
#include "installer/console.h"
#include "installer/install_errors.h"
#include "installer/install_options.h"
#include "installer/path_tests.h"
#include "installer/reboot_delete.h"

namespace {

constexpr int kExitCreateFailedInteractive = 101;
constexpr int kExitCreateFailed = 102;
constexpr int kExitTargetRefused = 103;

CodePageText Ansi(const std::string& text) { return CodePageText(text, 0, kTextAll, GetACP()); }

// Whether the parent part names something a step may create: not empty, not the path
// itself, not a drive ("C:") and not a bare server name ("\\server").
bool IsCreatableParent(const std::string& parent, const std::string& path) {
  if (parent.empty() || parent == path) return false;
  if (parent.size() == 2 && parent[1] == ':') return false;
  if (parent.rfind("\\\\", 0) == 0 && parent.find('\\', 2) == std::string::npos) return false;
  return true;
}

bool IsExistingFolder(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The target exists: refuse a file, and a folder that is not empty when it must be.
void CheckExistingTarget(const std::string& path, int flags) {
  const bool interactive = InstallOptions::Global().m_interactive;
  if (!IsDirectoryPath(Ansi(path))) {
    const std::string text = "Unable to create target directory '" + path +
                             "': The specified target path already exists and is not a directory";
    if (interactive) {
      MessageBoxA(nullptr, (text + ".").c_str(), "Invalid Target Directory", MB_ICONERROR);
      throw SilentExit(kExitTargetRefused);
    }
    PrintLine(text + ", aborting");
    throw SilentExit(kExitCreateFailedInteractive);
  }
  if (!(flags & CreateDirectoryStep::kMustBeEmpty) || IsDirectoryEmpty(Ansi(path))) return;
  if (interactive) {
    const std::string text = "Warning: '" + path +
                             "' directory already exists and is not empty.\nContinuing installation is not "
                             "recommended. Do you want to continue anyway?";
    if (MessageBoxA(nullptr, text.c_str(), "Target Directory Already Exists", MB_ICONWARNING | MB_YESNO) == IDYES)
      return;
    PrintLine("Installation canceled by user (directory not empty)");
    throw SilentExit(kExitTargetRefused);
  }
  if (InstallOptions::Global().m_force) {
    PrintLine("Warning: target directory '" + path + "' already exists and is not empty");
    return;
  }
  PrintLine("Target directory '" + path + "' already exists and is not empty, aborting");
  throw SilentExit(kExitTargetRefused);
}

// The full form of a path (relative to the working folder); the path itself when the
// call fails.
std::string FullPath(const std::string& path) {
  char buffer[MAX_PATH] = {};
  const DWORD length = GetFullPathNameA(path.c_str(), sizeof buffer, buffer, nullptr);
  return length > 0 && length < sizeof buffer ? std::string(buffer, length) : path;
}

}  // namespace

void RefuseFolderOffMachineDrives(const std::string& folder) {
  if (folder.empty()) return;
  const std::string full = FullPath(folder);
  char root[MAX_PATH] = {};
  if (!GetVolumePathNameA(full.c_str(), root, sizeof root) || GetDriveTypeA(root) != DRIVE_REMOTE) return;
  const std::string named = "'" + folder + "'" + (full == folder ? "" : " (" + full + ")");
  const std::string text = "Target directory " + named +
                           " is not on one of this computer's own drives, where it could not be uninstalled; "
                           "choose a folder on the machine's drives (such as C:\\)";
  if (InstallOptions::Global().m_interactive)
    MessageBoxA(nullptr, (text + ".").c_str(), "Invalid Target Directory", MB_ICONERROR);
  PrintLine(text + ", aborting");
  throw SilentExit(kExitTargetRefused);
}

CreateDirectoryStep::CreateDirectoryStep(const std::string& path, SECURITY_ATTRIBUTES* security, int flags)
    : m_path(path) {
  AppendUninstallOption("delDir", m_path);

  // A parent whose removal is still pending was made by a run that was killed before it
  // recorded the folder (see below): this run takes it over as its own.
  const std::string parent = SplitPath(Ansi(m_path), '\\').first.Str();
  if (IsCreatableParent(parent, m_path) && !(flags & kNoParents) &&
      (!IsExistingFolder(parent) || IsDeletionPending(parent))) {
    m_parentStep = std::make_unique<CreateDirectoryStep>(parent, (flags & kParentsDefaultSecurity) ? nullptr : security,
                                                         (flags & ~kMustBeEmpty) | kParent);
  }

  if (PathExists(Ansi(m_path))) {
    InstallStep::Commit();
    CheckExistingTarget(m_path, flags);
    // A parent taken over keeps its pending removal until the commit; the folder itself
    // is this run's now.
    m_removalPending = (flags & kParent) != 0;
    if (!m_removalPending) ClearPendingDelete(m_path);
    return;
  }
  // The removal at the next start is scheduled before the folder is made, so that a run
  // killed before its uninstall entry holds the folder leaves no folder that nothing
  // removes; the commit takes it off again. Where a path that does not exist yet cannot
  // be scheduled (9x), it is scheduled once the folder is there.
  m_removalPending = ScheduleDeleteOnReboot(m_path);
  if (!CreateDirectoryA(m_path.c_str(), security)) {
    const DWORD error = GetLastError();
    if (m_removalPending) TakeBackDeleteOnReboot(m_path);
    const std::string text = "Unable to create target directory '" + m_path + "': " + FormatWindowsError(error).Str();
    if (InstallOptions::Global().m_interactive) {
      MessageBoxA(nullptr, text.c_str(), "Directory Creation Failed", MB_ICONERROR);
      throw SilentExit(kExitCreateFailedInteractive);
    }
    PrintLine(text);
    throw SilentExit(kExitCreateFailed);
  }
  m_created = true;
  if (!m_removalPending) m_removalPending = ScheduleDeleteOnReboot(m_path);
}

CreateDirectoryStep::~CreateDirectoryStep() {
  if (!RollsBack() || !m_created) return;
  // Taken off first: a removal that fails is scheduled again.
  if (m_removalPending) TakeBackDeleteOnReboot(m_path);
  RemoveOnRollback(RemovalKind::kDirectory, m_path);
}

void CreateDirectoryStep::Commit() {
  InstallStep::Commit();
  if (m_removalPending && TakeBackDeleteOnReboot(m_path)) m_removalPending = false;
  if (m_parentStep) m_parentStep->Commit();
}
