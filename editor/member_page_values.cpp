#include "editor/member_map_page.h"

void MemberMapPage::RefreshControls(int) {}
void MemberMapPage::EnableControls(bool) {}
bool MemberMapPage::HasSubPages() { return false; }
bool MemberMapPage::HasHelp() { return false; }
bool MemberMapPage::UpdateButtons() { return true; }
bool MemberMapPage::SaveLayout() { return false; }
void MemberMapPage::ConfirmSetDefaults() {}
