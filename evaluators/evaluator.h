// Evaluator: the interface of every node of the settings tree. One object is a data
// node (the seven model operations) and its own editor page (the thirty operations
// after them, in slot order). The page itself is the editor's: the slots forward to the
// EditorPage attached to the evaluator. Model operations throw EvaluationErr on any error.
#pragma once

#include <vector>

#include "VoRarEzu/containers/datavect.h"
#include "VoRarEzu/text/text.h"
#include "evaluators/editor_page.h"
#include "win/types.h"
#include "win/ui_types.h"

class RootEvaluator;
class ExpressionResult;
class DialogTemplate;
class Evaluator;

// What an evaluator keeps for its editor page. Texts are in the ANSI code page of
// the process at construction.
struct EvaluatorEditorState {
  EvaluatorEditorState();

  // Shown above a top page (for a member of a member map, its help text).
  WString m_description;
  // The page title; set by CreateEditor.
  CodePageText m_displayName;
  // The name the parent shows this evaluator under; names the saved layout value.
  CodePageText m_contextName;
  // The dotted member path shown in the path label; set by CreateEditor.
  CodePageText m_pathText;
  // The page is embedded in its parent's page.
  BYTE m_nested = 0;
  // The settings window that hosts the page (not owned).
  RootEvaluator* m_settingsWindow = nullptr;
  // The root of the settings model whose language serves the page (not owned).
  RootEvaluator* m_modelRoot = nullptr;
  // The page with its windows and fonts; made by the installed factory when a slot
  // first needs it, kept for the evaluator's life, never shared by a copy.
  EditorPageHolder m_page;
  HTREEITEM m_navItem = nullptr;
  // The evaluator whose page contains or lists this page.
  Evaluator* m_parent = nullptr;
  // An embedded page's rows are enabled.
  BYTE m_enabled = 1;
};

class Evaluator {
 public:
  // Empty editor state, then the base ResetEditor.
  Evaluator();
  // Copies the editor state with the rest: a copy carries its source's page context,
  // but not its page; assignment keeps the target's page.
  Evaluator(const Evaluator& other) = default;
  Evaluator& operator=(const Evaluator& other) = default;
  virtual ~Evaluator();

  // --- Model operations ---
  // The short name of the node's type for help texts; returns `out`.
  virtual WString& GetTypeName(WString& out) = 0;
  // A one-line summary; false when the node has none.
  virtual bool GetSummary(WString& out) = 0;
  // Every value to its default; nested evaluators too when `recursive`.
  virtual void SetDefaults(bool recursive) = 0;
  virtual bool IsDefault() = 0;
  // Runs one instruction on this node.
  virtual void Process(const WString& instruction, RootEvaluator& root) = 0;
  // Answers one query into `result`; `path` is this node's member path as the caller
  // knows it, `indent` the prefix of each line of a multi-line answer.
  virtual void Query(const WString& query, RootEvaluator& root, const WString& path, const WString& indent,
                     ExpressionResult& result) = 0;
  // The checks saving runs on the tree under this node: true when it passes, else false
  // with the text of the first failed check in `error`. True for a node without any.
  virtual bool CheckForSaving(WString& error);

  // --- Editor page operations (slots 7 to 36) ---
  // Each forwards to the page (made through the installed factory when there is none
  // yet), except where said; without a page the answer is neutral: nothing done, false,
  // 0, the output untouched; UpdateButtons and ValidateMembers answer true.
  // Forgets the page: the state's page fields emptied, then the page's ResetEditor
  // when one is attached (none is made); returns 0. Never fails.
  virtual int ResetEditor();
  // Runs the base ResetEditor (not through the slot), then the page's DestroyEditor
  // when one is attached.
  virtual void DestroyEditor();
  // Stores the settings window and the model root and copies the context name; not
  // forwarded.
  virtual void SetEditorContext(RootEvaluator* settingsWindow, RootEvaluator* modelRoot,
                                const CodePageText& contextName);
  virtual void CreateEditor(HTREEITEM parentItem, const CodePageText& displayName, const CodePageText& pathText,
                            bool nested, HWND parentWindow, Evaluator* parentEvaluator);
  virtual void RefreshControls(int mode);
  virtual void DescribeColumns(std::vector<WString>& paths, std::vector<WString>& headers, const WString& prefix,
                               const WString& caption);
  virtual void GetColumnText(WString& result, const WString& path);
  virtual int GetPageHeight();
  virtual void HideEditor();
  virtual void ShowEditor();
  virtual int OnSize(int width, int height);
  // 2 add, 3 remove, 4 edit.
  virtual void ExecuteCommand(int command);
  virtual void OnEnterKey();
  virtual void ConfirmSetDefaults();
  virtual void GetControlRect(RECT& rect);
  virtual void EnableControls(bool enable);
  // The evaluator's kind; not forwarded.
  virtual bool IsMemberMap();
  virtual bool HasSubPages();
  virtual bool UpdateButtons();
  virtual bool HasHelp();
  virtual void ToggleAllHelp();
  virtual bool UsesOwnDialog();
  virtual int MeasureLabelWidth();
  virtual bool ValidateMembers();
  // True when the layout was written.
  virtual bool SaveLayout();
  virtual bool LoadSavedLayout(datavect<BYTE>& buffer);
  // Answers true; nothing calls it; not forwarded.
  virtual bool ReservedCheck(UINT_PTR first, LONG_PTR second);
  virtual DialogTemplate& GetDialogTemplate(DialogTemplate& out);
  // True when the command was handled.
  virtual bool OnCommand(HWND page, WPARAM wParam, HWND control);
  virtual int OnNotify(HWND page, int controlId, LPARAM notification);

  const EvaluatorEditorState& EditorState() const { return m_editor; }
  // The editor's pages write the state they own (names, nesting, parent, description).
  EvaluatorEditorState& EditorState() { return m_editor; }
  // The item of this evaluator in the settings window's navigation tree.
  void SetNavigationItem(HTREEITEM item) { m_editor.m_navItem = item; }
  // The attached page, or null; never makes one.
  EditorPage* AttachedPage() const { return m_editor.m_page.Get(); }

 protected:
  EvaluatorEditorState m_editor;

 private:
  // The base ResetEditor's own part, whatever the slot holds.
  void ResetEditorBase();
  // The page the forwarding slots use: attached, else made by the factory, else null.
  EditorPage* Page() { return m_editor.m_page.GetOrCreate(*this); }
};
