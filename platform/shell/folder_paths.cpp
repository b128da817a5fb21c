// SHGetSpecialFolderPathA from the profile's folder table ([shellfolders], by CSIDL).
#include <cstring>
#include <string>

#include "win/win.h"
#include "winplat/faults.h"
#include "winplat/machine.h"

namespace winplat {

namespace {

bool IsFolder(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Makes the folder and its missing parents, each inheriting from its parent.
bool MakeFolders(const std::string& path) {
  for (size_t at = path.find('\\', 3);; at = path.find('\\', at + 1)) {
    const std::string prefix = path.substr(0, at);
    if (!IsFolder(prefix) && !CreateDirectoryA(prefix.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
      return false;
    if (at == std::string::npos) return IsFolder(path);
  }
}

}  // namespace

}  // namespace winplat

BOOL WINAPI SHGetSpecialFolderPathA(HWND, LPSTR path, int csidl, BOOL create) {
  if (path == nullptr) return FALSE;
  if (auto code = winplat::Faults().Check("SHGetSpecialFolderPathA", std::to_string(csidl))) {
    SetLastError(*code);
    return FALSE;
  }
  const std::string folder =
      winplat::ExpandEnvironmentText(winplat::ProfileValue("shellfolders", std::to_string(csidl)));
  if (folder.size() < 3 || folder.size() >= MAX_PATH || folder[1] != ':' || folder[2] != '\\') return FALSE;
  if (!(create ? winplat::MakeFolders(folder) : winplat::IsFolder(folder))) return FALSE;
  std::memcpy(path, folder.c_str(), folder.size() + 1);
  return TRUE;
}
