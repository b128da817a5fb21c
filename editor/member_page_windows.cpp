#include "editor/member_map_page.h"

HWND MemberMapPage::CreateLabel(const WString&, int, int, int, int, HFONT) { return nullptr; }
HWND MemberMapPage::CreateLink(const WString&, int, int, int, int) { return nullptr; }
HWND MemberMapPage::CreateEditBox(const WString&, int, int, int, int) { return nullptr; }
HWND MemberMapPage::CreateComboBox(const WString&, int, int, int, int, bool) { return nullptr; }
HWND MemberMapPage::CreateIpAddressField(const WString&, int, int, int, int) { return nullptr; }
HWND MemberMapPage::CreateCheckBox(const WString&, int, int, int, int) { return nullptr; }
HWND MemberMapPage::CreatePasswordEdit(const WString&, int, int, int, int) { return nullptr; }
HWND MemberMapPage::CreateSeparator(const WString&, int, int, int, int) { return nullptr; }
HWND MemberMapPage::CreateHelpPane(const WString&, int, int, int, int, bool) { return nullptr; }
