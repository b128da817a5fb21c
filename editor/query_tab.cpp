#include "editor/query_tab.h"

#include <algorithm>

#include "editor/control_text.h"
#include "editor/os_error.h"
#include "editor/settings_window.h"
#include "evaluators/evaluation_err.h"
#include "ui/dialog_items.h"
#include "ui/dialog_template.h"
#include "ui/theme.h"
#include "ui/window_metrics.h"
#include "win/richedit.h"
#include "win/uxtheme.h"

namespace {

constexpr LONG kMediumWeight = 500;
constexpr COLORREF kResultsBackground = RGB(245, 244, 235);
constexpr WCHAR kInputPrompt[] = u"type \"q\" for help";

void ShowInInput(HWND input, const WString& text) {
  SetWindowTextW(input, text.c_str());
  const LPARAM end = static_cast<LPARAM>(text.size());
  SendMessageA(input, EM_SETSEL, end, end);
}

std::string Narrow(const WString& text) { return CodePageText(text, GetACP()).Str(); }

WString Wide(const std::string& text) {
  WString wide;
  const int count = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (count > 0) {
    wide.resize(static_cast<size_t>(count));
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), reinterpret_cast<WCHAR*>(wide.data()),
                        count);
  }
  return wide;
}

// The wide message, else the narrow one.
WString ErrorText(const EvaluationErr& error) {
  if (!error.Message().empty()) return error.Message();
  return Wide(error.what());
}

bool IsBlank(WCHAR c) { return c == u' ' || c == u'\t'; }

void RememberLine(SettingsWindowState& w, const WString& line) {
  auto& history = w.m_history;
  history.erase(std::remove(history.begin(), history.end(), line), history.end());
  history.push_back(line);
  w.m_historyPos = static_cast<int32_t>(history.size());
}

// Up (-1) or Down (+1) through the history.
void Recall(SettingsWindowState& w, HWND input, int step) {
  const int32_t count = static_cast<int32_t>(w.m_history.size());
  if (count == 0) return;
  if (step < 0) {
    w.m_historyPos = std::max(w.m_historyPos - 1, 0);
    ShowInInput(input, w.m_history[static_cast<size_t>(w.m_historyPos)]);
    return;
  }
  ++w.m_historyPos;
  if (w.m_historyPos < count) {
    ShowInInput(input, w.m_history[static_cast<size_t>(w.m_historyPos)]);
  } else {
    if (w.m_historyPos == count) SetWindowTextW(input, u"");
    w.m_historyPos = count;
  }
}

BOOL InitQueryTab(RootEvaluator& root, HWND page) {
  SettingsWindowState& w = root.Window();
  if (w.m_themed && AreThemesActive()) EnableThemeDialogTextureIfThemed(page, ETDT_ENABLETAB);
  w.m_queryInput = FindWindowExA(page, nullptr, "Edit", "EditCommands");
  if (w.m_queryInput == nullptr) ThrowLastOsError("FindWindowEx call failed", "FindWindowEx");
  SetWindowLongPtrA(w.m_queryInput, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&root));
  w.m_queryInputProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(w.m_queryInput, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(QueryInputProc)));
  SetWindowTextW(w.m_queryInput, kInputPrompt);

  w.m_resultsFont = CreateEditorFont("Courier New", -11, kMediumWeight, false);
  w.m_inputFont = CreateEditorFont("Courier New", -12, kMediumWeight, false);
  SendMessageA(w.m_queryInput, WM_SETFONT, reinterpret_cast<WPARAM>(w.m_inputFont), FALSE);

  const RichEditItem loadsTheRichEditClass;
  w.m_queryResults = CreateWindowExA(WS_EX_STATICEDGE, "RichEdit20A", "Results will appear here.\r\n", 0x50013844, 0, 0,
                                     0, 0, page, reinterpret_cast<HMENU>(1000), w.m_instance, nullptr);
  if (w.m_queryResults == nullptr) ThrowLastOsError("CreateWindow call failed", "CreateWindow");
  SendMessageA(w.m_queryResults, EM_SETBKGNDCOLOR, 0, kResultsBackground);
  SendMessageA(w.m_queryResults, WM_SETFONT, reinterpret_cast<WPARAM>(w.m_resultsFont), FALSE);
  SendMessageA(w.m_queryResults, EM_SHOWSCROLLBAR, SB_VERT, TRUE);
  return TRUE;
}

}  // namespace

HWND CreateQueryTab(HWND rootWindow, DLGPROC procedure, RootEvaluator& root) {
  DialogTemplate dialog;
  SetDefaultDialogFont(dialog);
  dialog.SetStyle(0x42C00400);
  dialog.SetExStyle(0x00010100);
  dialog.SetWidth(390);
  dialog.SetHeight(210);
  dialog.SetTitle(Utf16Text(u"Query"));
  DialogItem input;
  input.SetClass(Utf16Text(u"Edit"));
  input.SetTitle(Utf16Text(u"EditCommands"));
  input.SetStyle(0x50810044);
  input.SetPosition(10, 10);
  input.SetSize(390, 210);
  input.SetId(0);
  dialog.AddItem(input);
  return CreateRootDialog(root, dialog.Build(), rootWindow, procedure);
}

INT_PTR CALLBACK QueryTabProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) return InitQueryTab(AttachRoot(page, lParam), page);
  RootEvaluator* root = RootOfWindow(page);
  if (root == nullptr) return FALSE;
  SettingsWindowState& w = root->Window();
  if (message == WM_SIZE) {
    RECT client = {};
    GetClientRect(page, &client);
    MoveWindow(w.m_queryInput, client.left + 4, client.bottom - 25, client.right - 6, 20, TRUE);
    MoveWindow(w.m_queryResults, client.left + 4, client.top + 5, client.right - 6, client.bottom - 30, TRUE);
    return TRUE;
  }
  if (message == WM_SHOWWINDOW) {
    if (wParam) SetFocus(w.m_queryInput);
    SendMessageA(w.m_queryInput, EM_SETSEL, 0, -1);
    return FALSE;
  }
  return FALSE;
}

LRESULT CALLBACK QueryInputProc(HWND input, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* root = reinterpret_cast<RootEvaluator*>(GetWindowLongPtrA(input, GWLP_USERDATA));
  if (root == nullptr) return 0;
  SettingsWindowState& w = root->Window();
  // The input is multiline only so that dialogs hand it Enter: the key never types a
  // line break.
  if (message == WM_CHAR && (wParam == '\r' || wParam == '\n')) return 0;
  if (message == WM_KEYDOWN) {
    switch (wParam) {
      case VK_RETURN: {
        const WString line = ControlText(input);
        if (!line.empty()) RunQueryLine(*root, line);
        return 0;
      }
      case VK_UP:
        Recall(w, input, -1);
        return 0;
      case VK_DOWN:
        Recall(w, input, 1);
        return 0;
      case VK_ESCAPE:
        SetWindowTextW(input, u"");
        break;
      default:
        break;
    }
  }
  return CallWindowProcA(w.m_queryInputProc, input, message, wParam, lParam);
}

void RunQueryLine(RootEvaluator& root, const WString& line) {
  SettingsWindowState& w = root.Window();
  WString error;
  ExpressionResult result;
  const size_t wordEnd = std::find_if(line.begin(), line.end(), IsBlank) - line.begin();
  if (line.compare(0, wordEnd, u"q") == 0) {
    try {
      root.Evaluate(line.substr(1), result, RootEvaluator::kQueryContext);
    } catch (const EvaluationErr& failure) {
      error = ErrorText(failure);
    }
  } else {
    // A failed line leaves the window as modified as it was before it.
    const bool wasModified = w.m_modified;
    if (w.m_okButton != nullptr) EnableWindow(w.m_okButton, TRUE);
    w.m_modified = true;
    try {
      root.Process(line);
    } catch (const EvaluationErr& failure) {
      if (w.m_okButton != nullptr) EnableWindow(w.m_okButton, wasModified);
      w.m_modified = wasModified;
      error = ErrorText(failure);
    }
  }
  AppendResult(w, "> " + Narrow(line) + "\r\n", RGB(0, 0, 0), true);
  WString answer;
  result.ToString(answer, false);
  COLORREF color = RGB(0, 0, 0);
  if (answer == u"0") {
    answer = error;
    color = kQueryErrorColor;
  }
  AppendResult(w, Narrow(answer) + "\r\n", color, false);
  SetWindowTextW(w.m_queryInput, u"");
  RememberLine(w, line);
}

void AppendResult(const SettingsWindowState& w, const std::string& text, COLORREF color, bool bold) {
  HWND pane = w.m_queryResults;
  const LPARAM end = GetWindowTextLengthA(pane);
  SendMessageA(pane, EM_SETSEL, end, end);
  CHARFORMATA format = {};
  format.cbSize = sizeof(format);
  format.dwMask = CFM_COLOR | CFM_BOLD;
  format.dwEffects = bold ? CFE_BOLD : 0;
  format.crTextColor = color;
  SendMessageA(pane, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
  SendMessageA(pane, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
  SendMessageA(pane, WM_VSCROLL, SB_BOTTOM, 0);
}
