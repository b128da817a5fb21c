#include "platform/standins/own_file.h"

#include <cstring>

#include "win/win.h"
#include "winplat/ini.h"
#include "winplat/paths.h"
#include "winplat/transcript.h"

namespace winplat {

namespace {

const char* const kWininit = "WININIT.INI";
const char* const kRename = "Rename";

// The host file a Windows path names, "" when it names none.
std::string HostOf(const std::string& path) {
  const HostPath host = MapToHost(AnsiToWide(path.c_str()));
  return host.error || !host.exists ? "" : host.path;
}

bool SameFile(const std::string& a, const std::string& b) {
  const std::string host = HostOf(a);
  return !host.empty() && host == HostOf(b);
}

bool Missing(const std::string& path) {
  return GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES &&
         (GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND);
}

std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('\\')); }

// A name taken in the temporary folder, on the drive of `path`: its deletion at the next
// start scheduled first, then the file made there, new and empty, so that no other
// program takes the same and a kill in between leaves no file that nothing deletes. ""
// when none could be made or the temporary folder is on another drive (a file moves
// only within its volume); `code` is the scheduling's failure (5: the name is taken
// unscheduled, this user may not schedule).
std::string MoveTarget(const std::string& path, DWORD& code) {
  code = ERROR_SUCCESS;
  char temp[MAX_PATH + 1] = {};
  const DWORD n = GetTempPathA(sizeof temp, temp);
  if (n == 0 || n >= sizeof temp || n < 3 || temp[1] != ':' || path.size() < 3 || path[1] != ':' ||
      !EqualNoCase(std::string(1, temp[0]), std::string(1, path[0])))
    return "";
  for (int i = 1; i < 100000; ++i) {
    const std::string name = std::string(temp) + "~un" + std::to_string(i) + ".tmp";  // an 8.3 name
    if (!Missing(name)) continue;
    code = ScheduleDeletion(name);
    if (code != ERROR_SUCCESS && code != ERROR_ACCESS_DENIED) return "";
    HANDLE file = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      CloseHandle(file);
      return name;
    }
    // Made meanwhile by another uninstaller, which deletes it at the next start as well.
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS && error != ERROR_ACCESS_DENIED &&
        error != ERROR_SHARING_VIOLATION) {
      code = ERROR_SUCCESS;
      return "";
    }
  }
  code = ERROR_SUCCESS;
  return "";
}

// The short form of a path for WININIT.INI: of the path, or of its folder with the
// name (an 8.3 name already) for one that does not exist yet.
std::string ShortForm(const std::string& path) {
  char shortPath[MAX_PATH + 1] = {};
  DWORD n = GetShortPathNameA(path.c_str(), shortPath, sizeof shortPath);
  if (n > 0 && n < sizeof shortPath) return shortPath;
  const std::string folder = FolderOf(path);
  n = GetShortPathNameA(folder.c_str(), shortPath, sizeof shortPath);
  if (n == 0 || n >= sizeof shortPath) return "";
  return std::string(shortPath) + path.substr(folder.size());
}

DWORD ScheduleIn9xList(const std::string& path) {
  const std::string shortPath = ShortForm(path);
  if (shortPath.empty()) return GetLastError();
  const std::string entry = "NUL=" + shortPath;
  char block[32767] = {};
  const DWORD length = GetPrivateProfileSectionA(kRename, block, sizeof block, kWininit);
  std::string lines;
  for (const char* line = block; line < block + length && *line; line += std::strlen(line) + 1) {
    if (EqualNoCase(line, entry)) return ERROR_SUCCESS;
    lines.append(line, std::strlen(line) + 1);
  }
  lines.append(entry.c_str(), entry.size() + 1);
  lines.push_back('\0');
  // One write, which replaces the section whole: no moment without the other lines.
  return WritePrivateProfileSectionA(kRename, lines.c_str(), kWininit) ? ERROR_SUCCESS : GetLastError();
}

}  // namespace

DWORD ScheduleDeletion(const std::string& path) {
  if (MoveFileExA(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) return ERROR_SUCCESS;
  const DWORD error = GetLastError();
  return error == ERROR_CALL_NOT_IMPLEMENTED ? ScheduleIn9xList(path) : error;
}

bool OwnFile::Claim(const std::string& path, const std::string& image) {
  if (!m_file.empty() || image.empty() || !SameFile(path, image)) return false;
  m_file = path;
  return true;
}

bool OwnFile::ClaimFolder(const std::string& path) {
  if (m_file.empty()) return false;
  std::vector<std::string> mine = m_folders;
  mine.push_back(m_file);
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA((path + "\\*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return false;
  bool onlyMine = true;
  do {
    const std::string name = found.cFileName;
    if (name == "." || name == "..") continue;
    bool claimed = false;
    for (const std::string& entry : mine) claimed = claimed || SameFile(path + "\\" + name, entry);
    onlyMine = onlyMine && claimed;
  } while (onlyMine && FindNextFileA(find, &found));
  FindClose(find);
  if (onlyMine) m_folders.push_back(path);
  return onlyMine;
}

void OwnFile::Schedule(const std::function<void()>& beforeChange) {
  if (m_file.empty()) return;
  std::vector<std::string> paths = {m_file};
  paths.insert(paths.end(), m_folders.begin(), m_folders.end());
  beforeChange();
  // The name taken and its deletion scheduled at once: one change.
  DWORD code = ERROR_SUCCESS;
  m_moveTo = MoveTarget(m_file, code);
  std::string failed = code == ERROR_SUCCESS ? "" : "the temporary name";
  for (size_t i = 0; code == ERROR_SUCCESS && i < paths.size(); ++i) {
    if (i > 0 || !m_moveTo.empty()) beforeChange();
    code = ScheduleDeletion(paths[i]);
    failed = paths[i];
  }
  if (code == ERROR_ACCESS_DENIED) return;  // not this user's to schedule
  if (code != ERROR_SUCCESS) {
    m_failed = true;
    if (!m_moveTo.empty()) DeleteFileA(m_moveTo.c_str());  // the file stays where it is
    m_moveTo.clear();
    Transcript().Append("UninstallStayed", "cannot schedule " + failed + ": " + std::to_string(code));
    return;
  }
  m_scheduled = true;
}

std::vector<std::string> OwnFile::Remove(const std::function<void()>& beforeChange) {
  std::vector<std::string> stayed;
  if (m_file.empty()) return stayed;
  bool moved = false;
  if (!m_moveTo.empty()) {
    beforeChange();
    moved = MoveFileExA(m_file.c_str(), m_moveTo.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
    if (!moved) DeleteFileA(m_moveTo.c_str());  // the name taken for it
  }
  if (!moved) {
    if (!m_scheduled) {
      stayed.push_back("-delFile=" + m_file);
      for (const std::string& folder : m_folders) stayed.push_back("-delDir=" + folder);
    }
    return stayed;
  }
  if (!m_scheduled) Transcript().Append("UninstallLeft", m_moveTo);  // for the user to delete
  for (const std::string& folder : m_folders) {
    beforeChange();
    if (!RemoveDirectoryA(folder.c_str()) && !Missing(folder)) stayed.push_back("-delDir=" + folder);
  }
  return stayed;
}

}  // namespace winplat
