// Volumes from the profile's drive table: GetVolumePathNameA/W and
// GetVolumeInformationA/W.
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

#include "win/win.h"
#include "winplat/faults.h"
#include "winplat/file_system.h"
#include "winplat/machine.h"
#include "winplat/paths.h"

namespace winplat {

namespace {

// Used when the profile has no line for a drive: NTFS, flags 0x000700FF, serial 0 and an empty
// label.
const char* const kDefaultDrive = "NTFS, 0x000700FF, 0, ";

// "\\server\share\" or "X:\" of a full path; empty when the path names no volume.
std::u16string RootOf(const std::u16string& full) {
  // UNC needs a nonempty server and share; e.g. "\\srv\share\dir" and "\\srv\share" both give
  // "\\srv\share\", and "\\srv" gives empty.
  if (full.rfind(u"\\\\", 0) == 0) {
    size_t server = full.find(u'\\', 2);
    if (server == std::u16string::npos || server == 2) return u"";
    size_t share = full.find(u'\\', server + 1);
    if (share == server + 1) return u"";
    return (share == std::u16string::npos ? full : full.substr(0, share)) + u"\\";
  }
  // E.g. "C:\foo" gives "C:\"; callers pass a path already made full.
  if (full.size() >= 2 && full[1] == u':') return full.substr(0, 2) + u"\\";
  return u"";
}

// Strips spaces only; text of spaces alone gives empty.
std::string Trim(const std::string& text) {
  size_t b = text.find_first_not_of(' ');
  size_t e = text.find_last_not_of(' ');
  return b == std::string::npos ? "" : text.substr(b, e - b + 1);
}

// "file system, flags, serial, label".
Volume ParseDrive(const std::string& entry) {
  Volume volume;
  std::string fields[4];
  // Missing fields stay empty, and text from a later comma on is dropped, so a label containing a
  // comma is cut there.
  for (size_t n = 0, start = 0; n < 4 && start <= entry.size(); ++n) {
    const size_t comma = std::min(entry.find(',', start), entry.size());
    fields[n] = Trim(entry.substr(start, comma - start));
    start = comma + 1;
  }
  volume.fileSystem = fields[0];
  // Base 0 reads "0x" as hex and plain digits as decimal; an empty field gives 0.
  volume.flags = static_cast<DWORD>(std::strtoul(fields[1].c_str(), nullptr, 0));
  volume.serial = static_cast<DWORD>(std::strtoul(fields[2].c_str(), nullptr, 0));
  volume.label = fields[3];
  return volume;
}

bool IsFolder(const std::string& host) {
  struct stat st;
  return stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

template <typename Char>
BOOL CopyText(const std::basic_string<Char>& text, Char* buffer, DWORD size, DWORD tooSmall) {
  if (buffer == nullptr) return TRUE;
  // Size counts characters including the terminator, so "NTFS" needs 5.
  if (text.size() + 1 > size) {
    SetLastError(tooSmall);
    return FALSE;
  }
  std::memcpy(buffer, text.c_str(), (text.size() + 1) * sizeof(Char));
  return TRUE;
}

BOOL FailWith(DWORD code) {
  SetLastError(code);
  return FALSE;
}

template <typename Char>
BOOL VolumePath(const std::u16string& name, Char* buffer, DWORD size, const char* call,
                std::basic_string<Char> (*convert)(const std::u16string&)) {
  // A fault configured for this call and name wins over every later check.
  if (auto code = Faults().Check(call, WideToHost(name))) return FailWith(*code);
  // An empty name stands for the current directory.
  std::u16string root = RootOf(FullWindowsPath(name.empty() ? u"." : name));
  if (root.empty()) return FailWith(ERROR_INVALID_NAME);
  // The buffer is checked after the root, so a name with no volume reports ERROR_INVALID_NAME even
  // without a buffer.
  if (buffer == nullptr) return FailWith(ERROR_INVALID_PARAMETER);
  return CopyText(convert(root), buffer, size, ERROR_FILENAME_EXCED_RANGE);
}

template <typename Char>
BOOL VolumeInformation(const std::u16string* root, Char* label, DWORD labelSize, LPDWORD serial,
                       LPDWORD maximumComponent, LPDWORD flags, Char* fileSystem, DWORD fileSystemSize,
                       const char* call, std::basic_string<Char> (*convert)(const std::u16string&)) {
  // root is null when the caller passed no path; the current directory's volume is used then.
  if (auto code = Faults().Check(call, root ? WideToHost(*root) : "")) return FailWith(*code);
  std::u16string given = root ? *root : RootOf(FullWindowsPath(u"."));
  std::u16string volumeRoot = RootOf(FullWindowsPath(given));
  // Only a volume root with its trailing backslash passes: "C:\" is accepted, while "C:" and
  // "C:\dir\" fail with ERROR_DIR_NOT_ROOT.
  if (given.empty() || given.back() != u'\\' || !SamePathText(FullWindowsPath(given), volumeRoot))
    return FailWith(ERROR_DIR_NOT_ROOT);
  auto volume = VolumeOfPath(volumeRoot);
  if (!volume) return FailWith(ERROR_PATH_NOT_FOUND);
  // The label is copied first, so it may already be written when the file system name does not
  // fit.
  if (!CopyText(convert(AnsiToWide(volume->label.c_str())), label, labelSize, ERROR_BAD_LENGTH) ||
      !CopyText(convert(AnsiToWide(volume->fileSystem.c_str())), fileSystem, fileSystemSize, ERROR_BAD_LENGTH))
    return FALSE;
  if (serial) *serial = volume->serial;
  // 255 for every volume; the profile does not set it.
  if (maximumComponent) *maximumComponent = 255;
  if (flags) *flags = volume->flags;
  return TRUE;
}

// The converters let one template body serve both the A and W calls.
std::string ToAnsi(const std::u16string& text) { return WideToAnsi(text); }
std::u16string ToWide(const std::u16string& text) { return text; }

}  // namespace

// Falls back to C:\WINDOWS when windir is unset or empty.
std::u16string WindowsFolder() {
  std::string folder = EnvironmentValue("windir");
  return AnsiToWide(folder.empty() ? "C:\\WINDOWS" : folder.c_str());
}

namespace {

// The profile's entry of a drive ('\\' for UNC paths), parsed.
Volume DriveEntry(char16_t drive, bool host) {
  // Every UNC path shares the "unc" entry.
  if (drive == u'\\') return ParseDrive(ProfileValue("drives", "unc", kDefaultDrive));
  // Only the host-mapped drive can fall through to C's entry when its own is missing; other drives
  // get kDefaultDrive unless their entry is explicitly empty.
  std::string entry = ProfileValue("drives", std::string(1, static_cast<char>(drive)), host ? "" : kDefaultDrive);
  if (entry.empty()) entry = ProfileValue("drives", "C", kDefaultDrive);
  return ParseDrive(entry);
}

// DriveEntry, worked out again only when the profile may have changed: every file call
// that records security asks.
Volume CachedDriveEntry(char16_t drive, bool host) {
  // Never destroyed: product statics call the layer after main returns.
  struct Cache {
    std::mutex lock;
    std::map<std::pair<char16_t, bool>, std::pair<unsigned, Volume>> entries;  // with their generation
  };
  static Cache* const cache = new Cache;
  // The generation is read before the lookup, and an entry stored under an older generation is
  // worked out again.
  const unsigned generation = ProfileGeneration();
  {
    std::lock_guard<std::mutex> guard(cache->lock);
    const auto found = cache->entries.find({drive, host});
    // Returns a copy, so VolumeOfPath can set root without touching the cache.
    if (found != cache->entries.end() && found->second.first == generation) return found->second.second;
  }
  // Parsed without the lock held, so two threads may both parse the entry; the later store wins.
  Volume volume = DriveEntry(drive, host);
  std::lock_guard<std::mutex> guard(cache->lock);
  cache->entries[{drive, host}] = {generation, volume};
  return volume;
}

}  // namespace

// A letter drive must be the host-mapped drive or have a "drive_x" folder under RootFile, or no
// volume is returned; UNC roots skip that check.
std::optional<Volume> VolumeOfPath(const std::u16string& path) {
  std::u16string root = RootOf(FullWindowsPath(path));
  if (root.empty()) return std::nullopt;
  bool host = false;
  if (root[0] != u'\\') {
    const char letter = static_cast<char>(root[0]);
    host = root[0] == HostDriveLetter() && HostDriveMapped();
    // letter + 32 lowers an upper-case letter, so 'C' gives "drive_c".
    if (!host && !IsFolder(RootFile(std::string("drive_") + static_cast<char>(letter + 32)))) return std::nullopt;
  }
  Volume volume = CachedDriveEntry(root[0], host);
  // root comes from the path given here, never from the cache.
  volume.root = root;
  return volume;
}

}  // namespace winplat

BOOL WINAPI GetVolumePathNameA(LPCSTR fileName, LPSTR volumePathName, DWORD bufferLength) {
  if (fileName == nullptr) return winplat::FailWith(ERROR_INVALID_PARAMETER);
  return winplat::VolumePath(winplat::AnsiToWide(fileName), volumePathName, bufferLength, "GetVolumePathNameA",
                             &winplat::ToAnsi);
}

BOOL WINAPI GetVolumePathNameW(LPCWSTR fileName, LPWSTR volumePathName, DWORD bufferLength) {
  if (fileName == nullptr) return winplat::FailWith(ERROR_INVALID_PARAMETER);
  return winplat::VolumePath(std::u16string(fileName), volumePathName, bufferLength, "GetVolumePathNameW",
                             &winplat::ToWide);
}

// Applies the same root checks as GetVolumeInformation; UNC and the host drive report
// DRIVE_REMOTE, and any other letter reports DRIVE_FIXED.
UINT WINAPI GetDriveTypeA(LPCSTR rootPathName) {
  using namespace winplat;
  const std::u16string given = rootPathName ? AnsiToWide(rootPathName) : RootOf(FullWindowsPath(u"."));
  const std::u16string root = RootOf(FullWindowsPath(given));
  if (given.empty() || given.back() != u'\\' || !SamePathText(FullWindowsPath(given), root) || !VolumeOfPath(root))
    return DRIVE_NO_ROOT_DIR;
  return root[0] == u'\\' || root[0] == HostDriveLetter() ? DRIVE_REMOTE : DRIVE_FIXED;
}

BOOL WINAPI GetVolumeInformationA(LPCSTR rootPathName, LPSTR volumeNameBuffer, DWORD volumeNameSize,
                                  LPDWORD volumeSerialNumber, LPDWORD maximumComponentLength, LPDWORD fileSystemFlags,
                                  LPSTR fileSystemNameBuffer, DWORD fileSystemNameSize) {
  // A null name is passed on as null so the current directory is used; the empty string is not
  // read then.
  std::u16string root = rootPathName ? winplat::AnsiToWide(rootPathName) : u"";
  return winplat::VolumeInformation(rootPathName ? &root : nullptr, volumeNameBuffer, volumeNameSize,
                                    volumeSerialNumber, maximumComponentLength, fileSystemFlags, fileSystemNameBuffer,
                                    fileSystemNameSize, "GetVolumeInformationA", &winplat::ToAnsi);
}

BOOL WINAPI GetVolumeInformationW(LPCWSTR rootPathName, LPWSTR volumeNameBuffer, DWORD volumeNameSize,
                                  LPDWORD volumeSerialNumber, LPDWORD maximumComponentLength, LPDWORD fileSystemFlags,
                                  LPWSTR fileSystemNameBuffer, DWORD fileSystemNameSize) {
  std::u16string root = rootPathName ? std::u16string(rootPathName) : u"";
  return winplat::VolumeInformation(rootPathName ? &root : nullptr, volumeNameBuffer, volumeNameSize,
                                    volumeSerialNumber, maximumComponentLength, fileSystemFlags, fileSystemNameBuffer,
                                    fileSystemNameSize, "GetVolumeInformationW", &winplat::ToWide);
}
