// The install step that creates a shortcut (a ".lnk" file) through the shell's link
// object.
#pragma once

#include <string>

#include "installer/install_step.h"

// What a shortcut holds; texts in the ANSI code page.
struct ShortcutSpec {
  std::string linkPath;       // full path of the ".lnk" file
  std::string target;         // the program it starts
  std::string arguments;      // may be empty
  std::string workingFolder;  // may be empty
  std::string description;    // may be empty
  std::string iconFile;       // empty: the target
  int iconIndex = 0;
};

class CreateShortcutStep : public InstallStep {
 public:
  // Saves the shortcut and records -delFile for it; a COM failure or a failed save goes
  // to the failure policy (exit code 105), after removing a link the failed save began.
  explicit CreateShortcutStep(const ShortcutSpec& spec);
  CreateShortcutStep(const std::string& linkPath, const std::string& target, const std::string& arguments,
                     const std::string& workingFolder, const std::string& description, const std::string& iconFile,
                     int iconIndex)
      : CreateShortcutStep(ShortcutSpec{linkPath, target, arguments, workingFolder, description, iconFile, iconIndex}) {
  }
  // Rollback: the shortcut file removed.
  ~CreateShortcutStep();

 private:
  // Saves the link; "" on success, else the failure's message.
  std::string Save(const ShortcutSpec& spec);

  std::string m_linkPath;
  bool m_created = false;
};
