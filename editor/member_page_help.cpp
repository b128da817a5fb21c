#include "editor/member_map_page.h"

void CollectChildRects(HWND, ChildRects&) {}

void MemberMapPage::ToggleAllHelp() {}
int MemberMapPage::OnNotify(HWND, int, LPARAM) { return 0; }
const MemberMapPage::HelpRow* MemberMapPage::FindHelpRow(const MemberInfo*) { return nullptr; }
void MemberMapPage::ToggleHelpRow(HelpRow&) {}
void MemberMapPage::ShowHelpPanes() {}
ChildRects& MemberMapPage::ApplyHelpState(ChildRects& children, ChildRects&, bool) { return children; }
bool MemberMapPage::AllHelpRowsIn(bool) { return true; }
void MemberMapPage::ShiftChildrenBelow(ChildRects&, int, int) {}
void MemberMapPage::ShiftChildrenBelowRow(ChildRects&, const HelpRow&, int) {}
void MemberMapPage::MoveChildren(const ChildRects&) {}
void MemberMapPage::OnHelpToggleState(HWND) {}
