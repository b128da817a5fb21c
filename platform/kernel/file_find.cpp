// Searches and attributes: FindFirstFileA, FindNextFileA, FindClose, GetFileAttributesA.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "win/win.h"
#include "winplat/clock.h"
#include "winplat/faults.h"
#include "winplat/file_system.h"
#include "winplat/files.h"
#include "winplat/handles.h"
#include "winplat/paths.h"

namespace winplat {

namespace {

// A search's results are all taken at FindFirstFileA and kept here; FindNextFileA hands them out
// in order, so changes to the folder after the first call are not seen.
class FindObject : public KernelObject {
 public:
  std::vector<WIN32_FIND_DATAA> entries;
  // Index of the entry the next FindNextFileA returns; FindFirstFileA returns entry 0 itself and
  // sets this to 1.
  size_t next = 0;
};

FILETIME ToFileTime(const timespec& time) {
  // Nanoseconds become 100-nanosecond units by integer division: tv_sec 1 and tv_nsec 250 give
  // kUnixEpochFileTime + kFileTimePerSecond + 2.
  uint64_t value = kUnixEpochFileTime + static_cast<uint64_t>(time.tv_sec) * kFileTimePerSecond +
                   static_cast<uint64_t>(time.tv_nsec) / 100;
  return {static_cast<DWORD>(value), static_cast<DWORD>(value >> 32)};
}

DWORD AttributesOf(const struct stat& st) {
  // A folder reports only the directory bit, never read-only or archive.
  if (S_ISDIR(st.st_mode)) return FILE_ATTRIBUTE_DIRECTORY;
  return FILE_ATTRIBUTE_ARCHIVE | (HasReadOnlyAttribute(st.st_mode) ? FILE_ATTRIBUTE_READONLY : 0);
}

WIN32_FIND_DATAA Describe(const std::string& hostFolder, const std::string& hostName, const std::string& shown) {
  WIN32_FIND_DATAA data{};
  struct stat st;
  // The host root is joined without a second slash, giving "/name" rather than "//name".
  std::string host = hostFolder == "/" ? "/" + hostName : hostFolder + "/" + hostName;
  // When stat fails the entry is still returned with its name, but with zero attributes, times and
  // size.
  if (stat(host.c_str(), &st) == 0) {
    data.dwFileAttributes = AttributesOf(st);
    data.ftCreationTime = ToFileTime(st.st_ctim);
    data.ftLastAccessTime = ToFileTime(st.st_atim);
    data.ftLastWriteTime = ToFileTime(st.st_mtim);
    if (!S_ISDIR(st.st_mode)) {
      data.nFileSizeHigh = static_cast<DWORD>(static_cast<uint64_t>(st.st_size) >> 32);
      data.nFileSizeLow = static_cast<DWORD>(st.st_size);
    }
  }
  std::string name = WideToAnsi(HostToWide(shown));
  std::strncpy(data.cFileName, name.c_str(), MAX_PATH - 1);
  // The dot entries get no short name; other entries get one only when it differs from the long
  // name, so cAlternateFileName stays empty for names that are already short.
  if (shown != "." && shown != "..") {
    const std::u16string wide = HostToWide(hostName);
    const std::u16string alias = ShortNameIn(hostFolder, wide);
    if (alias != wide)
      std::strncpy(data.cAlternateFileName, WideToAnsi(alias).c_str(), sizeof data.cAlternateFileName - 1);
  }
  return data;
}

// At a volume's root the listing holds no "." or "..".
bool IsVolumeRoot(const std::u16string& folder) {
  auto volume = VolumeOfPath(folder);
  return volume && SamePathText(volume->root, folder);
}

HANDLE Fail(DWORD code) {
  SetLastError(code);
  return INVALID_HANDLE_VALUE;
}

}  // namespace

}  // namespace winplat

HANDLE WINAPI FindFirstFileA(LPCSTR fileName, LPWIN32_FIND_DATAA findData) {
  using namespace winplat;
  // Faults() is consulted first, so a code it gives wins even over a null name.
  if (auto code = Faults().Check("FindFirstFileA", fileName ? fileName : "")) return Fail(*code);
  if (fileName == nullptr || findData == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  if (DWORD code = CheckPathLength(AnsiToWide(fileName))) return Fail(code);
  if (DWORD code = CheckNameCharacters(AnsiToWide(fileName), true)) return Fail(code);
  std::u16string full = FullWindowsPath(AnsiToWide(fileName));
  // For "C:\dir\*.txt" the folder is "C:\dir\" and the pattern "*.txt"; with no backslash, rfind
  // gives npos, slash + 1 wraps to 0, the folder is empty and the pattern is the whole path.
  size_t slash = full.rfind(u'\\');
  std::u16string folder = full.substr(0, slash + 1);
  std::u16string pattern = full.substr(slash + 1);
  // A name ending in a backslash leaves no pattern to match.
  if (pattern.empty()) return Fail(ERROR_FILE_NOT_FOUND);
  HostPath host = MapToHost(folder);
  // A sharing violation passes through; any other mapping error, or a missing folder, is reported
  // as path not found.
  if (host.error || !host.exists)
    return Fail(host.error == ERROR_SHARING_VIOLATION ? host.error : ERROR_PATH_NOT_FOUND);

  auto find = std::make_shared<FindObject>();
  // Without wildcards the one entry is looked up directly, and the name reported is the last
  // component of its mapped host path, not the text asked for.
  if (pattern.find_first_of(u"*?") == std::u16string::npos) {
    HostPath item = MapToHost(full);
    if (item.error || !item.exists) return Fail(ERROR_FILE_NOT_FOUND);
    std::string name = item.path.substr(item.path.rfind('/') + 1);
    find->entries.push_back(Describe(host.path, name, name));
  } else {
    // "*.*" is treated as "*", so names without a dot match too.
    if (pattern == u"*.*") pattern.assign(1, u'*');
    std::vector<std::pair<std::u16string, std::string>> names;
    // A folder that cannot be opened lists nothing, which ends in file not found.
    if (DIR* dir = opendir(host.path.c_str())) {
      while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(HostToWide(name), name);
      }
      closedir(dir);
    }
    // Each UTF-16 unit passes through FoldPathUnit before comparing; std::sort is not stable, so
    // names that fold equal keep no set order.
    std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) {
      return std::lexicographical_compare(a.first.begin(), a.first.end(), b.first.begin(), b.first.end(),
                                          [](char16_t x, char16_t y) { return FoldPathUnit(x) < FoldPathUnit(y); });
    });
    // Matching "." and ".." come ahead of the sorted names.
    if (!IsVolumeRoot(folder)) {
      for (const char* dots : {".", ".."})
        if (WildcardMatch(pattern, HostToWide(dots))) find->entries.push_back(Describe(host.path, dots, dots));
    }
    for (const auto& [wide, name] : names)
      if (WildcardMatch(pattern, wide)) find->entries.push_back(Describe(host.path, name, name));
  }
  if (find->entries.empty()) return Fail(ERROR_FILE_NOT_FOUND);
  *findData = find->entries[0];
  find->next = 1;
  // The handle keeps the FindObject alive until FindClose.
  return AddKernelHandle(find);
}

BOOL WINAPI FindNextFileA(HANDLE handle, LPWIN32_FIND_DATAA findData) {
  if (auto code = winplat::Faults().Check("FindNextFileA")) {
    SetLastError(*code);
    return FALSE;
  }
  // A handle of another kind yields null and is reported as an invalid handle.
  auto find = winplat::KernelHandleAs<winplat::FindObject>(handle);
  if (!find || findData == nullptr) {
    SetLastError(find ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Once the list is used up, every later call fails this way; the entries remain until FindClose.
  if (find->next >= find->entries.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  *findData = find->entries[find->next++];
  return TRUE;
}

BOOL WINAPI FindClose(HANDLE handle) {
  // The type is checked first, so FindClose never closes a handle that is not a search.
  if (!winplat::KernelHandleAs<winplat::FindObject>(handle) || !winplat::CloseKernelHandle(handle)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

DWORD WINAPI GetFileAttributesA(LPCSTR fileName) {
  using namespace winplat;
  if (auto code = Faults().Check("GetFileAttributesA", fileName ? fileName : "")) {
    SetLastError(*code);
    return INVALID_FILE_ATTRIBUTES;
  }
  if (fileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_FILE_ATTRIBUTES;
  }
  HostPath host = MapToHost(AnsiToWide(fileName));
  struct stat st;
  // lstat looks at the entry itself, so a symbolic link is seen as a link.
  if (host.error || !host.exists || lstat(host.path.c_str(), &st) != 0) {
    SetLastError(host.error ? host.error : ERROR_FILE_NOT_FOUND);
    return INVALID_FILE_ATTRIBUTES;
  }
  // A link reports the reparse bit plus its target's attributes; a dangling link gets archive in
  // their place.
  if (!S_ISLNK(st.st_mode)) return AttributesOf(st);
  struct stat target;
  return FILE_ATTRIBUTE_REPARSE_POINT |
         (stat(host.path.c_str(), &target) == 0 ? AttributesOf(target) : FILE_ATTRIBUTE_ARCHIVE);
}
