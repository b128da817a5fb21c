// EditorPage: the editor's side of one evaluator's page. An evaluator's editor slots
// forward to its page when one is attached; without one they keep their neutral
// answers. Pages come from the EditorPageFactory that a program installs at start, so
// the model never depends on the window code that draws it.
#pragma once

#include <memory>
#include <vector>

#include "VoRarEzu/containers/datavect.h"
#include "VoRarEzu/text/text.h"
#include "win/types.h"
#include "win/ui_types.h"

class DialogTemplate;
class Evaluator;

// One operation per forwarded editor slot, with the slot's arguments and result (see
// Evaluator). ResetEditor and DestroyEditor run after the evaluator has reset its own
// part of the editor state. A page is destroyed with its evaluator, after the derived
// parts of the evaluator are gone: its destructor must not call the evaluator.
class EditorPage {
 public:
  virtual ~EditorPage() = default;

  virtual void ResetEditor() = 0;
  virtual void DestroyEditor() = 0;
  virtual void CreateEditor(HTREEITEM parentItem, const CodePageText& displayName, const CodePageText& pathText,
                            bool nested, HWND parentWindow, Evaluator* parentEvaluator) = 0;
  virtual void RefreshControls(int mode) = 0;
  virtual void DescribeColumns(std::vector<WString>& paths, std::vector<WString>& headers, const WString& prefix,
                               const WString& caption) = 0;
  virtual void GetColumnText(WString& result, const WString& path) = 0;
  virtual int GetPageHeight() = 0;
  virtual void HideEditor() = 0;
  virtual void ShowEditor() = 0;
  virtual int OnSize(int width, int height) = 0;
  virtual void ExecuteCommand(int command) = 0;
  virtual void OnEnterKey() = 0;
  virtual void ConfirmSetDefaults() = 0;
  virtual void GetControlRect(RECT& rect) = 0;
  virtual void EnableControls(bool enable) = 0;
  virtual bool HasSubPages() = 0;
  virtual bool UpdateButtons() = 0;
  virtual bool HasHelp() = 0;
  virtual void ToggleAllHelp() = 0;
  virtual bool UsesOwnDialog() = 0;
  virtual int MeasureLabelWidth() = 0;
  virtual bool ValidateMembers() = 0;
  virtual bool SaveLayout() = 0;
  virtual bool LoadSavedLayout(datavect<BYTE>& buffer) = 0;
  virtual DialogTemplate& GetDialogTemplate(DialogTemplate& out) = 0;
  virtual bool OnCommand(HWND page, WPARAM wParam, HWND control) = 0;
  virtual int OnNotify(HWND page, int controlId, LPARAM notification) = 0;
};

// Makes the pages of evaluators; the editor implements it.
class EditorPageFactory {
 public:
  virtual ~EditorPageFactory() = default;
  // The page of `evaluator`, or null when it gets none. Must not call the evaluator's
  // editor slots (they would ask for the page being made).
  virtual std::unique_ptr<EditorPage> CreatePage(Evaluator& evaluator) = 0;
};

// Installs the factory for the whole process (not owned; null removes it) and returns
// the one installed before. Evaluators ask it when an editor slot first needs a page.
EditorPageFactory* InstallEditorPageFactory(EditorPageFactory* factory);
EditorPageFactory* InstalledEditorPageFactory();

// Owns at most one page. A page belongs to one owner: a copy starts without a page, and
// assignment keeps the target's own.
class EditorPageHolder {
 public:
  EditorPageHolder() = default;
  EditorPageHolder(const EditorPageHolder&) {}
  EditorPageHolder& operator=(const EditorPageHolder&) { return *this; }

  EditorPage* Get() const { return m_page.get(); }
  // Replaces the page; the earlier one is destroyed.
  void Attach(std::unique_ptr<EditorPage> page) { m_page = std::move(page); }
  // The attached page, else one made for `owner` by the installed factory (then kept);
  // null when there is neither.
  EditorPage* GetOrCreate(Evaluator& owner);

 private:
  std::unique_ptr<EditorPage> m_page;
};
