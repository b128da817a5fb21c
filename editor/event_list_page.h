// EventListPage: the editor side of an event list. It has no page in the settings
// window: a modal, resizable dialog shows one check-box row per event (number, type,
// name), five tri-state buttons that switch all events of a type, a "Load defaults"
// link, OK and Cancel. The flags change while the dialog is open; OK keeps them and
// marks the settings modified, Cancel puts back what the dialog found.
#pragma once

#include <array>

#include "editor/evaluator_page.h"
#include "evaluators/event_list_base.h"
#include "win/win.h"

class EventListPage : public EvaluatorPage {
 public:
  // OK, Cancel and the list view share this id: they are found by class and text.
  static constexpr int kSharedId = 101;
  // All five type buttons.
  static constexpr int kTypeButtonId = 1114;
  static constexpr int kLoadDefaultsId = 1116;

  // The control handles in the list's editor windows, in this order.
  enum ControlSlot : size_t {
    kOkSlot,
    kCancelSlot,
    kGripSlot,
    kLinkSlot,
    kListViewSlot,
    // The type buttons: errors, warnings, info, trace, dump.
    kFirstTypeButtonSlot,
  };

  explicit EventListPage(EventListBase& list);

  // The page of an event list, when it has this page attached.
  static EventListPage* Of(Evaluator& evaluator);

  // Keeps the display name (the dialog's title and the name of its saved size), the
  // path and the parent; builds the dialog template into the list's template bytes.
  void CreateEditor(HTREEITEM parentItem, const CodePageText& displayName, const CodePageText& pathText, bool nested,
                    HWND parentWindow, Evaluator* parentEvaluator) override;
  // Saves the flags, runs the dialog modally over the settings window and, after OK,
  // marks the settings modified. Throws what the dialog's procedure throws, and
  // CryptoPP::OS_Error "DialogBoxIndirectParam call failed" when no dialog is made.
  void ShowEditor() override;
  // Modes 2 and 3 first set the defaults; then every row's check box shows its flag.
  void RefreshControls(int mode) override;
  // Lays the dialog out for a client area of this size; 0.
  int OnSize(int width, int height) override;
  // "Load defaults": asks, and on OK loads the default flags and enables OK.
  void ConfirmSetDefaults() override;
  // The type buttons that exist.
  void EnableControls(bool enable) override;
  // The empty rectangle.
  void GetControlRect(RECT& rect) override { rect = RECT{}; }
  void GetColumnText(WString& result, const WString&) override { result.clear(); }
  void DestroyEditor() override {}
  void HideEditor() override {}
  bool UsesOwnDialog() override { return true; }
  bool SaveLayout() override { return true; }
  // 195 x 110 dialog units titled by the display name, "MS Sans Serif" 9 point: OK,
  // Cancel and the list view, all three with id 101.
  DialogTemplate& GetDialogTemplate(DialogTemplate& out) override;
  // OK, Cancel (also Escape and the close box), the link and the type buttons; false.
  bool OnCommand(HWND dialog, WPARAM wParam, HWND control) override;
  // The check boxes, the refusal of changes while editing is disabled, the header's
  // sort clicks; 0 for anything else.
  int OnNotify(HWND dialog, int controlId, LPARAM notification) override;

  // The dialog's procedure; its creation parameter is the event list. Throws
  // CryptoPP::InvalidArgument without one, CryptoPP::OS_Error when a control is
  // missing or cannot be made.
  static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  // The rows' order for SortListViewColumn: the "Type" column by the types' ranks,
  // the others by their texts (CompareListViewRows).
  static int CALLBACK EventListCompare(LPARAM first, LPARAM second, LPARAM state);

  // A control of the open dialog; null when there is none.
  HWND Control(size_t slot) const;

 private:
  INT_PTR OnDialogMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  void OnInitDialog(HWND dialog);
  void CreateControls(HWND dialog, HFONT font);
  void SetInitialSize(HWND dialog);
  void SaveSize(HWND dialog);
  void SetControl(size_t slot, HWND window);
  // The button's state from the events of the type's table.
  void SetTypeButtonState(int type, HWND button);
  void SetTypeButtonStates();
  int GetWidestTypeButton() const;
  void OnCheckBoxChanged(const NMLISTVIEW& change);

  EventListBase& m_list;
  // The rank of each index in the "Type" column.
  std::array<int, EventListBase::kEventCount + 1> m_typeRanks{};
  // Our own refresh of the check boxes, which editing being disabled does not refuse.
  bool m_refreshing = false;
};
