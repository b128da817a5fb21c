#include "editor/member_map_page.h"

int MemberMapPage::OnSize(int, int) { return 0; }
void MemberMapPage::OnVerticalScroll(WPARAM) {}
void MemberMapPage::OnMouseWheel(WPARAM) {}
void MemberMapPage::PaintGroupFrame(HDC) {}
int MemberMapPage::StretchedControlWidth(const RECT&, HWND) { return s_minimumControlWidth; }
