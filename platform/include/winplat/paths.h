// Windows paths on the host: the mapping every area of the layer uses.
// "C:\" is ROOT/drive_c, the host drive "Z:\" is "/", "\\server\share\" is
// ROOT/unc/server/share, relative paths start at the working directory; each
// component is found without regard to case and keeps its spelling on disk.
// Layer-only: product code never includes this header.
#pragma once

#include <string>

#include "win/types.h"

namespace winplat {

// The full Windows form of a path: '/' read as '\', "\\?\" dropped, made absolute
// against the working directory, "." and ".." resolved, trailing dots and blanks
// of components dropped. A trailing backslash is kept. Empty for an empty path.
std::u16string FullWindowsPath(const std::u16string& path);

// ERROR_INVALID_NAME (123) when a name of the path holds a character Windows refuses
// in names: | < > " * ? or a control character (1-31); else 0. A "\\?\" or "\??\"
// prefix is not a name. With `wildcardsInLast`, "*" and "?" may stand in the last part
// (a search pattern).
DWORD CheckNameCharacters(const std::u16string& path, bool wildcardsInLast = false);

// How a call takes its path: an ANSI call converts it into a buffer of MAX_PATH
// characters; a wide one takes any length ("\\?\" paths beyond MAX_PATH).
enum class PathCall { kAnsi, kWide };

// ERROR_FILENAME_EXCED_RANGE (206) when an ANSI call is given MAX_PATH characters or
// more; ERROR_PATH_NOT_FOUND (3) when the full form of a path without a "\\?\" or
// "\??\" prefix has MAX_PATH characters or more; else 0.
DWORD CheckPathLength(const std::u16string& path, PathCall call = PathCall::kAnsi);

// A Windows path resolved onto the host.
struct HostPath {
  std::string path;     // host path (UTF-8); existing components in their disk spelling
  DWORD error = 0;      // 0; 3 when the drive or a folder on the way is missing or
                        // not a folder; 32 when two host names differ only in case;
                        // 123 for a character Windows refuses in names, 206 or 3 for a
                        // path beyond MAX_PATH (see CheckPathLength) (path empty); 2
                        // for a device (see `device`)
  bool exists = false;  // the last component exists (lstat)
  bool device = false;  // the last name is a device's, which no folder holds: CON, PRN,
                        // AUX, NUL, COM1-COM9, LPT1-LPT9 in any case, alone or before an
                        // extension ("lpt1.txt"), unless the path has a "\\?\" prefix.
                        // Only NUL is present: its path is /dev/null, the others' empty.
  unsigned mode = 0;    // what lstat gave for the last component when it exists
};
HostPath MapToHost(const std::u16string& windowsPath, PathCall call = PathCall::kAnsi);

// The Windows form of a host path: "C:\..." below ROOT/drive_c, else "Z:\...".
std::u16string WindowsPathOfHost(const std::string& hostPath);

// Narrow path bytes in the ANSI code page as UTF-16; and UTF-16 as ANSI bytes
// ('?' for what the code page lacks).
std::u16string AnsiToWide(const char* text);
std::string WideToAnsi(const std::u16string& text);

// UTF-8 host text and UTF-16.
std::u16string HostToWide(const std::string& text);
std::string WideToHost(const std::u16string& text);

// The Win32 code of an errno value from a file operation.
DWORD FileErrorFromErrno(int error);

// Windows paths compared as Windows does: without regard to case.
bool SamePathText(const std::u16string& a, const std::u16string& b);
// A name against a pattern with "*" and "?", without regard to case.
bool WildcardMatch(const std::u16string& pattern, const std::u16string& name);
// The upper-case form under which path characters compare.
char16_t FoldPathUnit(char16_t c);
// A path with each character in that form: equal for paths that SamePathText matches.
std::u16string FoldedPathText(const std::u16string& path);
// The drive letter under which host paths show ('Z' by default). With the profile's
// "[drives] host=none" they still show under Z:, which then maps nothing.
char16_t HostDriveLetter();
// False when the profile says "host=none", or WINPLAT_HOST_DRIVE=none is set (for this
// program and the programs it starts): no drive reaches the host's files.
bool HostDriveMapped();
// Says once on standard error that the folder of `windowsPath` (`full`, its full form, on
// the host drive while no drive maps it) lies on no drive, naming the working folder
// for a path made from it, and what decides it: the line of machine.ini, or the
// environment.
void NoteFolderOnNoDrive(const std::u16string& windowsPath, const std::u16string& full);

}  // namespace winplat
