// The test host of a settings window: a parent window over a ConfigStore loaded from a
// settings file, as a program hosting the editor would be. It records the window's
// IDOK (then saves the store to the file) and IDCANCEL, and leaves closing to the test.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "config/store/config_store.h"
#include "win/win.h"

struct HostOptions {
  bool useBalloons = false;
  bool themed = false;
  bool rememberLayout = false;
  // x, y, width, height of the settings window.
  RECT rect = {30, 20, 640, 420};
};

struct HostCommand {
  WORD id = 0;
  LPARAM lParam = 0;
};

class SettingsHost {
 public:
  // `file` is a Windows path ("C:\\settings.bin"); an empty one leaves the defaults.
  explicit SettingsHost(const std::string& file = "");
  // A host of another root (a stub tree), not owned; no file.
  explicit SettingsHost(RootEvaluator& root);
  ~SettingsHost();
  SettingsHost(const SettingsHost&) = delete;
  SettingsHost& operator=(const SettingsHost&) = delete;

  // The outcome of LoadFromFile (true without a file).
  bool Loaded() const { return m_loaded; }
  // Creates the settings window (the editor installed, COM initialised as a host does).
  HWND Open(const HostOptions& options = {});
  // Destroys the settings window when it is open.
  void Close();

  ConfigStore& Store() { return *m_store; }
  RootEvaluator& Root() { return *m_root; }
  const SettingsWindowState& State() const { return m_root->Window(); }
  HWND Parent() const { return m_parent; }
  HWND Window() const { return m_window; }
  const std::vector<HostCommand>& Commands() const { return m_commands; }
  // The outcome of the SaveToFile after the last IDOK.
  bool Saved() const { return m_saved; }

 private:
  static LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  void MakeParent();

  std::string m_file;
  std::unique_ptr<ConfigStore> m_store;
  RootEvaluator* m_root = nullptr;
  bool m_loaded = true;
  bool m_saved = false;
  bool m_comInitialized = false;
  HWND m_parent = nullptr;
  HWND m_window = nullptr;
  std::vector<HostCommand> m_commands;
};

// The id of a child of the window that has the class and text (FindWindowExA).
HWND FindControl(HWND parent, const char* className, const char* text);

// cfgshell's output for a script, run on the test machine whose root folder is given
// (the script is written there first).
std::string RunCfgShell(const std::string& machineRoot, const std::string& script);
