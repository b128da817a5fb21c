// The list page: its template, its construction, its procedure, its reset.
#include <cryptopp/cryptlib.h>

#include "editor/command_guard.h"
#include "editor/enter_click.h"
#include "editor/list_layout.h"
#include "editor/list_page.h"
#include "editor/os_error.h"
#include "evaluators/root_evaluator.h"
#include "ui/dialog_template.h"
#include "ui/sort_arrows.h"
#include "ui/subclass.h"
#include "ui/theme.h"
#include "ui/window_metrics.h"
#include "win/commctrl.h"
#include "win/uxtheme.h"

namespace {

constexpr DWORD kPageStyle = WS_CHILD | WS_CLIPCHILDREN | WS_VSCROLL | WS_TABSTOP | DS_CONTROL | DS_NOFAILCREATE;
constexpr DWORD kListViewStyle =
    WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS;
constexpr DWORD kButtonStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP;

// The buttons in the order of their handles: text, first x, size in dialog units.
struct ButtonSpec {
  const char* text;
  int x;
  int width;
};
constexpr ButtonSpec kButtonSpecs[ListPage::kButtonCount] = {
    {"Add", 200, 32}, {"Remove", 260, 40}, {"Edit", 320, 32}, {"Copy", 380, 32}};

SortedListEvaluatorBase* ListOfPage(HWND page) {
  return reinterpret_cast<SortedListEvaluatorBase*>(GetWindowLongPtrA(page, DWLP_USER));
}

HMENU ControlId(int id) { return reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)); }

}  // namespace

ListPage::ListPage(SortedListEvaluatorBase& list) : EvaluatorPage(list), m_list(list) {}

ListPage* ListPage::Of(Evaluator& evaluator) { return dynamic_cast<ListPage*>(evaluator.AttachedPage()); }

void ListPage::ResetEditor() {
  EvaluatorPage::ResetEditor();
  for (HWND& button : m_buttons) button = nullptr;
  m_listView = nullptr;
  m_selectedItem = -1;
  m_sortState = {};
  m_list.ClearFreshPending();
  m_list.EntryEdit().mode = SortedListEvaluatorBase::kNoEntryEdit;
}

void ListPage::DestroyEditor() { EvaluatorPage::DestroyEditor(); }

DialogTemplate& ListPage::GetDialogTemplate(DialogTemplate& out) {
  out = DialogTemplate();
  SetDefaultDialogFont(out);
  out.SetStyle(kPageStyle);
  out.SetExStyle(WS_EX_CONTROLPARENT);
  out.SetWidth(50);
  out.SetHeight(50);
  out.SetTitle(Utf16Text(u"SortedListEvaluatorDialog"));
  return out;
}

void ListPage::CreateEditor(HTREEITEM parentItem, const CodePageText& displayName, const CodePageText& pathText,
                            bool nested, HWND parentWindow, Evaluator* parentEvaluator) {
  EvaluatorEditorState& state = m_list.EditorState();
  state.m_displayName = displayName;
  state.m_pathText = pathText;
  state.m_parent = parentEvaluator;
  state.m_nested = nested ? 1 : 0;

  std::vector<WString> columns;
  std::vector<WString> headers;
  if (Evaluator* pending = m_list.GetNewEvaluator()) pending->DescribeColumns(columns, headers, WString(), WString());

  DialogTemplate dialog;
  m_list.GetDialogTemplate(dialog);
  HWND page = CreatePageDialog(dialog.Build(), parentWindow, PageDialogProc,
                               reinterpret_cast<LPARAM>(static_cast<SortedListEvaluatorBase*>(&m_list)));
  SendMessageA(page, WM_SIZE, SIZE_RESTORED, 0);

  RootEvaluator* root = SettingsWindow();
  const bool sortable = root != nullptr && root->Window().m_useBalloons;
  m_listView = CreateWindowExA(0, "SysListView32", "", kListViewStyle | (sortable ? 0 : LVS_NOSORTHEADER), 20, 20, 100,
                               100, page, ControlId(kListViewId), root != nullptr ? root->Window().m_instance : nullptr,
                               static_cast<SortedListEvaluatorBase*>(&m_list));
  if (m_listView == nullptr) ThrowLastOsError("CreateWindow call failed", "CreateWindow");
  // The header shows the direction SortListViewColumn reports to it.
  auto header = reinterpret_cast<HWND>(SendMessageA(m_listView, LVM_GETHEADER, 0, 0));
  SubclassWindow(header, RefPtr<SubclassHandler>(new CheckBitmapSubclass));
  SetWindowLongPtrA(m_listView, GWLP_USERDATA,
                    reinterpret_cast<LONG_PTR>(static_cast<SortedListEvaluatorBase*>(&m_list)));
  SetWindowLongA(m_listView, GWL_EXSTYLE, WS_EX_CLIENTEDGE);
  SendMessageA(m_listView, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  SendMessageA(m_listView, WM_SIZE, SIZE_RESTORED, 0);
  if (columns.empty()) return;

  datavect<BYTE> saved;
  if (!m_list.LoadSavedLayout(saved)) saved.Clear();
  const std::vector<int> widths = DecodeColumnWidths(saved, columns.size());
  for (size_t i = 0; i < columns.size(); ++i) {
    const CodePageText text(headers[i], GetACP());
    LVCOLUMNA column = {};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT;
    column.fmt = LVCFMT_CENTER;
    column.cx = widths[i];
    column.pszText = const_cast<char*>(text.Data());
    SendMessageA(m_listView, LVM_INSERTCOLUMNA, i, reinterpret_cast<LPARAM>(&column));
  }

  CodePageText label(GetACP());
  if (parentEvaluator != nullptr && parentEvaluator->EditorState().m_nested) {
    label = parentEvaluator->EditorState().m_displayName;
    label.AppendChars(": ", 2);
  }
  label.AppendChars(displayName.Data(), displayName.Length());
  if (root != nullptr) root->AddNavigationItem(parentItem, label, &m_list);
  m_list.ClearFreshPending();
}

INT_PTR ListPage::OnInitDialog(HWND window, LPARAM lParam) {
  if (lParam == 0) throw CryptoPP::InvalidArgument("lParam must point to a SortedListEvaluator");
  SetWindowLongPtrA(window, DWLP_USER, lParam);
  SetPageWindow(window);
  auto font = reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0));
  if (font == nullptr) ThrowLastOsError("WM_GETFONT message returned invalid font handle", "WM_GETFONT");
  SetPageFont(font);
  RootEvaluator* root = SettingsWindow();
  if (root != nullptr && root->Window().m_themed && AreThemesActive())
    EnableThemeDialogTextureIfThemed(window, ETDT_USETABTEXTURE);
  HINSTANCE instance = root != nullptr ? root->Window().m_instance : nullptr;
  DWORD failure = ERROR_SUCCESS;
  for (int i = 0; i < kButtonCount; ++i) {
    const ButtonSpec& spec = kButtonSpecs[i];
    HWND button = CreateWindowExA(0, "BUTTON", spec.text, kButtonStyle, spec.x, 250, 55, 20, window,
                                  ControlId(kButtonId), instance, nullptr);
    m_buttons[i] = button;
    if (button == nullptr) {
      if (failure == ERROR_SUCCESS) failure = GetLastError();
      continue;
    }
    SendMessageA(button, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    SubclassWindow(button, RefPtr<SubclassHandler>(new EnterClickSubclass));
  }
  for (int i = 0; i < kButtonCount; ++i) {
    if (m_buttons[i] != nullptr) ResizeInDialogUnits(window, m_buttons[i], kButtonSpecs[i].width, 12);
  }
  for (HWND button : m_buttons) {
    if (button == nullptr) ThrowOsError("Error creating Add, Remove and Edit buttons.", "CreateWindow", failure);
  }
  ShowScrollBar(window, SB_VERT, FALSE);
  return TRUE;
}

void ListPage::OnPageDestroy() {
  const int32_t mode = m_list.EntryEdit().mode;
  if (mode == SortedListEvaluatorBase::kEditEntry || mode == SortedListEvaluatorBase::kAddEntry) OnEntryCancel();
  m_list.SaveLayout();
  m_list.DestroyEditor();
  m_list.EndEntryEdit();
  m_list.ResetEditor();
}

INT_PTR CALLBACK ListPage::PageDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* list = reinterpret_cast<SortedListEvaluatorBase*>(lParam);
    ListPage* page = list != nullptr ? Of(*list) : nullptr;
    if (page == nullptr) throw CryptoPP::InvalidArgument("lParam must point to a SortedListEvaluator");
    return page->OnInitDialog(window, lParam);
  }
  SortedListEvaluatorBase* list = ListOfPage(window);
  if (list == nullptr) return 0;
  switch (message) {
    case WM_SIZE:
      return list->OnSize(LOWORD(lParam), HIWORD(lParam));
    case WM_COMMAND:
      GuardPageCommand(window, [&]() -> INT_PTR {
        list->OnCommand(window, wParam, reinterpret_cast<HWND>(lParam));
        return 0;
      });
      return 0;
    case WM_NOTIFY:
      return GuardPageCommand(window,
                              [&]() -> INT_PTR { return list->OnNotify(window, static_cast<int>(wParam), lParam); });
    case WM_DESTROY:
      if (ListPage* page = Of(*list)) page->OnPageDestroy();
      return 0;
    default:
      return 0;
  }
}
