#include "editor/confirm_defaults.h"

#include <exception>
#include <utility>

#include "VoRarEzu/containers/ref_counted.h"
#include "editor/evaluator_page.h"
#include "editor/os_error.h"
#include "evaluators/member_map.h"
#include "evaluators/root_evaluator.h"
#include "ui/hyperlink.h"
#include "ui/images.h"
#include "ui/rich_edit_text.h"
#include "ui/subclass.h"
#include "ui/text_measure.h"
#include "ui/window_geometry.h"
#include "ui/window_metrics.h"

namespace {

const char kQuestion[] = "Are you sure you want to set default values?";
const char kCheckBoxText[] = "Reset settings to defaults in all descendent pages in the hierarchy";
const char kWarning[] =
    "{\\r \\b WARNING\\b0: Checking this option will set all descendent pages to their default values. This means "
    "that all entries will be deleted, all events will be reset and all public keys will be lost.";

HWND CreateChild(HWND dialog, DWORD exStyle, const char* className, const char* text, DWORD style, int x, int y,
                 int width, int height, int id, HFONT font) {
  HWND child = CreateWindowExA(exStyle, className, text, style, x, y, width, height, dialog,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetWindowInstance(dialog), nullptr);
  if (child != nullptr) SendMessageA(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  return child;
}

}  // namespace

ConfirmDefaultsDialog::ConfirmDefaultsDialog(HWND pageWindow, HFONT pageFont, bool hasSubPages)
    : m_pageFont(pageFont), m_hasSubPages(hasSubPages) {
  SetParent(pageWindow);
}

void ConfirmDefaultsDialog::PrepareTemplate() {
  SetDefaultDialogFont(*this);
  SetStyle(WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT);
  SetExStyle(WS_EX_CONTROLPARENT);
  SetWidth(236);
  SetHeight(m_hasSubPages ? 62 : 52);
  // Replaced when the dialog opens.
  SetTitle(Utf16Text(u"EvaluatorsDialog"));
  ClearItems();
}

INT_PTR ConfirmDefaultsDialog::Run() {
  m_resetDescendants = false;
  m_initError = nullptr;
  const INT_PTR result = RunModalDialog(*this);
  if (m_initError) std::rethrow_exception(std::exchange(m_initError, nullptr));
  return result;
}

INT_PTR ConfirmDefaultsDialog::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      // The error leaves the dialog's loop first, then goes to Run's caller.
      try {
        OnInitDialog(window);
      } catch (...) {
        m_initError = std::current_exception();
        EndWithResult(window, -1);
      }
      return TRUE;
    case WM_COMMAND: {
      if (HIWORD(wParam) != BN_CLICKED) return FALSE;
      HWND control = reinterpret_cast<HWND>(lParam);
      if (control != nullptr && (GetWindowStyle(control) & BS_TYPEMASK) == BS_AUTOCHECKBOX) {
        OnCheckBox(window, control);
      } else if (LOWORD(wParam) == IDOK) {
        m_resetDescendants = m_boxTicked;
        EndWithResult(window, IDOK);
      } else if (LOWORD(wParam) == IDCANCEL) {
        EndWithResult(window, IDCANCEL);
      }
      return TRUE;
    }
    default:
      return FALSE;
  }
}

void ConfirmDefaultsDialog::OnInitDialog(HWND window) {
  m_boxTicked = false;
  m_resetDescendants = false;
  RECT client{};
  GetClientRect(window, &client);
  const DWORD child = WS_CHILD | WS_VISIBLE;
  const DWORD button = child | WS_TABSTOP;
  HWND question =
      CreateChild(window, 0, "STATIC", kQuestion, child, 70, client.top + 17, client.right - 70, 15, 0, m_pageFont);
  HWND icon = CreateChild(window, 0, "STATIC", nullptr, child | SS_ICON, 11, client.top + 11, 40, 40, 0, m_pageFont);
  if (icon != nullptr)
    SendMessageA(icon, STM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(LoadSharedIcon(nullptr, IDI_QUESTION, 0, 0)));
  HWND ok = CreateChild(window, 0, "BUTTON", "OK", button, 0, 0, 0, 0, IDOK, m_pageFont);
  if (ok != nullptr) {
    const SIZE size = ResizeInDialogUnits(window, ok, 55, 14);
    SetWindowPos(ok, nullptr, client.right / 2 - size.cx - 10, 45, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  }
  HWND cancel =
      CreateChild(window, 0, "BUTTON", "Cancel", button, client.right / 2 + 10, 45, 0, 0, IDCANCEL, m_pageFont);
  if (cancel != nullptr) ResizeInDialogUnits(window, cancel, 55, 14);
  HWND box = CreateChild(window, 0, "Button", kCheckBoxText, button | BS_NOTIFY | BS_MULTILINE | BS_AUTOCHECKBOX,
                         client.left + 10, client.bottom - 24, client.right - 10, 16, kCheckBoxId, m_pageFont);
  m_confirmWarning =
      CreateChild(window, WS_EX_TRANSPARENT, "RichEdit20A", nullptr, WS_CHILD | ES_READONLY | ES_MULTILINE,
                  client.left + 10, client.bottom - 12, client.right - 20, 40, 0, m_pageFont);
  if (m_confirmWarning != nullptr) SubclassWindow(m_confirmWarning, RefPtr<SubclassHandler>(new NoFocusHandler));
  if (question == nullptr || icon == nullptr || ok == nullptr || cancel == nullptr || box == nullptr ||
      m_confirmWarning == nullptr)
    ThrowLastOsError("Error creating messagebox content.", "CreateWindow");

  SetRichEditText(m_confirmWarning, CodePageText(kWarning, sizeof kWarning - 1, GetACP()), 2);
  const LRESULT lines = SendMessageA(m_confirmWarning, EM_GETLINECOUNT, 0, 0);
  m_confirmWarningHeight = static_cast<int32_t>(lines) * GetTextExtentW(Utf16Text(u"A"), window, m_pageFont).cy + 5;
  if (!m_hasSubPages) ShowWindow(box, SW_HIDE);
  SetWindowTextW(window, u"Confirm Default Set");
  CenterWindow(window, kCenterOnParent);
}

void ConfirmDefaultsDialog::OnCheckBox(HWND window, HWND box) {
  m_boxTicked = SendMessageA(box, BM_GETCHECK, 0, 0) == BST_CHECKED;
  SIZE size{};
  GetWindowSize(window, size);
  size.cy += m_boxTicked ? m_confirmWarningHeight : -m_confirmWarningHeight;
  SetWindowSize(window, size);
  ShowWindow(m_confirmWarning, m_boxTicked ? SW_SHOW : SW_HIDE);
  RECT client{};
  GetClientRect(window, &client);
  SetWindowPos(m_confirmWarning, nullptr, client.left + 10, client.bottom - m_confirmWarningHeight,
               client.right - client.left - 20, m_confirmWarningHeight, SWP_NOZORDER);
}

INT_PTR ConfirmSetDefaults(MemberMapEvaluator& evaluator, HWND pageWindow, HFONT pageFont) {
  MessageBeep(MB_ICONQUESTION);
  ConfirmDefaultsDialog dialog(pageWindow, pageFont, evaluator.HasSubPages());
  const INT_PTR result = dialog.Run();
  if (result != IDOK) return result;
  evaluator.RefreshControls(dialog.ResetDescendants() ? 3 : 2);
  RunChangeHooks(evaluator, dialog.ResetDescendants());
  if (RootEvaluator* window = evaluator.EditorState().m_settingsWindow) window->SetModified(true);
  return result;
}
