// The event-list dialog's procedure: opening (controls, rows, size), the grip's
// limits, and the size saved when it closes.
#include <cryptopp/cryptlib.h>

#include <cstdio>
#include <string>

#include "VoRarEzu/text/text_convert.h"
#include "editor/event_list_page.h"
#include "editor/os_error.h"
#include "evaluators/root_evaluator.h"
#include "ui/hyperlink.h"
#include "ui/size_grip.h"
#include "ui/sort_arrows.h"
#include "ui/subclass.h"
#include "ui/text_measure.h"
#include "ui/window_geometry.h"
#include "ui/window_metrics.h"
#include "win/commctrl.h"

namespace {

constexpr int kMinTrackWidth = 500;
constexpr int kMinTrackHeight = 240;
constexpr DWORD kTypeButtonStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_NOTIFY | BS_3STATE;
constexpr DWORD kLinkStyle = SS_NOTIFY | WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP;

struct TypeButton {
  const char* text;
  // Dialog units.
  int width;
  int height;
};
const TypeButton kTypeButtons[EventListBase::kTypeCount] = {
    {"Log Errors", 40, 10}, {"Log Warnings", 56, 10}, {"Log Info", 34, 10}, {"Log Trace", 40, 10}, {"Log Dump", 40, 10},
};

struct Column {
  const char* text;
  int format;
  int width;
};
const Column kColumns[] = {
    {"", LVCFMT_CENTER, 24}, {"#", LVCFMT_CENTER, 30}, {"Type", LVCFMT_CENTER, 100}, {"Event Name", LVCFMT_LEFT, 380}};

HWND FindChild(HWND dialog, const char* className, const char* text) {
  HWND child = FindWindowExA(dialog, nullptr, className, text);
  if (child == nullptr) ThrowLastOsError("FindWindowEx call failed", "FindWindowEx");
  return child;
}

HWND CreateChild(HWND dialog, const char* className, const char* text, DWORD style, int id, HFONT font) {
  HWND child = CreateWindowExA(0, className, text, style, 0, 0, 0, 0, dialog,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetWindowInstance(dialog), nullptr);
  if (child != nullptr && font != nullptr) SendMessageA(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return child;
}

void SetCell(HWND listView, int row, int column, const char* text) {
  WString wide = Utf8ToWide(std::string(text));
  LVITEMW cell{};
  cell.iSubItem = column;
  cell.pszText = wide.data();
  SendMessageW(listView, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&cell));
}

void AddColumnsAndRows(HWND listView, EventListBase& list) {
  for (int i = 0; i < static_cast<int>(std::size(kColumns)); ++i) {
    LVCOLUMNA column{};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT;
    column.fmt = kColumns[i].format;
    column.cx = kColumns[i].width;
    column.pszText = const_cast<char*>(kColumns[i].text);
    SendMessageA(listView, LVM_INSERTCOLUMNA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column));
  }
  for (uint32_t index = 1; index <= EventListBase::kEventCount; ++index) {
    WCHAR empty[] = u"";
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = static_cast<int>(index - 1);
    item.pszText = empty;
    item.lParam = static_cast<LPARAM>(index);
    const int row = static_cast<int>(SendMessageW(listView, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    if (row == -1) ThrowLastOsError("Error inserting list view item", "ListView_InsertItem");
    char number[12];
    std::snprintf(number, sizeof(number), "%u", index);
    SetCell(listView, row, 1, number);
    SetCell(listView, row, 2, list.EventTypeNameAt(index));
    SetCell(listView, row, 3, list.EventNameAt(index));
  }
}

}  // namespace

INT_PTR CALLBACK EventListPage::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* list = reinterpret_cast<EventListBase*>(GetWindowLongPtrA(dialog, DWLP_USER));
  if (list == nullptr) {
    if (message != WM_INITDIALOG) return FALSE;
    if (lParam == 0) throw CryptoPP::InvalidArgument("lParam must point to a EventList.");
    SetWindowLongPtrA(dialog, DWLP_USER, lParam);
    list = reinterpret_cast<EventListBase*>(lParam);
  }
  EventListPage* page = Of(*list);
  return page != nullptr ? page->OnDialogMessage(dialog, message, wParam, lParam) : FALSE;
}

INT_PTR EventListPage::OnDialogMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      OnInitDialog(dialog);
      return FALSE;
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
      info->ptMinTrackSize.x = kMinTrackWidth;
      info->ptMinTrackSize.y = kMinTrackHeight;
      return TRUE;
    }
    case WM_NCHITTEST:
      return AnswerGripCorner(dialog, lParam);
    case WM_SIZE:
      if (LOWORD(lParam) != 0 || HIWORD(lParam) != 0) m_list.OnSize(LOWORD(lParam), HIWORD(lParam));
      return FALSE;
    case WM_COMMAND:
      return m_list.OnCommand(dialog, wParam, reinterpret_cast<HWND>(lParam)) ? TRUE : FALSE;
    case WM_NOTIFY:
      return m_list.OnNotify(dialog, static_cast<int>(wParam), lParam);
    case WM_DESTROY:
      SaveSize(dialog);
      m_list.ResetEditor();
      return FALSE;
    default:
      return FALSE;
  }
}

void EventListPage::OnInitDialog(HWND dialog) {
  SetPageWindow(dialog);
  auto font = reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0));
  if (font == nullptr) ThrowLastOsError("WM_GETFONT message returned invalid font handle", "WM_GETFONT");
  SetPageFont(font);

  HWND listView = FindChild(dialog, "SysListView32", "EventListView");
  SetControl(kListViewSlot, listView);
  const DWORD extended = LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES;
  SendMessageA(listView, LVM_SETEXTENDEDLISTVIEWSTYLE, extended, extended);
  if (HWND header = reinterpret_cast<HWND>(SendMessageA(listView, LVM_GETHEADER, 0, 0)))
    SubclassWindow(header, RefPtr<SubclassHandler>(new CheckBitmapSubclass));
  SetControl(kOkSlot, FindChild(dialog, "Button", "OK"));
  SetControl(kCancelSlot, FindChild(dialog, "Button", "Cancel"));

  AddColumnsAndRows(listView, m_list);
  CreateControls(dialog, font);
  SetInitialSize(dialog);
  m_list.RefreshControls(0);
}

void EventListPage::CreateControls(HWND dialog, HFONT font) {
  for (size_t i = 0; i < EventListBase::kTypeCount; ++i) {
    const TypeButton& type = kTypeButtons[i];
    HWND button = CreateChild(dialog, "Button", type.text, kTypeButtonStyle, kTypeButtonId, font);
    if (button == nullptr) ThrowLastOsError("Error creating event list content", "CreateWindow");
    SetControl(kFirstTypeButtonSlot + i, button);
    ResizeInDialogUnits(dialog, button, type.width, type.height);
  }

  HWND link = CreateChild(dialog, "STATIC", "Load defaults", kLinkStyle, kLoadDefaultsId, font);
  if (link == nullptr) ThrowLastOsError("CreateWindow call failed", "CreateWindow");
  SetControl(kLinkSlot, link);
  // Without a target the link reports a click as a command with the code 0.
  SubclassWindow(link, RefPtr<SubclassHandler>(new HyperlinkSubclass));
  SizeWindowToText(link, font);

  HWND grip = CreateChild(dialog, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, nullptr);
  if (grip == nullptr) ThrowLastOsError("CreateWindow call failed", "CreateWindow");
  SetControl(kGripSlot, grip);
  SetWindowSize(grip, SIZE{15, 15});
  SubclassWindow(grip, RefPtr<SubclassHandler>(new SizeGripSubclass));
}

void EventListPage::SetInitialSize(HWND dialog) {
  SIZE work{};
  GetWorkAreaSize(work);
  SIZE size{work.cx / 100 * 96, work.cy / 100 * 90};
  int32_t width = 0, height = 0;
  RootEvaluator* root = SettingsWindow();
  if (root != nullptr && root->LoadWindowSize(m_list.EditorState().m_displayName, width, height) && width > 0 &&
      height > 0)
    size = SIZE{width, height};
  SetWindowSize(dialog, size);
  CenterWindow(dialog, kCenterOnWorkArea);
}

void EventListPage::SaveSize(HWND dialog) {
  RootEvaluator* root = SettingsWindow();
  if (root == nullptr) return;
  root->SaveWindowSize(m_list.EditorState().m_displayName, GetWindowWidth(dialog), GetWindowHeight(dialog));
}
