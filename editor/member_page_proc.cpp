#include "editor/member_map_page.h"

INT_PTR CALLBACK MemberMapPage::PageDialogProc(HWND, UINT, WPARAM, LPARAM) { return 0; }
void MemberMapPage::ShowEditor() { EvaluatorPage::ShowEditor(); }
bool MemberMapPage::OnCommand(HWND, WPARAM, HWND) { return true; }
void MemberMapPage::ScrollIntoView(HWND) {}
int MemberMapPage::GetPageHeight() { return m_contentHeight + 10; }
void MemberMapPage::GetControlRect(RECT&) {}
int MemberMapPage::MeasureLabelWidth() { return 0; }
void MemberMapPage::UpdateScrollRange() {}
