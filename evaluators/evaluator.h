// Evaluator: the interface of every node of the settings tree. One object is a data
// node (the seven model operations) and its own editor page (the thirty operations
// after them, in slot order). Model operations throw EvaluationErr on any error.
#pragma once

#include <vector>

#include "VoRarEzu/containers/datavect.h"
#include "VoRarEzu/text/text.h"
#include "win/win.h"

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
  HWND m_pageWindow = nullptr;
  HFONT m_pageFont = nullptr;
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
  // Copies the editor state with the rest: a copy carries its source's page context.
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

  // --- Editor page operations (slots 7 to 36); the bases here are neutral ---
  // Forgets the page; returns 0. Never fails.
  virtual int ResetEditor();
  // Runs the base ResetEditor (not through the slot).
  virtual void DestroyEditor();
  // Stores the settings window and the model root and copies the context name.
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
  // Answers true; nothing calls it.
  virtual bool ReservedCheck(UINT_PTR first, LONG_PTR second);
  virtual DialogTemplate& GetDialogTemplate(DialogTemplate& out);
  // True when the command was handled.
  virtual bool OnCommand(HWND page, WPARAM wParam, HWND control);
  virtual int OnNotify(HWND page, int controlId, LPARAM notification);

  const EvaluatorEditorState& EditorState() const { return m_editor; }

 protected:
  EvaluatorEditorState m_editor;

 private:
  // The base ResetEditor, whatever the slot holds.
  void ResetEditorBase();
};
