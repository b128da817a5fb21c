// EntryEditor: Add, Copy, Edit and Remove on a settings list, and the OK and Cancel of
// the entry dialog that Add, Copy and Edit open, over the list's entry-dialog slots.
// The windows are the host's: the list page in the settings editor, a fake in tests.
// The list keeps the state between calls (mode, edited entry, edit index, backup), so
// an editor object may be made for each call.
#pragma once

#include <cstdint>

#include "VoRarEzu/text/text.h"
#include "evaluators/sorted_list_base.h"

// What the entry operations need of the windows.
class EntryDialogHost {
 public:
  virtual ~EntryDialogHost() = default;

  // The entry dialog, hosted by the list's entry root, on `element` (its names and
  // context already set), titled `title`. May throw what the dialog's creation throws.
  virtual void OpenDialog(Evaluator& element, const CodePageText& title) = 0;
  // The open dialog brought to the top; `okEnabled`: its OK is enabled at once.
  virtual void RaiseDialog(bool okEnabled) = 0;
  // The element's own editor, instead of the dialog.
  virtual void OpenOwnEditor(Evaluator& element) = 0;
  // Destroys the dialog window; nothing when there is none (any more).
  virtual void CloseDialog() = 0;
  // An error next to the dialog's OK button.
  virtual void ShowBalloon(const WString& title, const WString& text) = 0;

  // The rows of the page. SelectedRow is the row the last Copy or Edit started from.
  virtual void AppendRow(Evaluator& element) = 0;
  virtual void RewriteRow(int32_t row, Evaluator& element) = 0;
  virtual bool DeleteRow(int32_t row) = 0;
  virtual int32_t SelectedRow() = 0;
  virtual void FocusRows() = 0;
  // The page's buttons.
  virtual void EnableControls(bool enable) = 0;
  virtual void UpdateButtons() = 0;

  // The settings window that shows the list.
  virtual void EnableEditing(bool enable) = 0;
  virtual void MarkModified() = 0;
};

class EntryEditor {
 public:
  EntryEditor(SortedListEvaluatorBase& list, EntryDialogHost& host) : m_list(list), m_host(host) {}

  // Each true when it acted: Add on the pending element (reset to its defaults), Copy
  // of `source` into the pending element, Edit of `entry` in place, Remove of `entry`
  // and its page row `row`. False when the element is not the list's or none can be
  // made, and for Remove when the row cannot be deleted (the entry then stays). While a
  // handed-back entry is pending, Add and Copy open it as it is.
  bool Add();
  bool Copy(Evaluator& source);
  bool Edit(Evaluator& entry);
  bool Remove(Evaluator& entry, int32_t row);

  // The dialog's OK: true when the element was taken and the dialog closed, false when
  // it stays open (refused, with a balloon or the element page's own error): its page's
  // values, then the checks saving runs on it, then its place in the list. Throws
  // EvaluationErr on an insertion the list cannot explain, and after closing the
  // dialog when an edited entry could not stay in the list: it is then the pending
  // entry and its row is gone.
  bool Ok();
  // The dialog's Cancel: the edited entry as it was, the pending entry at its defaults;
  // a handed-back pending entry stays, unless this was its own dialog (then it goes).
  bool Cancel();

  // The texts of the dialogs for a list shown as `listName` at `listPath`.
  static CodePageText AddName(const CodePageText& listName);
  static CodePageText CopyName(const CodePageText& listName);
  static CodePageText EditName(const CodePageText& listName, uint32_t id);
  static CodePageText NewPath(const CodePageText& listPath);
  static CodePageText EntryPath(const CodePageText& listPath, uint32_t id);
  static CodePageText AddTitle(const CodePageText& listName);
  static CodePageText CopyTitle(const CodePageText& listName);
  static CodePageText EditTitle(const CodePageText& listName);

 private:
  // The opening of every dialog: `shown` is the element on the page, `edited` the one
  // that is backed up.
  struct Opening {
    Evaluator* shown = nullptr;
    Evaluator* edited = nullptr;
    int32_t mode = SortedListEvaluatorBase::kNoEntryEdit;
    int32_t editIndex = 0;
    bool resetToDefaults = false;
  };
  void Open(const Opening& opening, const CodePageText& name, const CodePageText& path, const CodePageText& title);
  // The rules between its members and the list's checks of saving on the element;
  // refused with a balloon.
  bool Savable(Evaluator& element);
  bool OkNewEntry(Evaluator& pending);
  bool OkEditedEntry(Evaluator& edited, uint32_t index);
  // Dialog closed, edit ended, editing enabled again, settings modified; true.
  bool CloseSteps();

  SortedListEvaluatorBase& m_list;
  EntryDialogHost& m_host;
};
