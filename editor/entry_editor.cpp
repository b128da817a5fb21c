#include "editor/entry_editor.h"

#include <string>

#include "evaluators/evaluation_err.h"
#include "evaluators/root_evaluator.h"

namespace {

using List = SortedListEvaluatorBase;

CodePageText Joined(const char* head, const CodePageText& tail) {
  CodePageText text(head, kTextAll, tail.CodePage());
  text.AppendChars(tail.Data(), tail.Length());
  return text;
}

CodePageText Suffixed(const CodePageText& head, const std::string& tail) {
  CodePageText text(head);
  text.AppendChars(tail.data(), tail.size());
  return text;
}

}  // namespace

CodePageText EntryEditor::AddName(const CodePageText& listName) { return Joined("New entry in ", listName); }

CodePageText EntryEditor::CopyName(const CodePageText& listName) { return Joined("New copied entry in ", listName); }

CodePageText EntryEditor::EditName(const CodePageText& listName, uint32_t id) {
  return Joined(("Entry " + std::to_string(id) + " in ").c_str(), listName);
}

CodePageText EntryEditor::NewPath(const CodePageText& listPath) { return Suffixed(listPath, ".New"); }

CodePageText EntryEditor::EntryPath(const CodePageText& listPath, uint32_t id) {
  return Suffixed(listPath, "." + std::to_string(id));
}

CodePageText EntryEditor::AddTitle(const CodePageText& listName) { return Joined("Adding new entry to ", listName); }

CodePageText EntryEditor::CopyTitle(const CodePageText& listName) {
  return Joined("Adding new copied entry to ", listName);
}

CodePageText EntryEditor::EditTitle(const CodePageText& listName) {
  return Joined("Edit existing entry of ", listName);
}

void EntryEditor::Open(const Opening& opening, const CodePageText& name, const CodePageText& path,
                       const CodePageText& title) {
  const EvaluatorEditorState& list = m_list.EditorState();
  Evaluator& shown = *opening.shown;
  RootEvaluator& entryRoot = m_list.EntryRoot();
  shown.DestroyEditor();
  shown.SetEditorContext(&entryRoot, list.m_modelRoot, list.m_displayName);
  shown.EditorState().m_displayName = name;
  shown.EditorState().m_pathText = path;
  entryRoot.Clear();
  if (opening.resetToDefaults) shown.SetDefaults(false);

  List::EntryEditState& edit = m_list.EntryEdit();
  edit.edited = opening.edited;
  edit.editIndex = opening.editIndex;
  m_list.BackupEntry(*opening.edited);
  edit.mode = opening.mode;
  try {
    m_host.OpenDialog(shown, title);
  } catch (...) {
    // No dialog: nothing is being edited.
    m_list.EndEntryEdit();
    throw;
  }
  m_host.EnableEditing(false);
  m_host.RaiseDialog(opening.mode == List::kAddEntry);
}

bool EntryEditor::Add() {
  Evaluator* pending = m_list.GetNewEvaluator();
  if (pending == nullptr) return false;
  const EvaluatorEditorState& list = m_list.EditorState();
  if (pending->UsesOwnDialog()) {
    m_host.OpenOwnEditor(*pending);
    return true;
  }
  Opening opening;
  opening.shown = opening.edited = pending;
  opening.mode = List::kAddEntry;
  // A handed-back entry is opened as it is.
  opening.resetToDefaults = !m_list.PendingHandedBack();
  Open(opening, AddName(list.m_displayName), NewPath(list.m_pathText), AddTitle(list.m_displayName));
  return true;
}

bool EntryEditor::Copy(Evaluator& source) {
  if (m_list.IndexOfElement(&source) < 0) return false;
  // A copy would overwrite a handed-back entry: that one is opened instead.
  if (m_list.PendingHandedBack()) return Add();
  if (!m_list.AssignNewFrom(source)) return false;
  const EvaluatorEditorState& list = m_list.EditorState();
  Opening opening;
  opening.shown = m_list.PendingElement();
  opening.edited = &source;
  opening.mode = List::kAddEntry;
  Open(opening, CopyName(list.m_displayName), NewPath(list.m_pathText), CopyTitle(list.m_displayName));
  return true;
}

bool EntryEditor::Edit(Evaluator& entry) {
  const int32_t index = m_list.IndexOfElement(&entry);
  if (index < 0) return false;
  const EvaluatorEditorState& list = m_list.EditorState();
  const uint32_t id = m_list.EntryIdAt(static_cast<uint32_t>(index));
  Opening opening;
  opening.shown = opening.edited = &entry;
  opening.mode = List::kEditEntry;
  opening.editIndex = index;
  Open(opening, EditName(list.m_displayName, id), EntryPath(list.m_pathText, id), EditTitle(list.m_displayName));
  return true;
}

bool EntryEditor::Remove(Evaluator& entry, int32_t row) {
  const int32_t index = m_list.IndexOfElement(&entry);
  if (index < 0) return false;
  // The row first: a row left behind would keep the deleted element as its data.
  if (!m_host.DeleteRow(row)) return false;
  m_list.EraseEntryAt(static_cast<uint32_t>(index));
  m_host.MarkModified();
  m_host.FocusRows();
  // The removed row was the selected one: Edit and Remove have nothing to act on.
  m_host.UpdateButtons();
  return true;
}

bool EntryEditor::Ok() {
  const List::EntryEditState& edit = m_list.EntryEdit();
  if (edit.mode == List::kAddEntry) {
    if (Evaluator* pending = m_list.PendingElement()) return OkNewEntry(*pending);
  } else if (edit.mode == List::kEditEntry && edit.edited != nullptr && edit.editIndex >= 0) {
    // The edit index still names the edited entry: nothing else changes the list while
    // its dialog is open.
    const auto index = static_cast<uint32_t>(edit.editIndex);
    if (index < m_list.EntryCount() && &m_list.EntryAt(index) == edit.edited) return OkEditedEntry(*edit.edited, index);
  }
  return CloseSteps();
}

bool EntryEditor::Savable(Evaluator& element) {
  WString error;
  if (List::EntryMembersPass(element, error) && m_list.CheckEntryForSaving(element, error)) return true;
  m_host.ShowBalloon(u"Entry not valid.", error.empty() ? WString(u"The entry cannot be saved.") : error);
  return false;
}

bool EntryEditor::OkNewEntry(Evaluator& pending) {
  if (!pending.ValidateMembers() || !Savable(pending)) return false;
  switch (m_list.NewCommit()) {
    case 0:
      m_host.AppendRow(pending);
      m_host.CloseDialog();
      pending.DestroyEditor();
      m_host.EnableControls(true);
      return CloseSteps();
    case 1:
      m_host.ShowBalloon(u"Entry not sortable.",
                         u"The new entry would be equal in order to another already in the list. \n\n"
                         u"Please check fields with bolded-type names");
      return false;
    case 2:
      m_host.ShowBalloon(u"Error",
                         u"The new entry would have a non-unique id. \n\nPlease check fields with underlined names.");
      return false;
    case 3:
      m_host.ShowBalloon(u"Entry not unique.",
                         u"The new entry is not unique. \n\nPlease check fields with underlined names.");
      return false;
    default:
      throw EvaluationErr(u"An unexpected error occured while inserting the new entry");
  }
}

bool EntryEditor::OkEditedEntry(Evaluator& edited, uint32_t index) {
  if (!edited.ValidateMembers() || !Savable(edited)) return false;
  if (!m_list.IsUniqueContentAt(index)) {
    m_host.ShowBalloon(u"Entry not unique",
                       u"The entry would not been unique. \n\nPlease check fields with underlined names.");
    return false;
  }
  if (!m_list.IsUniqueInSortOrderAt(index)) {
    m_host.ShowBalloon(u"Entry not sortable.",
                       u"The entry would be equal in sort order to another entry in the list. \n\n"
                       u"Please check fields with bolded-type names.");
    return false;
  }
  const int32_t row = m_host.SelectedRow();
  if (m_list.RepositionEntry(index) < 0) {
    // The list handed the entry back: it is the pending entry now, so nothing is lost.
    m_host.DeleteRow(row);
    edited.DestroyEditor();
    CloseSteps();
    throw EvaluationErr(u"Removed entry should be re-inserted.");
  }
  m_list.CommitEntryEdit(edited);
  m_host.RewriteRow(row, edited);
  edited.DestroyEditor();
  return CloseSteps();
}

bool EntryEditor::CloseSteps() {
  m_host.CloseDialog();
  m_list.EndEntryEdit();
  m_host.EnableEditing(true);
  m_host.MarkModified();
  m_host.UpdateButtons();
  return true;
}

bool EntryEditor::Cancel() {
  m_host.EnableEditing(true);
  m_host.CloseDialog();
  Evaluator* edited = m_list.EntryEdit().edited;
  if (edited != nullptr) {
    edited->DestroyEditor();
    m_list.RestoreFromBackup(*edited);
  }
  // A handed-back entry waits, unless its own dialog was cancelled.
  Evaluator* pending = m_list.PendingElement();
  if (pending != nullptr && m_list.PendingHandedBack()) {
    if (edited == pending) m_list.NewClear();
  } else if (pending != nullptr) {
    pending->SetDefaults(false);
  }
  m_list.EndEntryEdit();
  m_host.UpdateButtons();
  return true;
}
