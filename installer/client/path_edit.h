// The installation folder put on the search path, and the client started when done.
// Neither is an install step: nothing is recorded for the uninstaller, nothing is
// undone, and no failure is reported.
#pragma once

#include <string>

// The PATH values as one text path each, root key first.
inline constexpr char kMachinePathKey[] =
    "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
inline constexpr char kUserPathKey[] = "HKEY_CURRENT_USER\\Environment";
inline constexpr char kAutoexecPath[] = "C:\\AUTOEXEC.BAT";
// How much of AUTOEXEC.BAT is read.
inline constexpr unsigned kAutoexecReadLimit = 100000;

// Whether one of the ";"-separated entries of a PATH value equals the folder (ASCII
// letters compared case-insensitively; nothing trimmed or expanded).
bool PathListHolds(const std::string& value, const std::string& folder);
// The value with the folder appended, after a ";" unless the value is empty.
std::string AppendPathEntry(const std::string& value, const std::string& folder);
// Whether the folder can be a PATH entry as it stands: no ";" (would split it into
// other entries), no "%" (would expand a variable), no control character.
bool IsPlainPathEntry(const std::string& folder);

// Whether AUTOEXEC.BAT's text (lines split at "\n") already puts the folder, or its
// short form, on the PATH: a line starting with "PATH" (any case) whose value after
// "=" names it, unless a later plain assignment that does not extend %PATH% replaces it.
bool AutoexecHasFolder(const std::string& text, const std::string& folder, const std::string& shortFolder);
// The text appended to AUTOEXEC.BAT for the short form of the folder.
std::string AutoexecPathLine(const std::string& shortFolder);
// Whether the short form is safe on a batch-file line: no "%", "&" or control
// character (a variable, a second command).
bool IsPlainBatchEntry(const std::string& shortFolder);

// Windows NT: the machine PATH (all users) or the user's, as REG_EXPAND_SZ, with a
// settings-change broadcast when a value changed; an all-users run whose machine value
// cannot be written falls back to the user's. Other platforms: a PATH line appended to
// C:\AUTOEXEC.BAT (made when missing) unless it already names the folder. A folder
// unfit for the list is left off.
void AddInstallDirToPath(const std::string& folder, bool allUsers);

// Starts "<installation folder>\trevalane.exe" (in double quotes) without waiting; a
// command longer than 260 characters is not started. Failures are ignored.
void RunClientProgram();
