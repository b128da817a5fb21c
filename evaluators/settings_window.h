// The window side of a RootEvaluator: the state of its settings window (data kept by
// the root) and the window operations, which the editor implements. The model never
// depends on the window code: a host installs the editor's operations explicitly.
#pragma once

#include <cstdint>
#include <vector>

#include "VoRarEzu/text/text.h"
#include "win/types.h"
#include "win/ui_types.h"

class Evaluator;
class RootEvaluator;

// The editor members of one settings window. Kind 0 is the top-level window with the
// Configuration and Query tabs, kind 1 an entry dialog showing one list entry's page.
struct SettingsWindowState {
  // Owner evaluator: the top node of the settings tree, or the object that embeds an
  // entry dialog's root (the list evaluator).
  Evaluator* m_owner = nullptr;
  // Settings were changed in this window; mirrors the enabled state of OK.
  bool m_modified = false;
  int32_t m_kind = 0;
  // Entry dialog: the window that receives its OK and Cancel commands.
  HWND m_ownerWindow = nullptr;
  // Entry dialog: the evaluator whose page it shows.
  Evaluator* m_entry = nullptr;
  HINSTANCE m_instance = nullptr;
  // 0 Configuration, 1 Query.
  HWND m_tabPages[2] = {};
  HWND m_window = nullptr;

  HWND m_tabControl = nullptr;
  HWND m_sizeGrip = nullptr;
  HWND m_navTree = nullptr;
  HWND m_queryInput = nullptr;
  HWND m_queryResults = nullptr;
  HWND m_okButton = nullptr;
  HWND m_cancelButton = nullptr;
  HWND m_messageBar = nullptr;
  HWND m_balloon = nullptr;
  // The Configuration tab's header controls, replaced when that tab is created.
  HWND m_pageTitle = nullptr;
  HWND m_pathLabel = nullptr;
  HWND m_description = nullptr;
  HWND m_loadDefaults = nullptr;
  HWND m_splitter = nullptr;

  HFONT m_resultsFont = nullptr;
  HFONT m_inputFont = nullptr;
  HFONT m_dialogFont = nullptr;
  // Shared fonts: made by the top-level window, copied into its entry dialogs.
  HFONT m_titleFont = nullptr;
  HFONT m_pathFont = nullptr;
  HFONT m_boldFont = nullptr;
  HFONT m_linkFont = nullptr;
  HFONT m_boldLinkFont = nullptr;

  HICON m_smallIcon = nullptr;
  HICON m_bigIcon = nullptr;
  WString m_title;
  // Read as x, y, width, height when the top-level window is made; the window
  // rectangle (left, top, right, bottom) after every resize.
  RECT m_windowRect = {};
  Evaluator* m_currentPage = nullptr;
  int32_t m_historyPos = 0;
  // False while an entry dialog opened from this window is open.
  bool m_editingEnabled = true;
  bool m_hasSubPages = true;

  // Options.
  bool m_useBalloons = false;
  bool m_themed = false;
  bool m_rememberLayout = false;
  bool m_browseButtons = true;

  // Top-level window: the open entry-dialog windows of the thread.
  std::vector<HWND> m_dialogs;
  // Query lines entered, oldest first, no two equal.
  std::vector<WString> m_history;
  WNDPROC m_queryInputProc = nullptr;
  // The top-level window initialised COM on its thread and must uninitialise it.
  bool m_comInitialized = false;
};

// The window operations of a root, implemented by the editor. Each takes the root
// whose window it works on.
class SettingsWindowOps {
 public:
  virtual ~SettingsWindowOps() = default;

  // Creates the window modelessly under `parent`; its handle goes to m_window.
  virtual HWND CreateDialog(RootEvaluator& root, HWND parent) = 0;
  virtual void SetModified(RootEvaluator& root, bool modified) = 0;
  virtual void EnableEditing(RootEvaluator& root, bool enable) = 0;
  // The saved size of the window named `name`; false when none or not remembered.
  virtual bool LoadWindowSize(RootEvaluator& root, const CodePageText& name, int32_t& width, int32_t& height) = 0;
  virtual bool SaveWindowSize(RootEvaluator& root, const CodePageText& name, int32_t width, int32_t height) = 0;

  // Errors next to a control.
  virtual void ShowBalloonTip(RootEvaluator& root, HWND control, const WString& message, const WString& title) = 0;
  virtual bool HideBalloonTip(RootEvaluator& root) = 0;
  virtual void PositionBalloonTip(RootEvaluator& root, HWND control) = 0;

  // The Configuration tab.
  virtual HTREEITEM AddNavigationItem(RootEvaluator& root, HTREEITEM parent, const CodePageText& label,
                                      Evaluator* evaluator) = 0;
  virtual void SetPageTitle(RootEvaluator& root, const CodePageText& text) = 0;
  virtual void SetPagePath(RootEvaluator& root, const CodePageText& text) = 0;
  // The description's height; 0 when hidden.
  virtual int ShowHeaderText(RootEvaluator& root, const WString& text, int width) = 0;
  virtual void PositionLoadDefaultsLink(RootEvaluator& root) = 0;
};

// Installs the operations for the whole process (not owned; null removes them) and
// returns the ones installed before.
SettingsWindowOps* InstallSettingsWindowOps(SettingsWindowOps* ops);
SettingsWindowOps* InstalledSettingsWindowOps();
