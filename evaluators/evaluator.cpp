#include "evaluators/evaluator.h"

EvaluatorEditorState::EvaluatorEditorState()
    : m_displayName(GetACP()), m_contextName(GetACP()), m_pathText(GetACP()) {}

Evaluator::Evaluator() { ResetEditorBase(); }

Evaluator::~Evaluator() = default;

void Evaluator::ResetEditorBase() {
  m_editor.m_pageWindow = nullptr;
  m_editor.m_pageFont = nullptr;
  m_editor.m_navItem = nullptr;
  m_editor.m_parent = nullptr;
  m_editor.m_nested = 0;
  m_editor.m_enabled = 1;
}

int Evaluator::ResetEditor() {
  ResetEditorBase();
  return 0;
}

void Evaluator::DestroyEditor() { ResetEditorBase(); }

void Evaluator::SetEditorContext(RootEvaluator* settingsWindow, RootEvaluator* modelRoot,
                                 const CodePageText& contextName) {
  m_editor.m_settingsWindow = settingsWindow;
  m_editor.m_modelRoot = modelRoot;
  m_editor.m_contextName = contextName;
}

// Neutral bodies until the settings editor gives the page operations their own.
void Evaluator::CreateEditor(HTREEITEM, const CodePageText&, const CodePageText&, bool, HWND, Evaluator*) {}
void Evaluator::RefreshControls(int) {}
void Evaluator::DescribeColumns(std::vector<WString>&, std::vector<WString>&, const WString&, const WString&) {}
void Evaluator::GetColumnText(WString&, const WString&) {}
int Evaluator::GetPageHeight() { return 0; }
void Evaluator::HideEditor() {}
void Evaluator::ShowEditor() {}
int Evaluator::OnSize(int, int) { return 0; }
void Evaluator::ExecuteCommand(int) {}
void Evaluator::OnEnterKey() {}
void Evaluator::ConfirmSetDefaults() {}
void Evaluator::GetControlRect(RECT&) {}
void Evaluator::EnableControls(bool) {}
bool Evaluator::IsMemberMap() { return false; }
bool Evaluator::HasSubPages() { return false; }
bool Evaluator::UpdateButtons() { return true; }
bool Evaluator::HasHelp() { return false; }
void Evaluator::ToggleAllHelp() {}
bool Evaluator::UsesOwnDialog() { return false; }
int Evaluator::MeasureLabelWidth() { return 0; }
bool Evaluator::ValidateMembers() { return true; }
bool Evaluator::SaveLayout() { return false; }
bool Evaluator::LoadSavedLayout(datavect<BYTE>&) { return false; }
bool Evaluator::ReservedCheck(UINT_PTR, LONG_PTR) { return true; }
DialogTemplate& Evaluator::GetDialogTemplate(DialogTemplate& out) { return out; }
bool Evaluator::OnCommand(HWND, WPARAM, HWND) { return false; }
int Evaluator::OnNotify(HWND, int, LPARAM) { return 0; }
