/*
 * Shared helpers for install steps: whether a step's destructor should undo its work, the
 * uninstall options steps record, the overwrite question for an existing file, and removal during
 * rollback. Each helper reads the global InstallOptions. m_noRollback governs rollback,
 * m_interactive chooses message boxes over printed refusals, and m_force lets the run overwrite an
 * existing file. Removal picks its texts by kind of item. When an item cannot be deleted now, its
 * removal is scheduled for the next restart.
 */
#include "installer/install_step.h"

#include <cstring>

#include "VoRarEzu/win_error_message.h"
#include "installer/console.h"
#include "installer/install_errors.h"
#include "installer/install_options.h"
#include "installer/reboot_delete.h"
#include "win/win.h"

namespace {

// One exit code for both refusals in ConfirmOverwrite, interactive or not.
constexpr int kExitFileExists = 104;

// Texts for one kind of item, in the order RemoveOnRollback uses them: the first line, the failure
// line, the box sentence and caption, then the two scheduling lines.
struct RemovalTexts {
  const char* firstLine;
  const char* failureLine;
  const char* boxSentence;
  const char* boxCaption;
  const char* schedulingLine;
  const char* schedulingFailure;
};

const RemovalTexts& TextsOf(RemovalKind kind) {
  static const RemovalTexts kFileTexts = {"Rollback: removing previously created ",
                                          "File deletion failed: ",
                                          "The file will be scheduled for deletion on reboot.",
                                          "File Deletion Failed",
                                          "Scheduling file deletion on reboot",
                                          "Scheduling file deletion failed"};
  static const RemovalTexts kDirectoryTexts = {"Rollback: removing previously created ",
                                               "Rollback: error removing directory: ",
                                               "The directory will be scheduled for removal on reboot.",
                                               "Directory Deletion Failed",
                                               "Scheduling removing directory on reboot",
                                               "Scheduling removing directory failed"};
  static const RemovalTexts kShortcutTexts = {"Rollback: removing previously created shortcut ",
                                              "Shortcut deletion failed: ",
                                              "The shortcut will be scheduled for removal on reboot.",
                                              "Shortcut Removal Failed",
                                              "Scheduling remove shortcut on reboot",
                                              "Scheduling remove shortcut failed"};
  switch (kind) {
    case RemovalKind::kDirectory:
      return kDirectoryTexts;
    case RemovalKind::kShortcut:
      return kShortcutTexts;
    case RemovalKind::kFile:
      break;
  }
  // kFile, and any value outside the enum, gets the file texts.
  return kFileTexts;
}

}  // namespace

// A committed step never undoes; an uncommitted one undoes unless -noRollback was given.
bool InstallStep::RollsBack() const { return !m_committed && !InstallOptions::Global().m_noRollback; }

void AppendUninstallOption(const char* name, const std::string& value) {
  CodePageText& param = InstallOptions::Global().m_uninstallParam;
  // Example: name "delFile" and value C:\srv\a.dll append  "-delFile=C:\srv\a.dll", leading space
  // included, so options stay separated.
  const std::string option = std::string(" \"-") + name + "=" + value + "\"";
  param.AppendChars(option.data(), option.size());
}

void RecordFileForUninstall(const std::string& path) {
  // _strcmpi ignores case byte by byte, so "C:\SRV\X.EXE" matches a main path of "c:\srv\x.exe"
  // and is recorded as -delMainFile.
  const bool main = _strcmpi(path.c_str(), InstallOptions::Global().m_mainProgramPath.Data()) == 0;
  AppendUninstallOption(main ? "delMainFile" : "delFile", path);
}

void ConfirmOverwrite(const std::string& path) {
  const InstallOptions& options = InstallOptions::Global();
  // The dialog case is checked before -force, so an interactive user is always asked.
  if (options.m_interactive) {
    const std::string text = "Warning: '" + path +
                             "' already exists.\nDo you want it to be overwritten?\nClicking 'Yes' will overwrite the "
                             "file, clicking 'No' will abort the installation.";
    // Yes is the default button here, unlike the securing question.
    if (MessageBoxA(nullptr, text.c_str(), "Target File Exists", MB_ICONWARNING | MB_YESNO) == IDYES) return;
    PrintLine("Installation canceled by user (file already exists)");
    throw SilentExit(kExitFileExists);
  }
  if (options.m_force) {
    PrintLine("Warning: '" + path + "' already exists, will be overwritten");
    return;
  }
  PrintLine("Target file '" + path + "' already exists, aborting");
  throw SilentExit(kExitFileExists);
}

void RemoveOnRollback(RemovalKind kind, const std::string& path) noexcept {
  const RemovalTexts& texts = TextsOf(kind);
  try {
    PrintLine(texts.firstLine + path);
    // Shortcuts are files too, so both kFile and kShortcut go through DeleteFileA.
    const BOOL removed = kind == RemovalKind::kDirectory ? RemoveDirectoryA(path.c_str()) : DeleteFileA(path.c_str());
    if (removed) return;
    // The last error is read straight after the failing call, before any printing could change it.
    const std::string error = FormatWindowsError(GetLastError()).Str();
    PrintLine(texts.failureLine + error);
    // The box only informs; removal is scheduled whatever the user clicks.
    if (InstallOptions::Global().m_interactive) {
      const std::string text =
          "Unable to remove previously created '" + path + "'.\nReason: " + error + "\n" + texts.boxSentence;
      MessageBoxA(nullptr, text.c_str(), texts.boxCaption, MB_ICONERROR);
    }
    PrintLine(texts.schedulingLine);
    // A failure to schedule is only printed; the rollback carries on with the next item.
    if (!ScheduleDeleteOnReboot(path)) PrintLine(texts.schedulingFailure);
  } catch (...) {
    // Out of memory for a text: the rollback goes on with the next item.
  }
}
