/*
 * Gives every evaluator its editor-page plumbing. Each page slot forwards to the EditorPage that
 * Page() finds attached or has the factory make, and gives a neutral answer when there is none.
 * ResetEditor and DestroyEditor use AttachedPage instead, so resetting or tearing down never makes
 * a page. ResetEditorBase clears the navigation item, parent and nesting and re-enables rows, but
 * leaves the page, names and context alone. SetEditorContext is the only code here that sets the
 * settings window, model root and context name.
 */
#include "evaluators/evaluator.h"
#include "win/kernel.h"

// Each CodePageText is built with the ANSI code page GetACP reports at this moment, so a later
// change of code page does not affect existing state.
EvaluatorEditorState::EvaluatorEditorState() : m_displayName(GetACP()), m_contextName(GetACP()), m_pathText(GetACP()) {}

// Only the base part runs, calling the private function directly; m_page starts empty, so there is
// no page to reset yet.
Evaluator::Evaluator() { ResetEditorBase(); }

Evaluator::~Evaluator() = default;

bool Evaluator::CheckForSaving(WString&) { return true; }

// m_page, the context pointers and the names are not touched, so an attached page stays attached
// through a reset.
void Evaluator::ResetEditorBase() {
  m_editor.m_navItem = nullptr;
  m_editor.m_parent = nullptr;
  m_editor.m_nested = 0;
  m_editor.m_enabled = 1;
}

int Evaluator::ResetEditor() {
  ResetEditorBase();
  // AttachedPage rather than Page, so a reset never asks the factory for a page.
  if (EditorPage* page = AttachedPage()) page->ResetEditor();
  return 0;
}

void Evaluator::DestroyEditor() {
  ResetEditorBase();
  // The state's page fields are cleared before the page's own DestroyEditor runs.
  if (EditorPage* page = AttachedPage()) page->DestroyEditor();
}

void Evaluator::SetEditorContext(RootEvaluator* settingsWindow, RootEvaluator* modelRoot,
                                 const CodePageText& contextName) {
  m_editor.m_settingsWindow = settingsWindow;
  m_editor.m_modelRoot = modelRoot;
  m_editor.m_contextName = contextName;
}

void Evaluator::CreateEditor(HTREEITEM parentItem, const CodePageText& displayName, const CodePageText& pathText,
                             bool nested, HWND parentWindow, Evaluator* parentEvaluator) {
  // Page() may make the page here through the factory on first use; if it yields none, the call is
  // dropped.
  if (EditorPage* page = Page())
    page->CreateEditor(parentItem, displayName, pathText, nested, parentWindow, parentEvaluator);
}

void Evaluator::RefreshControls(int mode) {
  if (EditorPage* page = Page()) page->RefreshControls(mode);
}

void Evaluator::DescribeColumns(std::vector<WString>& paths, std::vector<WString>& headers, const WString& prefix,
                                const WString& caption) {
  if (EditorPage* page = Page()) page->DescribeColumns(paths, headers, prefix, caption);
}

void Evaluator::GetColumnText(WString& result, const WString& path) {
  if (EditorPage* page = Page()) page->GetColumnText(result, path);
}

int Evaluator::GetPageHeight() {
  EditorPage* page = Page();
  return page ? page->GetPageHeight() : 0;
}

void Evaluator::HideEditor() {
  if (EditorPage* page = Page()) page->HideEditor();
}

void Evaluator::ShowEditor() {
  if (EditorPage* page = Page()) page->ShowEditor();
}

int Evaluator::OnSize(int width, int height) {
  EditorPage* page = Page();
  return page ? page->OnSize(width, height) : 0;
}

void Evaluator::ExecuteCommand(int command) {
  if (EditorPage* page = Page()) page->ExecuteCommand(command);
}

void Evaluator::OnEnterKey() {
  if (EditorPage* page = Page()) page->OnEnterKey();
}

void Evaluator::ConfirmSetDefaults() {
  if (EditorPage* page = Page()) page->ConfirmSetDefaults();
}

void Evaluator::GetControlRect(RECT& rect) {
  if (EditorPage* page = Page()) page->GetControlRect(rect);
}

void Evaluator::EnableControls(bool enable) {
  if (EditorPage* page = Page()) page->EnableControls(enable);
}

bool Evaluator::IsMemberMap() { return false; }

bool Evaluator::HasSubPages() {
  EditorPage* page = Page();
  return page ? page->HasSubPages() : false;
}

bool Evaluator::UpdateButtons() {
  EditorPage* page = Page();
  return page ? page->UpdateButtons() : true;
}

bool Evaluator::HasHelp() {
  EditorPage* page = Page();
  return page ? page->HasHelp() : false;
}

void Evaluator::ToggleAllHelp() {
  if (EditorPage* page = Page()) page->ToggleAllHelp();
}

bool Evaluator::UsesOwnDialog() {
  EditorPage* page = Page();
  return page ? page->UsesOwnDialog() : false;
}

int Evaluator::MeasureLabelWidth() {
  EditorPage* page = Page();
  return page ? page->MeasureLabelWidth() : 0;
}

bool Evaluator::ValidateMembers() {
  EditorPage* page = Page();
  return page ? page->ValidateMembers() : true;
}

bool Evaluator::SaveLayout() {
  EditorPage* page = Page();
  return page ? page->SaveLayout() : false;
}

bool Evaluator::LoadSavedLayout(datavect<BYTE>& buffer) {
  EditorPage* page = Page();
  return page ? page->LoadSavedLayout(buffer) : false;
}

bool Evaluator::ReservedCheck(UINT_PTR, LONG_PTR) { return true; }

DialogTemplate& Evaluator::GetDialogTemplate(DialogTemplate& out) {
  EditorPage* page = Page();
  // Without a page, `out` comes back as the caller passed it.
  return page ? page->GetDialogTemplate(out) : out;
}

bool Evaluator::OnCommand(HWND pageWindow, WPARAM wParam, HWND control) {
  EditorPage* page = Page();
  // A false answer tells the caller the command was not handled.
  return page ? page->OnCommand(pageWindow, wParam, control) : false;
}

int Evaluator::OnNotify(HWND pageWindow, int controlId, LPARAM notification) {
  EditorPage* page = Page();
  return page ? page->OnNotify(pageWindow, controlId, notification) : 0;
}
