// The event list's page slots: template, showing, refresh, layout, commands and
// notifications. The dialog's procedure and its opening are in event_list_dialog.cpp.
#include "editor/event_list_page.h"

#include "editor/event_list_rules.h"
#include "editor/list_sort.h"
#include "evaluators/root_evaluator.h"
#include "ui/dialog_template.h"
#include "ui/window_metrics.h"
#include "win/commctrl.h"

namespace {

constexpr WORD kButtonClass = 0x0080;
constexpr DWORD kOkStyle = WS_CHILD | WS_VISIBLE | WS_DISABLED | WS_TABSTOP;
constexpr DWORD kCancelStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
constexpr DWORD kListViewStyle =
    WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS;
// The state images of a check-box row.
constexpr UINT kUncheckedImage = INDEXTOSTATEIMAGEMASK(1);
constexpr UINT kCheckedImage = INDEXTOSTATEIMAGEMASK(2);

DialogItem Item(const char16_t* text, DWORD style, short x, short y, short cx, short cy) {
  DialogItem item;
  item.SetStyle(style);
  item.SetPosition(x, y);
  item.SetSize(cx, cy);
  item.SetId(EventListPage::kSharedId);
  item.SetTitle(Utf16Text(text));
  return item;
}

LPARAM ItemData(HWND listView, int row) {
  LVITEMA item{};
  item.mask = LVIF_PARAM;
  item.iItem = row;
  if (!SendMessageA(listView, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item))) return 0;
  return item.lParam;
}

bool IsEventIndex(LPARAM index) { return index >= 1 && index <= static_cast<LPARAM>(EventListBase::kEventCount); }

SIZE SizeOf(HWND window) { return SIZE{GetWindowWidth(window), GetWindowHeight(window)}; }

void MoveKeepingSize(HWND window, POINT at) {
  SetWindowPos(window, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

EventListPage::EventListPage(EventListBase& list)
    : EvaluatorPage(list), m_list(list), m_typeRanks(EventTypeRanks(list)) {}

EventListPage* EventListPage::Of(Evaluator& evaluator) {
  return dynamic_cast<EventListPage*>(evaluator.AttachedPage());
}

HWND EventListPage::Control(size_t slot) const {
  return slot < EventListBase::kEditorWindowCount ? reinterpret_cast<HWND>(m_list.EditorWindows()[slot]) : nullptr;
}

void EventListPage::SetControl(size_t slot, HWND window) {
  m_list.EditorWindows()[slot] = reinterpret_cast<UINT_PTR>(window);
}

void EventListPage::CreateEditor(HTREEITEM, const CodePageText& displayName, const CodePageText& pathText, bool, HWND,
                                 Evaluator* parentEvaluator) {
  EvaluatorEditorState& state = m_list.EditorState();
  state.m_displayName = displayName;
  state.m_pathText = pathText;
  state.m_parent = parentEvaluator;
  DialogTemplate layout;
  m_list.GetDialogTemplate(layout);
  m_list.DialogTemplateBytes() = layout.Build();
}

DialogTemplate& EventListPage::GetDialogTemplate(DialogTemplate& out) {
  const RootEvaluator* root = SettingsWindow();
  const bool sortHeader = root != nullptr && root->Window().m_useBalloons;
  out.SetFont(9, Utf16Text(u"MS Sans Serif"));
  out.SetStyle(WS_POPUP | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MAXIMIZEBOX | DS_MODALFRAME);
  out.SetWidth(195);
  out.SetHeight(110);
  out.SetTitle(Utf16Text(m_list.EditorState().m_displayName));
  out.ClearItems();
  DialogItem ok = Item(u"OK", kOkStyle, 5, 39, 55, 14);
  ok.SetClassOrdinal(kButtonClass);
  out.AddItem(ok);
  DialogItem cancel = Item(u"Cancel", kCancelStyle, 5, 59, 55, 14);
  cancel.SetClassOrdinal(kButtonClass);
  out.AddItem(cancel);
  DialogItem listView =
      Item(u"EventListView", sortHeader ? kListViewStyle : kListViewStyle | LVS_NOSORTHEADER, 10, 35, 210, 54);
  listView.SetClass(Utf16Text(u"SysListView32"));
  listView.SetExStyle(WS_EX_CLIENTEDGE);
  out.AddItem(listView);
  return out;
}

void EventListPage::ShowEditor() {
  SaveEventFlags(m_list);
  datavect<BYTE>& bytes = m_list.DialogTemplateBytes();
  if (bytes.Size() == 0) {
    DialogTemplate layout;
    m_list.GetDialogTemplate(layout);
    bytes = layout.Build();
  }
  const INT_PTR result = RunPageDialog(bytes, nullptr, DialogProc, reinterpret_cast<LPARAM>(&m_list));
  if (result != IDOK) return;
  RunChangeHooks(m_list);
  if (RootEvaluator* root = SettingsWindow()) root->SetModified(true);
}

void EventListPage::RefreshControls(int mode) {
  if (mode == 2 || mode == 3) m_list.SetDefaults(true);
  HWND listView = Control(kListViewSlot);
  if (listView == nullptr) return;
  const BYTE* flags = m_list.Flags();
  m_refreshing = true;
  const int rows = static_cast<int>(SendMessageA(listView, LVM_GETITEMCOUNT, 0, 0));
  for (int row = 0; row < rows; ++row) {
    const LPARAM index = ItemData(listView, row);
    if (!IsEventIndex(index)) continue;
    LVITEMA state{};
    state.stateMask = LVIS_STATEIMAGEMASK;
    state.state = flags[index - 1] != 0 ? kCheckedImage : kUncheckedImage;
    SendMessageA(listView, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&state));
  }
  m_refreshing = false;
}

int EventListPage::GetWidestTypeButton() const {
  int widest = 0;
  for (size_t i = 0; i < EventListBase::kTypeCount; ++i)
    if (HWND button = Control(kFirstTypeButtonSlot + i)) widest = std::max(widest, GetWindowWidth(button));
  return widest;
}

int EventListPage::OnSize(int width, int height) {
  for (size_t slot = 0; slot < EventListBase::kEditorWindowCount; ++slot)
    if (Control(slot) == nullptr) return 0;
  EventListSizes sizes;
  sizes.width = width;
  sizes.height = height;
  sizes.ok = SizeOf(Control(kOkSlot));
  sizes.cancel = SizeOf(Control(kCancelSlot));
  sizes.link = SizeOf(Control(kLinkSlot));
  sizes.buttonWidth = GetWidestTypeButton();
  sizes.buttonHeight = GetWindowHeight(Control(kFirstTypeButtonSlot + 1));
  const EventListLayout layout = LayoutEventList(sizes);

  MoveKeepingSize(Control(kOkSlot), layout.ok);
  MoveKeepingSize(Control(kCancelSlot), layout.cancel);
  MoveKeepingSize(Control(kGripSlot), layout.grip);
  MoveKeepingSize(Control(kLinkSlot), layout.link);
  for (size_t i = 0; i < EventListBase::kTypeCount; ++i)
    MoveWindow(Control(kFirstTypeButtonSlot + i), layout.buttons[i].x, layout.buttons[i].y, sizes.buttonWidth,
               sizes.buttonHeight, TRUE);
  const RECT& list = layout.listView;
  MoveWindow(Control(kListViewSlot), list.left, list.top, list.right - list.left, list.bottom - list.top, TRUE);

  for (size_t slot : {size_t{kOkSlot}, size_t{kCancelSlot}, size_t{kGripSlot}})
    InvalidateRect(Control(slot), nullptr, TRUE);
  for (size_t i = 0; i < EventListBase::kTypeCount; ++i)
    InvalidateRect(Control(kFirstTypeButtonSlot + i), nullptr, TRUE);
  return 0;
}

void EventListPage::ConfirmSetDefaults() {
  HWND dialog = PageWindow();
  if (MessageBoxA(dialog, "Are you sure you want to set default values?", "Confirm Default Set",
                  MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
    return;
  EnableWindow(Control(kOkSlot), TRUE);
  m_list.RefreshControls(2);
}

void EventListPage::EnableControls(bool enable) {
  for (size_t i = 0; i < EventListBase::kTypeCount; ++i)
    if (HWND button = Control(kFirstTypeButtonSlot + i)) EnableWindow(button, enable);
}

void EventListPage::SetTypeButtonState(int type, HWND button) {
  if (button == nullptr) return;
  SendMessageA(button, BM_SETCHECK, static_cast<WPARAM>(TypeButtonState(m_list.Flags(), m_list.TypeTable(type))), 0);
}

void EventListPage::SetTypeButtonStates() {
  for (int type = 1; type <= EventListBase::kTypeCount; ++type)
    SetTypeButtonState(type, Control(kFirstTypeButtonSlot + type - 1));
}

bool EventListPage::OnCommand(HWND dialog, WPARAM wParam, HWND control) {
  if (HIWORD(wParam) != BN_CLICKED) return false;
  if (LOWORD(wParam) == IDCANCEL || (control != nullptr && control == Control(kCancelSlot))) {
    RestoreEventFlags(m_list);
    EndDialog(dialog, IDCANCEL);
    return false;
  }
  if (control == nullptr) return false;
  if (control == Control(kOkSlot)) {
    EndDialog(dialog, IDOK);
  } else if (control == Control(kLinkSlot)) {
    m_list.ConfirmSetDefaults();
  } else {
    for (int type = 1; type <= EventListBase::kTypeCount; ++type) {
      if (control != Control(kFirstTypeButtonSlot + type - 1)) continue;
      const int state = static_cast<int>(SendMessageA(control, BM_GETCHECK, 0, 0));
      SendMessageA(control, BM_SETCHECK, static_cast<WPARAM>(SwitchEventType(m_list, type, state)), 0);
      m_list.RefreshControls(0);
      EnableWindow(Control(kOkSlot), TRUE);
      break;
    }
  }
  return false;
}

void EventListPage::OnCheckBoxChanged(const NMLISTVIEW& change) {
  const LPARAM index = change.lParam;
  if (IsEventIndex(index) && (change.uOldState & LVIS_STATEIMAGEMASK) != 0) {
    BYTE& flag = m_list.Flags()[index - 1];
    const UINT image = change.uNewState & LVIS_STATEIMAGEMASK;
    const bool switchOff = image == kUncheckedImage && flag != 0;
    const bool switchOn = image == kCheckedImage && flag == 0;
    if (switchOff || switchOn) {
      flag = switchOn ? 1 : 0;
      EnableWindow(Control(kOkSlot), TRUE);
    }
  }
  SetTypeButtonStates();
}

int EventListPage::OnNotify(HWND dialog, int, LPARAM notification) {
  const auto& header = *reinterpret_cast<const NMHDR*>(notification);
  HWND listView = Control(kListViewSlot);
  switch (header.code) {
    case LVN_ITEMCHANGED:
      if (listView != nullptr && header.hwndFrom == listView)
        OnCheckBoxChanged(*reinterpret_cast<const NMLISTVIEW*>(notification));
      return 0;
    case LVN_ITEMCHANGING: {
      const RootEvaluator* root = SettingsWindow();
      const BOOL refuse = !m_refreshing && root != nullptr && !root->Window().m_editingEnabled;
      SetWindowLongPtrA(dialog, DWLP_MSGRESULT, refuse);
      return refuse;
    }
    case HDN_ITEMCLICKA: {
      if (listView == nullptr) return 0;
      const auto& click = *reinterpret_cast<const NMHEADERA*>(notification);
      SortListViewColumn(click, listView, EventListCompare, click.iItem != 0);
      return 0;
    }
    default:
      return 0;
  }
}

int CALLBACK EventListPage::EventListCompare(LPARAM first, LPARAM second, LPARAM state) {
  const ListSortState& sort = *reinterpret_cast<const ListSortState*>(state);
  if (sort.column != kEventTypeColumn) return CompareListViewRows(first, second, state);
  auto* list = reinterpret_cast<EventListBase*>(GetWindowLongPtrA(GetParent(sort.listView), DWLP_USER));
  EventListPage* page = list != nullptr ? Of(*list) : nullptr;
  auto rank = [&](LPARAM row) {
    const LPARAM index = ItemData(sort.listView, static_cast<int>(row));
    return page != nullptr && IsEventIndex(index) ? page->m_typeRanks[index] : EventListBase::kTypeCount + 1;
  };
  return CompareEventTypes(rank(first), rank(second), sort.ascending != 0);
}
