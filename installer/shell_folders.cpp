/*
 * Finds program, desktop and administrative-tools folders for the machine and the current user.
 * Each getter tries the shell API first, then registry values under Shell Folders or
 * CurrentVersion, then a fallback: a fixed path, "", or the user's folder for a common one.
 * FromShell and FromRegistry turn every exception into "none", so a failing source only moves the
 * lookup on to the next one. The administrative-tools folder can also be derived from the common
 * programs folder on some NT versions.
 */
#include "installer/shell_folders.h"

#include <cstring>
#include <exception>
#include <optional>

#include "VoRarEzu/path_utils.h"
#include "installer/registry_texts.h"
#include "win/win.h"
#include "zizer/dll_loader.h"
#include "zizer/ie_version.h"
#include "zizer/os_version.h"

namespace {

// Matches the signature of the shell32 export SHGetSpecialFolderPathA, which is fetched at run
// time.
typedef BOOL(WINAPI* SpecialFolderPathProc)(HWND, LPSTR, int, BOOL);

const char* const kCurrentVersion = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
const char* const kShellFolders = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
const char* const kUserShellFolders = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

// The shell's folder; none when the browser is too old, shell32.dll or its export is
// missing, or the call fails.
std::optional<std::string> FromShell(int csidl) {
  try {
    DllLoader shell(true, CodePageText("shell32.dll", 11, GetACP()), false);
    if (!IeVersion::Instance().Get().IsAtLeast(4, 71, 1712)) return std::nullopt;
    auto call =
        reinterpret_cast<SpecialFolderPathProc>(DllLoader::GetProc(shell.Module(), "SHGetSpecialFolderPathA", false));
    char folder[MAX_PATH] = {};
    // TRUE asks the shell to create the folder if it is missing; the buffer is MAX_PATH
    // characters, as that call requires.
    if (call(nullptr, folder, csidl, TRUE)) return std::string(folder);
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

// The registry's text; none when it cannot be read.
std::optional<std::string> FromRegistry(HKEY root, const char* subKey, const char* valueName) {
  try {
    return ReadRegistryText(root, subKey, valueName);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

std::string GetProgramFilesFolder() {
  if (auto folder = FromShell(CSIDL_PROGRAM_FILES)) return *folder;
  if (auto folder = FromRegistry(HKEY_LOCAL_MACHINE, kCurrentVersion, "ProgramFilesDir")) return *folder;
  // Used only when both the shell and the registry give nothing.
  return "C:\\Program Files";
}

std::string GetUserProgramsFolder() {
  if (auto folder = FromShell(CSIDL_PROGRAMS)) return *folder;
  // The Shell Folders value is tried before the User Shell Folders value; if neither can be read,
  // the result is "".
  if (auto folder = FromRegistry(HKEY_CURRENT_USER, kShellFolders, "Programs")) return *folder;
  if (auto folder = FromRegistry(HKEY_CURRENT_USER, kUserShellFolders, "Programs")) return *folder;
  return "";
}

std::string GetCommonProgramsFolder() {
  if (auto folder = FromShell(CSIDL_COMMON_PROGRAMS)) return *folder;
  if (auto folder = FromRegistry(HKEY_LOCAL_MACHINE, kShellFolders, "Common Programs")) return *folder;
  // A common folder that cannot be found falls back to the current user's folder.
  return GetUserProgramsFolder();
}

std::string GetUserDesktopFolder() {
  if (auto folder = FromShell(CSIDL_DESKTOPDIRECTORY)) return *folder;
  if (auto folder = FromRegistry(HKEY_CURRENT_USER, kShellFolders, "Desktop")) return *folder;
  if (auto folder = FromRegistry(HKEY_CURRENT_USER, kUserShellFolders, "Desktop")) return *folder;
  return "";
}

std::string GetCommonDesktopFolder() {
  if (auto folder = FromShell(CSIDL_COMMON_DESKTOPDIRECTORY)) return *folder;
  if (auto folder = FromRegistry(HKEY_LOCAL_MACHINE, kShellFolders, "Common Desktop")) return *folder;
  return GetUserDesktopFolder();
}

std::string GetCommonAdminToolsFolder() {
  if (auto folder = FromShell(CSIDL_COMMON_ADMINTOOLS)) return *folder;
  if (auto folder = FromRegistry(HKEY_LOCAL_MACHINE, kShellFolders, "Common Administrative Tools")) return *folder;
  // Past the shell and registry lookups, the folder is derived from the common programs folder,
  // and an empty programs folder gives "".
  const std::string programs = GetCommonProgramsFolder();
  if (programs.empty()) return "";
  const VersionTriple windows = OsVersionCache::Instance()->Get();
  const char* last = nullptr;
  // Only NT 4.0 ("Administrative Tools (Common)") and NT 5.0 or 5.1 ("Administrative Tools") get a
  // derived name; any other version gives "". For example, on 5.1 with programs "X:\Programs", the
  // result is "X:\Programs\Administrative Tools".
  if (windows == VersionTriple(VER_PLATFORM_WIN32_NT, 4, 0))
    last = "Administrative Tools (Common)";
  else if (windows == VersionTriple(VER_PLATFORM_WIN32_NT, 5, 0) ||
           windows == VersionTriple(VER_PLATFORM_WIN32_NT, 5, 1))
    last = "Administrative Tools";
  else
    return "";
  const UINT ansi = GetACP();
  // Both parts are wrapped with explicit lengths in the ANSI code page before being joined with a
  // backslash.
  return JoinPath(CodePageText(programs.data(), programs.size(), ansi), CodePageText(last, std::strlen(last), ansi),
                  '\\')
      .Str();
}
