#include "editor/settings_window.h"

#include <cryptopp/cryptlib.h>
#include <algorithm>
#include <cstring>

#include "editor/config_tab.h"
#include "editor/error_balloons.h"
#include "editor/evaluator_page.h"
#include "editor/keyboard_hooks.h"
#include "editor/os_error.h"
#include "editor/query_tab.h"
#include "editor/settings_editor.h"
#include "editor/window_ok.h"
#include "evaluators/evaluator.h"
#include "ui/dialog_template.h"
#include "ui/size_grip.h"
#include "ui/window_geometry.h"
#include "ui/window_metrics.h"
#include "win/commctrl.h"
#include "win/ole.h"

namespace {

constexpr DWORD kEntryDialogStyle = 0x96CF00C0;
constexpr DWORD kTopLevelStyle = 0x160100C0;
constexpr DWORD kWindowExStyle = 0x00010100;
constexpr UINT kSizeOnly = SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE | SWP_DEFERERASE;

DialogItem Item(const char16_t* className, const char16_t* text, DWORD style, DWORD exStyle, short cx, short cy,
                WORD id) {
  DialogItem item;
  item.SetClass(Utf16Text(className));
  item.SetTitle(Utf16Text(text));
  item.SetStyle(style);
  item.SetExStyle(exStyle);
  item.SetPosition(0, 0);
  item.SetSize(cx, cy);
  item.SetId(id);
  return item;
}

HWND FindChildOrThrow(HWND window, const char* className, const char* text) {
  HWND child = FindWindowExA(window, nullptr, className, text);
  if (child == nullptr) ThrowLastOsError("FindWindowEx call failed", "FindWindowEx");
  return child;
}

void CreateSharedFonts(SettingsWindowState& w) {
  HDC dc = GetDC(w.m_window);
  const int pixelsY = dc != nullptr ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
  if (dc != nullptr) ReleaseDC(w.m_window, dc);
  const LONG height = -MulDiv(8, pixelsY, 72);
  w.m_titleFont = CreateEditorFont("Arial", -16, 600, false);
  w.m_pathFont = CreateEditorFont("Courier New", -11, 400, false);
  w.m_boldFont = CreateEditorFont(ShellDialogFace(), height, 800, false);
  w.m_linkFont = CreateEditorFont(ShellDialogFace(), height, 400, true);
  w.m_boldLinkFont = CreateEditorFont(ShellDialogFace(), height, 800, true);
}

void DeleteFontSlot(HFONT& font) {
  if (font != nullptr) DeleteObject(font);
  font = nullptr;
}

// The parent of a child or popup, else the owner of an overlapped window.
HWND ParentWindow(HWND window) {
  HWND parent = GetParent(window);
  return parent != nullptr ? parent : GetWindow(window, GW_OWNER);
}

void InsertTab(HWND tab, int index, const char* text) {
  TCITEMA item = {};
  item.mask = TCIF_TEXT | TCIF_RTLREADING;
  item.pszText = const_cast<char*>(text);
  SendMessageA(tab, TCM_INSERTITEMA, index, reinterpret_cast<LPARAM>(&item));
}

// What WM_INITDIALOG took on the thread, given back by WM_DESTROY or by a failed
// WM_INITDIALOG: COM, the keys and the top-level window's fonts, or the dialog list entry.
void ReleaseThreadParts(SettingsWindowState& w, HWND window) {
  if (w.m_kind == 0) {
    if (w.m_comInitialized) CoUninitialize();
    w.m_comInitialized = false;
    RemoveEditorKeys();
    DeleteFontSlot(w.m_titleFont);
    DeleteFontSlot(w.m_pathFont);
    // The label fonts of the pages go with the window that made them too.
    DeleteFontSlot(w.m_boldFont);
    DeleteFontSlot(w.m_linkFont);
    DeleteFontSlot(w.m_boldLinkFont);
    DeleteFontSlot(w.m_resultsFont);
    DeleteFontSlot(w.m_inputFont);
  } else {
    UnregisterEntryDialog(window);
  }
}

BOOL InitDialogSteps(RootEvaluator& root, HWND window);

// The first control of a page that takes a value: its first tab stop that is neither a
// link nor a push button (a help toggle); else its first tab stop.
HWND FirstField(HWND page) {
  constexpr LRESULT kNoField = DLGC_STATIC | DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON;
  const HWND first = GetNextDlgTabItem(page, nullptr, FALSE);
  for (HWND at = first; at != nullptr;) {
    if ((SendMessageA(at, WM_GETDLGCODE, 0, 0) & kNoField) == 0) return at;
    at = GetNextDlgTabItem(page, at, FALSE);
    if (at == first) break;
  }
  return first;
}

// The navigation tree; without one (an entry dialog of a single page) the page's first
// field.
void FocusOpening(const SettingsWindowState& w) {
  HWND target = w.m_hasSubPages ? w.m_navTree : nullptr;
  if (target == nullptr && w.m_currentPage != nullptr) {
    if (auto* page = dynamic_cast<EvaluatorPage*>(w.m_currentPage->AttachedPage()))
      if (page->PageWindow() != nullptr) target = FirstField(page->PageWindow());
  }
  if (target == nullptr) target = w.m_navTree;
  if (target != nullptr) SetFocus(target);
}

BOOL InitDialog(RootEvaluator& root, HWND window) {
  try {
    return InitDialogSteps(root, window);
  } catch (...) {
    ReleaseThreadParts(root.Window(), window);
    throw;
  }
}

BOOL InitDialogSteps(RootEvaluator& root, HWND window) {
  SettingsWindowState& w = root.Window();
  if (w.m_kind == 0) {
    // The host owns its own COM initialisation; the window pairs its own.
    w.m_comInitialized = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    InstallEditorKeys(window, &w.m_dialogs);
    w.m_window = window;
    CreateSharedFonts(w);
  } else {
    RegisterEntryDialog(window);
  }
  w.m_window = window;
  w.m_dialogFont = reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0));
  if (w.m_dialogFont == nullptr) ThrowLastOsError("WM_GETFONT message returned invalid font handle", "WM_GETFONT");

  w.m_okButton = FindChildOrThrow(window, "Button", "OK");
  w.m_cancelButton = FindChildOrThrow(window, "Button", "Cancel");
  w.m_tabControl = FindChildOrThrow(window, "SysTabControl32", "TabControl");

  w.m_sizeGrip = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 15, 15, window,
                                 reinterpret_cast<HMENU>(1000), w.m_instance, nullptr);
  if (w.m_sizeGrip == nullptr) ThrowLastOsError("CreateWindow call failed", "CreateWindow");
  SubclassWindow(w.m_sizeGrip, RefPtr<SubclassHandler>(new SizeGripSubclass));

  if (!w.m_useBalloons) CreateMessageBar(w);

  w.m_tabPages[0] = CreateConfigTab(window, ConfigTabProc, root);
  if (w.m_kind == 0) {
    InsertTab(w.m_tabControl, 0, "&Configuration");
    InsertTab(w.m_tabControl, 1, "&Query");
    w.m_tabPages[1] = CreateQueryTab(window, QueryTabProc, root);
    SetWindowLongPtrA(w.m_tabControl, GWL_STYLE, GetWindowLongPtrA(w.m_tabControl, GWL_STYLE) | WS_TABSTOP);
    SetWindowPos(window, nullptr, w.m_windowRect.left, w.m_windowRect.top, w.m_windowRect.right, w.m_windowRect.bottom,
                 SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE | SWP_DEFERERASE);
  } else {
    CenterWindow(window, kCenterOnParent);
  }

  constexpr UINT kZOnly = SWP_NOMOVE | SWP_NOSIZE | SWP_NOREDRAW;
  SetWindowPos(w.m_okButton, HWND_BOTTOM, 0, 0, 0, 0, kZOnly);
  SetWindowPos(w.m_cancelButton, HWND_BOTTOM, 0, 0, 0, 0, kZOnly);
  SetWindowPos(w.m_tabControl, w.m_cancelButton, 0, 0, 0, 0, kZOnly);

  SendMessageA(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(w.m_smallIcon));
  SendMessageA(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(w.m_bigIcon));
  BuildPages(root);
  // Sized again now that its pages say how wide and high it must be.
  if (w.m_kind == 0 &&
      (GetWindowWidth(window) < RequiredWindowWidth(root) || GetWindowHeight(window) < RequiredWindowHeight(root)))
    SetWindowPos(window, nullptr, 0, 0, std::max(GetWindowWidth(window), RequiredWindowWidth(root)),
                 std::max(GetWindowHeight(window), RequiredWindowHeight(root)), kSizeOnly);
  SendMessageA(window, DM_SETDEFID, kEnterCommand, 0);
  // The window opens with the focus on its tree, so that no key at once presses Cancel.
  FocusOpening(w);
  return FALSE;
}

void OnSize(RootEvaluator& root, HWND window, int width, int height) {
  if (width == 0 && height == 0) return;
  SettingsWindowState& w = root.Window();
  GetWindowRect(window, &w.m_windowRect);
  const int okWidth = GetWindowWidth(w.m_okButton);
  const int cancelWidth = GetWindowWidth(w.m_cancelButton);
  MoveWindow(w.m_tabControl, 10, 10, width - 20, height - 52, TRUE);
  SetWindowPos(w.m_sizeGrip, nullptr, width - 15, height - 15, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  SetWindowPos(w.m_cancelButton, nullptr, width - cancelWidth - 20, height - 34, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  SetWindowPos(w.m_okButton, nullptr, width - cancelWidth - okWidth - 30, height - 34, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  InvalidateRect(w.m_okButton, nullptr, TRUE);
  InvalidateRect(w.m_cancelButton, nullptr, TRUE);
  if (w.m_messageBar != nullptr) {
    LayoutMessageBar(w);
    InvalidateRect(w.m_messageBar, nullptr, TRUE);
  }
  RECT area = {};
  GetWindowRect(w.m_tabControl, &area);
  RectScreenToClient(window, area);
  SendMessageA(w.m_tabControl, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
  const int pages = w.m_kind == 0 ? 2 : 1;
  // The pages end where the display area ends, clear of OK and Cancel.
  const int pageHeight = w.m_kind == 0 ? area.bottom - 32 : area.bottom - area.top;
  for (int i = 0; i < pages; ++i) {
    if (w.m_tabPages[i] != nullptr)
      MoveWindow(w.m_tabPages[i], area.left - 2, area.top, area.right - 12, pageHeight, TRUE);
  }
  ShowWindow(w.m_sizeGrip, IsZoomed(window) ? SW_HIDE : SW_SHOW);
}

void SelectTab(RootEvaluator& root, HWND window, int index) {
  SettingsWindowState& w = root.Window();
  SendMessageA(w.m_tabControl, TCM_SETCURSEL, index, 0);
  NMHDR header = {};
  header.hwndFrom = window;
  header.idFrom = 0;
  header.code = TCN_SELCHANGE;
  SendMessageA(window, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header));
}

void OnAccelerator(RootEvaluator& root, HWND window, WPARAM wParam, LPARAM lParam) {
  SettingsWindowState& w = root.Window();
  const WORD id = LOWORD(wParam);
  if (w.m_kind != 0) {
    if (id == kConfigurationTabCommand) {
      SetFocus(w.m_navTree);
    } else if (w.m_currentPage != nullptr) {
      w.m_currentPage->ExecuteCommand(id);
    }
    return;
  }
  HWND foreground = GetForegroundWindow();
  if (foreground != nullptr && foreground != window) {
    PostMessageA(foreground, WM_COMMAND, wParam, lParam);
    return;
  }
  const int selected = static_cast<int>(SendMessageA(w.m_tabControl, TCM_GETCURSEL, 0, 0));
  if (id == kConfigurationTabCommand || id == kQueryTabCommand) {
    if (selected != id) {
      SelectTab(root, window, id);
    } else if (id == kConfigurationTabCommand) {
      SetFocus(w.m_navTree);
    }
  } else if (selected != 1 && w.m_currentPage != nullptr) {
    w.m_currentPage->ExecuteCommand(id);
  }
}

void OnOk(RootEvaluator& root, HWND window, LPARAM lParam) {
  SettingsWindowState& w = root.Window();
  if (w.m_balloon != nullptr) return;
  if (w.m_owner != nullptr && !w.m_owner->ValidateMembers()) return;
  if (w.m_kind == 0 && !ReadyToSave(root, window)) return;
  HWND target = w.m_kind == 0 ? ParentWindow(window) : w.m_ownerWindow;
  if (target != nullptr) {
    SendMessageA(target, WM_COMMAND, IDOK, lParam);
  } else {
    EndDialog(window, IDOK);
  }
}

void OnCancel(RootEvaluator& root, HWND window, LPARAM lParam) {
  SettingsWindowState& w = root.Window();
  HWND target = w.m_kind == 0 ? ParentWindow(window) : w.m_ownerWindow;
  if (target != nullptr) {
    SendMessageA(target, WM_COMMAND, IDCANCEL, lParam);
  } else {
    EndDialog(window, IDCANCEL);
  }
}

void OnCommand(RootEvaluator& root, HWND window, WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == 1) {
    OnAccelerator(root, window, wParam, lParam);
    return;
  }
  switch (LOWORD(wParam)) {
    case IDOK:
      OnOk(root, window, lParam);
      break;
    case IDCANCEL:
      OnCancel(root, window, lParam);
      break;
    case kEnterCommand:
      if (root.Window().m_currentPage != nullptr) root.Window().m_currentPage->OnEnterKey();
      break;
    default:
      break;
  }
}

INT_PTR OnNotify(RootEvaluator& root, HWND window, const NMHDR& header) {
  SettingsWindowState& w = root.Window();
  if (header.code == TCN_SELCHANGE) {
    const int selected = static_cast<int>(SendMessageA(w.m_tabControl, TCM_GETCURSEL, 0, 0));
    for (HWND page : w.m_tabPages) {
      if (page != nullptr) ShowWindow(page, SW_HIDE);
    }
    if (selected >= 0 && selected < 2 && w.m_tabPages[selected] != nullptr) ShowWindow(w.m_tabPages[selected], SW_SHOW);
    if (selected == 0 && w.m_editingEnabled && w.m_owner != nullptr) w.m_owner->RefreshControls(0);
  } else if (header.code == TTN_GETDISPINFOA) {
    auto& info = const_cast<NMTTDISPINFOA&>(reinterpret_cast<const NMTTDISPINFOA&>(header));
    if (header.idFrom == 0) {
      info.lpszText = const_cast<char*>("Configuration tab: use Alt + C to switch to this tab");
    } else if (header.idFrom == 1) {
      info.lpszText = const_cast<char*>("Query tab: use Alt + Q to switch to this tab");
    }
  }
  // Handled, with 0 for the sender (TCN_SELCHANGING: allowed).
  SetWindowLongPtrA(window, DWLP_MSGRESULT, 0);
  return TRUE;
}

void OnDestroy(RootEvaluator& root, HWND window) {
  ReleaseThreadParts(root.Window(), window);
  RECT rect = {};
  if (GetWindowRect(window, &rect))
    root.SaveWindowSize(WindowSizeName(root), rect.right - rect.left, rect.bottom - rect.top);
}

}  // namespace

HFONT CreateEditorFont(const char* face, LONG height, LONG weight, bool underline) {
  LOGFONTA font = {};
  font.lfHeight = height;
  font.lfWeight = weight;
  font.lfUnderline = underline ? 1 : 0;
  font.lfCharSet = DEFAULT_CHARSET;
  std::strncpy(font.lfFaceName, face, LF_FACESIZE - 1);
  HFONT handle = CreateFontIndirectA(&font);
  if (handle == nullptr) ThrowLastOsError("Error creating font", "CreateFontIndirect");
  return handle;
}

const char* ShellDialogFace() { return IsNt5OrLater() ? "MS Shell Dlg 2" : "MS Shell Dlg"; }

RootEvaluator* RootOfWindow(HWND window) {
  return reinterpret_cast<RootEvaluator*>(GetWindowLongPtrA(window, DWLP_USER));
}

RootEvaluator& AttachRoot(HWND window, LPARAM lParam) {
  if (lParam == 0) throw CryptoPP::InvalidArgument("lParam must point to a RootEvaluator");
  SetWindowLongPtrA(window, DWLP_USER, lParam);
  return *reinterpret_cast<RootEvaluator*>(lParam);
}

HWND CreateRootDialog(RootEvaluator& root, const datavect<BYTE>& bytes, HWND parent, DLGPROC procedure) {
  HWND window = CreateDialogIndirectParamA(root.Window().m_instance, reinterpret_cast<LPCDLGTEMPLATEA>(bytes.data()),
                                           parent, procedure, reinterpret_cast<LPARAM>(&root));
  if (window == nullptr) ThrowLastOsError("CreateDialogIndirectParam call failed", "CreateDialogIndirectParam");
  return window;
}

CodePageText WindowSizeName(const RootEvaluator& root) {
  const SettingsWindowState& w = root.Window();
  if (w.m_kind != 0 && w.m_entry != nullptr) return w.m_entry->EditorState().m_contextName;
  return CodePageText("Settings", kTextAll, GetACP());
}

datavect<BYTE> BuildSettingsTemplate(const RootEvaluator& root) {
  const SettingsWindowState& w = root.Window();
  DialogTemplate dialog;
  SetDefaultDialogFont(dialog);
  dialog.SetStyle(w.m_kind == 0 ? kTopLevelStyle : kEntryDialogStyle);
  dialog.SetExStyle(kWindowExStyle);
  dialog.SetWidth(405);
  dialog.SetHeight(210);
  dialog.SetTitle(Utf16Text(w.m_title));
  dialog.AddItem(Item(u"Button", u"OK", 0x58010000, 0, 55, 14, IDOK));
  dialog.AddItem(Item(u"Button", u"Cancel", 0x50010000, 0, 55, 14, IDCANCEL));
  dialog.AddItem(Item(u"SysTabControl32", u"TabControl", 0x56004040, WS_EX_NOPARENTNOTIFY, 0, 0, 0));
  return dialog.Build();
}

HWND SettingsEditor::CreateDialog(RootEvaluator& root, HWND parent) {
  HWND window = CreateRootDialog(root, BuildSettingsTemplate(root), parent, SettingsDialogProc);
  root.Window().m_window = window;
  return window;
}

void BuildPages(RootEvaluator& root) {
  SettingsWindowState& w = root.Window();
  SendMessageA(w.m_navTree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  Evaluator* shown = nullptr;
  if (w.m_kind == 0) {
    shown = w.m_owner;
    if (shown == nullptr) return;
    const CodePageText settings("Settings", kTextAll, GetACP());
    shown->SetEditorContext(&root, &root, settings);
    shown->CreateEditor(nullptr, settings, CodePageText("", kTextAll, GetACP()), false, w.m_tabPages[0], nullptr);
    shown->RefreshControls(0);
  } else {
    shown = w.m_entry;
    if (shown == nullptr) return;
    const EvaluatorEditorState& state = shown->EditorState();
    shown->CreateEditor(nullptr, state.m_displayName, state.m_pathText, false, w.m_tabPages[0], shown);
    shown->RefreshControls(0);
    SetInitialSize(root);
  }
  SendMessageA(w.m_navTree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(shown->EditorState().m_navItem));
}

void SetInitialSize(RootEvaluator& root) {
  SettingsWindowState& w = root.Window();
  Evaluator& entry = *w.m_entry;
  int32_t width = GetWindowWidth(w.m_navTree) + entry.MeasureLabelWidth() + 432 + (w.m_hasSubPages ? 140 : -40);
  int32_t height = entry.GetPageHeight() + GetSystemMetrics(SM_CYSIZE) + 120;
  RECT work = {};
  if (QueryWorkArea(work) && height + 30 > work.bottom - work.top) height = work.bottom - work.top - 30;
  height = std::max(height, 450);
  int32_t savedWidth = 0, savedHeight = 0;
  if (root.LoadWindowSize(WindowSizeName(root), savedWidth, savedHeight) && savedWidth > 0 && savedHeight > 0) {
    width = savedWidth;
    height = savedHeight;
  }
  SetWindowPos(w.m_window, nullptr, 0, 0, width, height, kSizeOnly);
  CenterWindow(w.m_window, kCenterOnWorkArea);
}

INT_PTR CALLBACK SettingsDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) return InitDialog(AttachRoot(window, lParam), window);
  RootEvaluator* root = RootOfWindow(window);
  if (root == nullptr) return FALSE;
  SettingsWindowState& w = root->Window();
  switch (message) {
    case WM_SIZE:
      OnSize(*root, window, LOWORD(lParam), HIWORD(lParam));
      return TRUE;
    case WM_GETMINMAXINFO: {
      root->HideBalloonTip();
      auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
      info->ptMinTrackSize.x = MinimumWindowWidth(*root);
      info->ptMinTrackSize.y = std::max(kSettingsMinHeight, RequiredWindowHeight(*root));
      return TRUE;
    }
    case WM_MOUSEACTIVATE:
      root->HideBalloonTip();
      return TRUE;
    case WM_NCHITTEST:
      return AnswerGripCorner(window, lParam);
    case WM_NOTIFY:
      return OnNotify(*root, window, *reinterpret_cast<const NMHDR*>(lParam));
    case WM_TIMER:
      OnMessageBarTimer(w, wParam);
      return TRUE;
    case WM_COMMAND:
      OnCommand(*root, window, wParam, lParam);
      return TRUE;
    case WM_DESTROY:
      OnDestroy(*root, window);
      return FALSE;
    default:
      return FALSE;
  }
}
