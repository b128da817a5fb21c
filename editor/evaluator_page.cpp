#include "editor/evaluator_page.h"

#include "editor/editor_registry.h"
#include "editor/member_map_page.h"
#include "editor/os_error.h"
#include "evaluators/root_evaluator.h"
#include "winwrap/registry.h"

namespace {

// Deeper than any settings tree.
constexpr int kMaxTreeDepth = 64;

void RunSubtreeHooks(MemberMapEvaluator& section, int depth) {
  if (depth > kMaxTreeDepth) return;
  for (MemberInfo* member : OrderedMembers(section.GetMemberMap())) {
    if (member->m_kind != kMemberConstructed || member->m_nested == nullptr) continue;
    if (auto* nested = dynamic_cast<MemberMapEvaluator*>(member->m_nested)) RunSubtreeHooks(*nested, depth + 1);
  }
  section.OnMembersChanged();
}

// The evaluator whose page contains or lists `node`'s page; for the entry of an entry
// dialog, the list that owns the dialog; null at the top.
Evaluator* ParentOf(Evaluator& node) {
  Evaluator* parent = node.EditorState().m_parent;
  if (parent != nullptr && parent != &node) return parent;
  RootEvaluator* window = node.EditorState().m_settingsWindow;
  if (window == nullptr || window->Window().m_kind != 1 || window->Window().m_entry != &node) return nullptr;
  return window->Window().m_owner;
}

}  // namespace

void RunChangeHooks(Evaluator& changed, bool subtree) {
  Evaluator* node = &changed;
  if (subtree) {
    if (auto* section = dynamic_cast<MemberMapEvaluator*>(node)) RunSubtreeHooks(*section, 0);
    node = ParentOf(*node);
  }
  // Bounded: a cycle of parents ends here too.
  for (int depth = 0; node != nullptr && depth <= kMaxTreeDepth; ++depth) {
    if (auto* section = dynamic_cast<MemberMapEvaluator*>(node)) section->OnMembersChanged();
    node = ParentOf(*node);
  }
}

void EvaluatorPage::ResetEditor() {
  m_pageWindow = nullptr;
  m_pageFont = nullptr;
}

void EvaluatorPage::DestroyEditor() { EvaluatorPage::ResetEditor(); }

void EvaluatorPage::HideEditor() { ShowWindow(m_pageWindow, SW_HIDE); }

void EvaluatorPage::ShowEditor() {
  RootEvaluator* root = SettingsWindow();
  const EvaluatorEditorState& state = m_evaluator.EditorState();
  if (root != nullptr) InvalidateRect(root->Window().m_description, nullptr, FALSE);
  ShowWindow(m_pageWindow, SW_SHOW);
  if (root != nullptr) {
    root->SetPageTitle(state.m_displayName);
    root->SetPagePath(state.m_pathText);
  }
  m_evaluator.UpdateButtons();
  if (root != nullptr) root->PositionLoadDefaultsLink();
}

bool EvaluatorPage::LoadSavedLayout(datavect<BYTE>& buffer) {
  RootEvaluator* root = SettingsWindow();
  if (root == nullptr || !root->Window().m_rememberLayout) return false;
  buffer.Clear();
  datavect<BYTE> value;
  RUDuv::RegValueReader reader(kEvaluatorsKeyPath, m_evaluator.EditorState().m_contextName.Str().c_str(), value,
                               REG_BINARY);
  if (!reader.Succeeded()) return false;
  buffer = value;
  return true;
}

bool EvaluatorPage::StoreSavedLayout(const datavect<BYTE>& bytes) {
  RootEvaluator* root = SettingsWindow();
  if (root == nullptr || !root->Window().m_rememberLayout || bytes.Size() == 0) return false;
  RUDuv::RegValueWriter writer(kEvaluatorsKeyPath, m_evaluator.EditorState().m_contextName.Str().c_str(), bytes,
                               REG_BINARY);
  return writer.Succeeded();
}

HWND EvaluatorPage::CreatePageDialog(const datavect<BYTE>& dialogTemplate, HWND parent, DLGPROC procedure,
                                     LPARAM parameter) {
  RootEvaluator* root = SettingsWindow();
  m_pageWindow = CreateDialogIndirectParamA(root != nullptr ? root->Window().m_instance : nullptr,
                                            reinterpret_cast<LPCDLGTEMPLATEA>(dialogTemplate.Data()), parent, procedure,
                                            parameter);
  if (m_pageWindow == nullptr) ThrowLastOsError("CreateDialogIndirectParam call failed", "CreateDialogIndirectParam");
  return m_pageWindow;
}

INT_PTR EvaluatorPage::RunPageDialog(const datavect<BYTE>& dialogTemplate, HWND owner, DLGPROC procedure,
                                     LPARAM parameter) {
  RootEvaluator* root = SettingsWindow();
  if (owner == nullptr && root != nullptr) owner = root->Window().m_window;
  const INT_PTR result =
      DialogBoxIndirectParamA(root != nullptr ? root->Window().m_instance : nullptr,
                              reinterpret_cast<LPCDLGTEMPLATEA>(dialogTemplate.Data()), owner, procedure, parameter);
  if (result == -1) ThrowLastOsError("DialogBoxIndirectParam call failed", "DialogBoxIndirectParam");
  return result;
}

void EvaluatorPage::LayoutPage() {
  if (m_evaluator.UsesOwnDialog()) return;
  const EvaluatorEditorState& state = m_evaluator.EditorState();
  if (state.m_nested) {
    RECT parent{};
    GetClientRect(GetParent(m_pageWindow), &parent);
    SetWindowPos(m_pageWindow, nullptr, 0, 0, parent.right - 10, 80, SWP_NOZORDER | SWP_NOMOVE);
    return;
  }
  RootEvaluator* root = SettingsWindow();
  if (root == nullptr) return;
  SettingsWindowState& window = root->Window();
  HWND tabPage = window.m_tabPages[0];
  RECT frame{};
  GetWindowRect(tabPage, &frame);
  const int height = frame.bottom - frame.top;
  RECT client{};
  if (!GetClientRect(tabPage, &client)) return;
  // The splitter right of the navigation tree, in the tab page's client coordinates.
  RECT splitter{};
  if (GetWindowRect(window.m_splitter, &splitter))
    MapWindowPoints(nullptr, tabPage, reinterpret_cast<POINT*>(&splitter), 2);
  else
    splitter = RECT{};
  const int width = client.right - splitter.right - 4;
  int description = root->ShowHeaderText(state.m_description, width - 10);
  if (description != 0) description += 10;
  SetWindowPos(m_pageWindow, nullptr, splitter.right, description + 38, width, height - description - 40,
               SWP_NOZORDER | SWP_DEFERERASE);
}
