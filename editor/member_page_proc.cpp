#include "editor/member_map_page.h"

INT_PTR CALLBACK MemberMapPage::PageDialogProc(HWND, UINT, WPARAM, LPARAM) { return 0; }
int MemberMapPage::GetPageHeight() { return m_contentHeight + 10; }
int MemberMapPage::MeasureLabelWidth() { return 0; }
