/*
 * Builds the site's shortcut steps from the global install options and the instance name:
 * control-panel and uninstall links in the given Start-menu folder, and a control-panel link among
 * the all-users Administrative Tools when that folder is known. Each step saves its link while it
 * is constructed, so the links appear in member order.
 */
#include "installer/start_menu_shortcuts.h"

#include "VoRarEzu/path_utils.h"
#include "config/store/instance_names.h"
#include "installer/install_options.h"
#include "installer/product_texts.h"
#include "installer/shell_folders.h"
#include "win/win.h"

namespace {

// Both parts are converted from the ANSI code page, passed to JoinPath with a backslash as the
// separator, and the result is returned as narrow text.
std::string Join(const std::string& folder, const std::string& name) {
  return JoinPath(CodePageText(folder, 0, kTextAll, GetACP()), CodePageText(name, 0, kTextAll, GetACP()), '\\').Str();
}

}  // namespace

StartMenuShortcuts::StartMenuShortcuts(const std::string& startMenuFolder) {
  const InstallOptions& options = InstallOptions::Global();
  // The instance name goes into the link names and descriptions; for example, a site "Main" gets
  // "Main Control Panel.lnk".
  const std::string site = GetInstanceName().Str();
  const std::string installDir = options.m_installDir.Str();
  const std::string controlPanel = Join(installDir, kControlPanelName);
  const std::string version = kProductVersion;

  m_controlPanel = std::make_unique<CreateShortcutStep>(
      ShortcutSpec{Join(startMenuFolder, site + " Control Panel.lnk"), controlPanel, "", installDir,
                   "Quarvel " + site + " " + version + " Control Panel", "", 0});
  // The uninstaller gets the instance name, quoted, as its only argument.
  m_uninstall = std::make_unique<CreateShortcutStep>(
      ShortcutSpec{Join(startMenuFolder, "Uninstall " + site + ".lnk"), options.m_uninstallerPath.Str(),
                   QuoteArgument(GetInstanceName()).Str(), installDir, "Uninstall Quarvel Halvern " + version, "", 0});
  const std::string adminTools = GetCommonAdminToolsFolder();
  // An empty folder leaves m_adminTools null, and Commit checks for that.
  if (!adminTools.empty())
    m_adminTools = std::make_unique<CreateShortcutStep>(
        ShortcutSpec{Join(adminTools, site + " Control Panel.lnk"), controlPanel, "", installDir,
                     std::string("Quarvel Halvern ") + version + " Control Panel", "", 0});
}

StartMenuShortcuts::~StartMenuShortcuts() {
  // The explicit resets destroy the steps first, second, third; left to the members alone, they
  // would go in reverse.
  m_controlPanel.reset();
  m_uninstall.reset();
  m_adminTools.reset();
}

void StartMenuShortcuts::Commit() {
  // The first two steps are always set once the constructor has returned; only the third can be
  // missing.
  m_controlPanel->Commit();
  m_uninstall->Commit();
  if (m_adminTools) m_adminTools->Commit();
}
