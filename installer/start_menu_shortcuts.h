// The site's shortcuts: the control panel and the uninstaller in the site's Start-menu
// folder, and the control panel among the Administrative Tools of all users.
#pragma once

#include <memory>
#include <string>

#include "installer/shortcut_step.h"

class StartMenuShortcuts {
 public:
  // Creates the shortcuts in order, each a step of its own (a failure ends the run with
  // 105); the third only when the Administrative Tools folder of all users is known.
  explicit StartMenuShortcuts(const std::string& startMenuFolder);
  StartMenuShortcuts(const StartMenuShortcuts&) = delete;
  StartMenuShortcuts& operator=(const StartMenuShortcuts&) = delete;
  // Destroys the first, the second and the third step: each removes its link unless
  // committed.
  ~StartMenuShortcuts();

  void Commit();

 private:
  std::unique_ptr<CreateShortcutStep> m_controlPanel;
  std::unique_ptr<CreateShortcutStep> m_uninstall;
  std::unique_ptr<CreateShortcutStep> m_adminTools;
};
