// The install steps' common ground. Every change the installer makes is a step: its
// constructor acts and appends the option by which the uninstaller undoes it to the
// uninstall-parameter text (InstallOptions::m_uninstallParam); its destructor undoes
// the action unless the step was committed or -noRollback was given. Paths are narrow
// text in the ANSI code page.
#pragma once

#include <string>

class InstallStep {
 public:
  InstallStep(const InstallStep&) = delete;
  InstallStep& operator=(const InstallStep&) = delete;

  // Keeps the step's work when it is destroyed.
  virtual void Commit() { m_committed = true; }
  bool Committed() const { return m_committed; }

 protected:
  InstallStep() = default;
  // Not virtual: every step is destroyed through its own type.
  ~InstallStep() = default;

  // Whether the destructor should undo: not committed and -noRollback not given.
  bool RollsBack() const;

  bool m_committed = false;
};

// Appends ` "-<name>=<value>"` to the uninstall-parameter text; the value goes in as
// it is, unescaped.
void AppendUninstallOption(const char* name, const std::string& value);

// Appends -delMainFile for the main program's path (compared without regard to case),
// else -delFile, with the path of a file about to be written.
void RecordFileForUninstall(const std::string& path);

// Returns when the existing file at `path` may be overwritten: the user says Yes
// (interactive) or -force was given; else prints why and throws SilentExit(104).
void ConfirmOverwrite(const std::string& path);

// What a rollback removes; each kind prints and asks with its own texts.
enum class RemovalKind { kFile, kDirectory, kShortcut };

// Removes the item (DeleteFileA, or RemoveDirectoryA for a folder) and prints that it
// does; when that fails, reports it (and, interactive, shows a box) and schedules the
// removal at the next restart. Never throws: a rollback goes on whatever fails.
void RemoveOnRollback(RemovalKind kind, const std::string& path) noexcept;

// RemoveOnRollback of a file the installer created.
inline void RemoveInstalledFile(const std::string& path) noexcept { RemoveOnRollback(RemovalKind::kFile, path); }
