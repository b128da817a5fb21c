#include "editor/member_map_page.h"

void MemberMapPage::ShowEditor() { EvaluatorPage::ShowEditor(); }
bool MemberMapPage::OnCommand(HWND, WPARAM, HWND) { return true; }
void MemberMapPage::ScrollIntoView(HWND) {}
void MemberMapPage::GetControlRect(RECT&) {}
void MemberMapPage::UpdateScrollRange() {}
