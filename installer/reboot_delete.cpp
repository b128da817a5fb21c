#include "installer/reboot_delete.h"

#include <cstring>
#include <exception>
#include <utility>
#include <vector>

#include "installer/registry_texts.h"
#include "win/win.h"
#include "zizer/os_version.h"
#include "zizer/privilege.h"

namespace {

const char* const kWininit = "WININIT.INI";
const char* const kRenameSection = "Rename";
const char* const kSessionManager = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";
const char* const kPendingOperations = "PendingFileRenameOperations";

// The [Rename] section is read and written as one block of this many bytes at most.
constexpr DWORD kSectionRoom = 0x7FFF;
// How often the list is read again when another program changed it meanwhile.
constexpr int kEditTries = 10;
// What GetShortPathNameA is given.
constexpr DWORD kShortPathRoom = 261;

typedef BOOL(WINAPI* MoveFileExProc)(LPCSTR, LPCSTR, DWORD);

bool SameText(const std::string& a, const std::string& b) {
  return _mbsicmp(reinterpret_cast<const unsigned char*>(a.c_str()),
                  reinterpret_cast<const unsigned char*>(b.c_str())) == 0;
}

// The 8.3 form of an existing path; false when there is none or it does not fit.
bool ShortPath(const std::string& path, std::string& out) {
  char buffer[kShortPathRoom] = {};
  const DWORD length = GetShortPathNameA(path.c_str(), buffer, kShortPathRoom);
  if (length == 0 || length >= kShortPathRoom) return false;
  out.assign(buffer, length);
  return true;
}

// The lines of WININIT.INI's [Rename]; none when the section is missing or empty.
std::vector<std::string> RenameLines() {
  std::vector<char> block(kSectionRoom);
  const DWORD length = GetPrivateProfileSectionA(kRenameSection, block.data(), kSectionRoom, kWininit);
  std::vector<std::string> lines;
  for (DWORD at = 0; at < length && block[at] != '\0';) {
    lines.emplace_back(block.data() + at);
    at += static_cast<DWORD>(lines.back().size()) + 1;
  }
  return lines;
}

size_t BlockLength(const std::vector<std::string>& lines) {
  size_t length = 0;
  for (const std::string& line : lines) length += line.size() + 1;
  return length;
}

// Replaces [Rename] by the lines in one write, which replaces the section whole: a
// program stopped meanwhile leaves the list as it was or as it is meant to be, never
// without the other programs' lines.
bool WriteRenameLines(const std::vector<std::string>& lines) {
  std::string block;
  for (const std::string& line : lines) block.append(line.c_str(), line.size() + 1);
  block.push_back('\0');
  return WritePrivateProfileSectionA(kRenameSection, block.c_str(), kWininit) != FALSE;
}

bool ScheduleOnNt(const std::string& path) {
  HMODULE kernel32 = LoadLibraryA("kernel32.dll");
  if (kernel32 == nullptr) return false;
  BOOL scheduled = FALSE;
  if (auto move = reinterpret_cast<MoveFileExProc>(GetProcAddress(kernel32, "MoveFileExA")))
    scheduled = move(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  // MoveFileExA's error outlives the library.
  LastErrorKeeper keep;
  FreeLibrary(kernel32);
  return scheduled != FALSE;
}

bool ScheduleOn9x(const std::string& path) {
  std::string shortPath;
  if (!ShortPath(path, shortPath)) return false;
  const std::string entry = "NUL=" + shortPath;
  std::vector<std::string> lines = RenameLines();
  for (const std::string& line : lines)
    if (SameText(line, entry)) return true;
  if (BlockLength(lines) + entry.size() + 1 >= kSectionRoom) {
    SetLastError(ERROR_BUFFER_OVERFLOW);
    return false;
  }
  lines.push_back(entry);
  return WriteRenameLines(lines);
}

// The path in the list's terms: the short form of an existing path, or, with `missing`,
// for one where nothing is (a deletion scheduled before its folder was made), its full
// form.
struct ListedPath {
  ListedPath(const std::string& path, bool missing) {
    if (ShortPath(path, shortPath) || !missing) return;
    shortPath.clear();
    char buffer[kShortPathRoom] = {};
    const DWORD length = GetFullPathNameA(path.c_str(), kShortPathRoom, buffer, nullptr);
    if (length > 0 && length < kShortPathRoom && GetFileAttributesA(buffer) == INVALID_FILE_ATTRIBUTES)
      fullPath.assign(buffer, length);
  }
  bool Empty() const { return shortPath.empty() && fullPath.empty(); }
  // Whether a source of the list ("\??\C:\...") names this path: by short forms, or by
  // full forms when neither exists.
  bool Names(const std::string& listed) const {
    std::string source = listed;
    if (source.rfind("\\??\\", 0) == 0) source[1] = '\\';
    std::string sourceShort;
    if (ShortPath(source, sourceShort)) {
      if (sourceShort.rfind("\\\\?\\", 0) == 0) sourceShort.erase(0, 4);
      return !shortPath.empty() && SameText(shortPath, sourceShort);
    }
    if (source.rfind("\\\\?\\", 0) == 0) source.erase(0, 4);
    return !fullPath.empty() && SameText(fullPath, source);
  }

  std::string shortPath, fullPath;
};

// Takes the scheduled deletions of the path off pairs of source and target; an empty
// target is a deletion. True when one was taken off.
bool EraseDeletions(std::vector<std::string>& strings, const std::vector<ListedPath>& paths) {
  bool erased = false;
  for (size_t i = 0; i + 1 < strings.size();) {
    bool named = false;
    for (const ListedPath& path : paths) named = named || path.Names(strings[i]);
    if (strings[i + 1].empty() && named) {
      strings.erase(strings.begin() + static_cast<std::ptrdiff_t>(i),
                    strings.begin() + static_cast<std::ptrdiff_t>(i) + 2);
      erased = true;
      continue;
    }
    i += 2;
  }
  return erased;
}

// Windows has no call that takes an entry off the list: the list is read, changed and
// written whole. It is written only over the value it was made from, read again just
// before, so that an entry another program added meanwhile is kept (the setups of the
// machine take turns: SetupGuard).
// `dropEmpty`: a list left empty goes, as it was before anything was scheduled.
// `failed`, when given, says whether the shorter list could not be written.
bool ClearOnNt(const std::vector<ListedPath>& listed, bool dropEmpty, bool* failed = nullptr) {
  if (failed) *failed = false;
  try {
    std::vector<std::string> read = ReadRegistryMultiText(HKEY_LOCAL_MACHINE, kSessionManager, kPendingOperations);
    for (int attempt = 0; attempt < kEditTries; ++attempt) {
      std::vector<std::string> strings = read;
      if (!EraseDeletions(strings, listed)) return false;
      std::vector<std::string> now = ReadRegistryMultiText(HKEY_LOCAL_MACHINE, kSessionManager, kPendingOperations);
      if (now != read) {
        read = std::move(now);
        continue;
      }
      if (failed) *failed = true;
      if (!strings.empty() || !dropEmpty) {
        WriteRegistryMultiText(HKEY_LOCAL_MACHINE, kSessionManager, kPendingOperations, strings);
      } else {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return false;
        const LONG code = RegDeleteValueA(key, kPendingOperations);
        RegCloseKey(key);
        if (code != ERROR_SUCCESS) return false;
      }
      if (failed) *failed = false;
      return true;
    }
    return false;
  } catch (const std::exception&) {
    return false;
  }
}

bool ClearOn9x(const std::string& path) {
  const std::vector<std::string> lines = RenameLines();
  std::string shortPath;
  if (!ShortPath(path, shortPath)) return false;
  const std::string entry = "NUL=" + shortPath;
  std::vector<std::string> kept;
  for (const std::string& line : lines)
    if (!SameText(line, entry)) kept.push_back(line);
  if (kept.size() == lines.size()) return false;
  return WriteRenameLines(kept);
}

}  // namespace

bool ScheduleDeleteOnReboot(const std::string& path) {
  return OsVersionCache::Instance()->IsNt() ? ScheduleOnNt(path) : ScheduleOn9x(path);
}

bool IsDeletionPending(const std::string& path) {
  if (!OsVersionCache::Instance()->IsNt()) {
    std::string shortPath;
    if (!ShortPath(path, shortPath)) return false;
    for (const std::string& line : RenameLines())
      if (SameText(line, "NUL=" + shortPath)) return true;
    return false;
  }
  try {
    const ListedPath listed(path, false);
    std::vector<std::string> strings = ReadRegistryMultiText(HKEY_LOCAL_MACHINE, kSessionManager, kPendingOperations);
    return !listed.Empty() && EraseDeletions(strings, {listed});
  } catch (const std::exception&) {
    return false;
  }
}

bool ClearPendingDelete(const std::string& path) {
  const ListedPath listed(path, false);
  if (!OsVersionCache::Instance()->IsNt()) return ClearOn9x(path);
  return !listed.Empty() && ClearOnNt({listed}, false);
}

bool TakeBackDeleteOnReboot(const std::string& path) {
  if (!OsVersionCache::Instance()->IsNt()) return ClearOn9x(path);
  // Paths whose taking back failed (the list could not be written), taken back with a
  // later one once nothing is at them any more.
  static std::vector<std::string> owed;
  std::vector<ListedPath> listed = {ListedPath(path, true)};
  for (const std::string& other : owed)
    if (const ListedPath gone(other, true); !gone.fullPath.empty()) listed.push_back(gone);
  std::erase_if(listed, [](const ListedPath& one) { return one.Empty(); });
  if (listed.empty()) return false;
  bool failed = false;
  const bool done = ClearOnNt(listed, true, &failed);
  if (failed)
    owed.push_back(path);
  else
    owed.clear();
  return done;
}
