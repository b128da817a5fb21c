#include "editor/member_map_page.h"

void MemberMapPage::DescribeColumns(std::vector<WString>&, std::vector<WString>&, const WString&, const WString&) {}
void MemberMapPage::GetColumnText(WString&, const WString&) {}
void MemberMapPage::ExecuteCommand(int) {}
