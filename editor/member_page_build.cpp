#include "editor/combo_choice.h"
#include "editor/member_map_page.h"

int MemberMapPage::s_minimumControlWidth = 0;

HWND GetMemberWindow(const MemberInfo& member, MemberWindow which) {
  return reinterpret_cast<HWND>(member.m_editorWindows[which]);
}

void SetMemberWindow(MemberInfo& member, MemberWindow which, HWND window) {
  member.m_editorWindows[which] = reinterpret_cast<UINT_PTR>(window);
}

MemberMapPage::MemberMapPage(MemberMapEvaluator& section) : EvaluatorPage(section), m_section(section) {}

MemberMapPage::~MemberMapPage() = default;

MemberMapPage* MemberMapPage::Of(Evaluator& evaluator) {
  return dynamic_cast<MemberMapPage*>(evaluator.AttachedPage());
}

void MemberMapPage::ResetEditor() { EvaluatorPage::ResetEditor(); }

void MemberMapPage::DestroyEditor() { EvaluatorPage::DestroyEditor(); }

DialogTemplate& MemberMapPage::GetDialogTemplate(DialogTemplate& out) { return out; }

void MemberMapPage::CreateEditor(HTREEITEM, const CodePageText&, const CodePageText&, bool, HWND, Evaluator*) {}

void MemberMapPage::InsertControl(int, MemberInfo&, HWND) {}

void MemberMapPage::InsertControl(int) {}
