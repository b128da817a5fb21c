// The special folders the installer puts files and shortcuts into. Each is asked of the
// shell (shell32.dll's SHGetSpecialFolderPathA, only with browser 4.71.1712 or later;
// the folder is made when missing), then of the registry (a value that exists is used
// even when empty), then a fallback. None of them throws for a Windows failure. Texts
// are narrow, in the ANSI code page.
#pragma once

#include <string>

// The Program Files folder; "C:\Program Files" when neither the shell nor the value
// "ProgramFilesDir" tells.
std::string GetProgramFilesFolder();
// The current user's Start-menu Programs folder (the value "Programs" of the user's
// "Shell Folders", then of "User Shell Folders"), or an empty text.
std::string GetUserProgramsFolder();
// The all-users Start-menu Programs folder ("Common Programs"), else the user's.
std::string GetCommonProgramsFolder();
// The all-users Administrative Tools folder ("Common Administrative Tools"). Without
// either: the common Programs folder joined with "Administrative Tools (Common)" on
// Windows NT 4.0, with "Administrative Tools" on Windows 2000 and XP, else (and when
// that folder is empty) an empty text.
std::string GetCommonAdminToolsFolder();
// The current user's desktop folder (the value "Desktop" of the user's "Shell Folders",
// then of "User Shell Folders"), or an empty text.
std::string GetUserDesktopFolder();
// The all-users desktop folder ("Common Desktop"), else the user's.
std::string GetCommonDesktopFolder();
