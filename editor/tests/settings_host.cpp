/*
 * Hosts a settings window the way a program would. The constructor loads the settings file into a
 * ConfigStore, or takes a root it does not own. It then creates a parent window whose procedure
 * finds the host through GWLP_USERDATA. Open installs the editor, fills the root's window state
 * from the options and creates the dialog under that parent. The parent records each IDOK and
 * IDCANCEL it receives, and on IDOK saves the store back to the file. RunCfgShell writes a script
 * to the machine root and pipes it into cfgshell.
 */
#include "settings_host.h"
#include "testing/judges.h"

#include <fstream>

#include "editor/settings_editor.h"
#include "testing/source_tree.h"
#include "win/ole.h"
#include "winplat/testing.h"

namespace {

constexpr char kHostClass[] = "QuarvelSettingsHost";

}  // namespace

SettingsHost::SettingsHost(const std::string& file) : m_file(file), m_store(new ConfigStore(false)) {
  m_root = m_store.get();
  // With no file name nothing is loaded and m_loaded keeps its initial true. The path is converted
  // through the ANSI code page.
  if (!m_file.empty()) m_loaded = m_store->LoadFromFile(CodePageText(m_file.c_str(), m_file.size(), GetACP()));
  MakeParent();
}

SettingsHost::SettingsHost(RootEvaluator& root) : m_root(&root) { MakeParent(); }

void SettingsHost::MakeParent() {
  WNDCLASSEXA cls = {};
  cls.cbSize = sizeof(cls);
  cls.lpfnWndProc = ParentProc;
  cls.lpszClassName = kHostClass;
  RegisterClassExA(&cls);
  m_parent = CreateWindowExA(0, kHostClass, "Host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr,
                             nullptr, this);
  SetWindowLongPtrA(m_parent, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  // Only a successful initialisation is recorded, so the destructor calls CoUninitialize just to
  // balance it.
  m_comInitialized = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
}

SettingsHost::~SettingsHost() {
  // The settings window is destroyed before its parent, and COM is uninitialised last.
  Close();
  if (m_parent != nullptr) DestroyWindow(m_parent);
  if (m_comInitialized) CoUninitialize();
}

HWND SettingsHost::Open(const HostOptions& options) {
  InstallSettingsEditor();
  m_root->Clear();
  SettingsWindowState& w = m_root->Window();
  w.m_instance = GetModuleHandleA(nullptr);
  w.m_title = u"Settings";
  w.m_windowRect = options.rect;
  w.m_useBalloons = options.useBalloons;
  w.m_themed = options.themed;
  w.m_rememberLayout = options.rememberLayout;
  m_window = m_root->CreateDialog(m_parent);
  return m_window;
}

void SettingsHost::Close() {
  // IsWindow skips a handle whose window has already been destroyed.
  if (m_window != nullptr && IsWindow(m_window)) DestroyWindow(m_window);
  m_window = nullptr;
}

LRESULT CALLBACK SettingsHost::ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* host = reinterpret_cast<SettingsHost*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  // Each IDOK or IDCANCEL is recorded together with its lParam, the sending button's handle. Only
  // an IDOK on a host with a file saves, and m_saved holds the result of that latest save.
  // Returning 0 leaves the settings window open.
  if (host != nullptr && message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    host->m_commands.push_back({LOWORD(wParam), lParam});
    if (LOWORD(wParam) == IDOK && !host->m_file.empty())
      host->m_saved = host->m_store->SaveToFile(CodePageText(host->m_file.c_str(), host->m_file.size(), GetACP()));
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

HWND FindControl(HWND parent, const char* className, const char* text) {
  return FindWindowExA(parent, nullptr, className, text);
}

std::string RunCfgShell(const std::string& machineRoot, const std::string& script) {
  const std::string input = machineRoot + "/script.txt";
  // The temporary stream is flushed and closed at the end of this statement, before cfgshell reads
  // the file.
  std::ofstream(input) << script;
  return winplat::testing::RunCommand(qtest::Quote(qtest::BuildFile("config/cfgshell")) + " < " + qtest::Quote(input));
}
