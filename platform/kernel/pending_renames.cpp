// Work left for the next start: MoveFileExA(path, NULL, MOVEFILE_DELAY_UNTIL_REBOOT)
// on NT, and carrying out what waits (NT: "PendingFileRenameOperations" of Session
// Manager; 9x: the [Rename] section of WININIT.INI in the Windows folder).
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "win/win.h"
#include "winplat/faults.h"
#include "winplat/file_system.h"
#include "winplat/machine.h"
#include "winplat/paths.h"
#include "winplat/registry.h"
#include "winplat/whole_files.h"

namespace winplat {

namespace {

const char* const kSessionManager = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";
const char* const kPendingValue = "PendingFileRenameOperations";

bool IsNtPlatform() { return ProfileNumber("os", "platform", VER_PLATFORM_WIN32_NT) == VER_PLATFORM_WIN32_NT; }

// Makes sure the current user may write the value: KEY_SET_VALUE on the key, or
// KEY_CREATE_SUB_KEY where the missing key would be made.
DWORD PrepareSessionManager() {
  if (!hive::FindKey("HKLM", kSessionManager)) {
    auto parent = hive::KeySecurityOf("HKLM", hive::DeepestExisting("HKLM", kSessionManager));
    if (!parent || !KeyAccessAllowed(*parent, KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
    hive::CreateKey("HKLM", kSessionManager, nullptr);
  }
  auto security = hive::KeySecurityOf("HKLM", kSessionManager);
  if (!security || !KeyAccessAllowed(*security, KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  return ERROR_SUCCESS;
}

// A deletion: a file, or a folder that is empty by now.
void DeleteAtRestart(const std::string& windowsPath) {
  HostPath host = MapToHost(AnsiToWide(windowsPath.c_str()));
  struct stat st;
  if (host.error || !host.exists || lstat(host.path.c_str(), &st) != 0) return;
  if (!S_ISDIR(st.st_mode) && !IsReplaceableEntry(st.st_mode)) return;  // never a device or a pipe
  bool done = S_ISDIR(st.st_mode) ? rmdir(host.path.c_str()) == 0 : unlink(host.path.c_str()) == 0;
  if (done) ForgetFileSecurity(WindowsPathOfHost(host.path));
}

// Only a file, a link or a folder moves, and only a file or a link is replaced.
void RenameAtRestart(const std::string& from, const std::string& to) {
  std::string target = to.rfind('!', 0) == 0 ? to.substr(1) : to;  // "!": replace an existing target
  const HostPath source = MapToHost(AnsiToWide(from.c_str())), destination = MapToHost(AnsiToWide(target.c_str()));
  struct stat st;
  if (source.error || destination.error || lstat(source.path.c_str(), &st) != 0) return;
  if (!IsReplaceableEntry(st.st_mode) && !S_ISDIR(st.st_mode)) return;
  if (lstat(destination.path.c_str(), &st) == 0 && !IsReplaceableEntry(st.st_mode)) return;
  std::rename(source.path.c_str(), destination.path.c_str());
}

std::string WithoutObjectPrefix(const std::string& path) {
  return path.rfind("\\??\\", 0) == 0 ? path.substr(4) : path;
}

// Removes from `list` the first of each of `done` (pairs as the list holds them).
void RemovePairs(std::vector<std::string>& list, const std::vector<std::string>& done) {
  for (size_t d = 0; d + 1 < done.size(); d += 2) {
    for (size_t i = 0; i + 1 < list.size(); i += 2) {
      if (list[i] == done[d] && list[i + 1] == done[d + 1]) {
        list.erase(list.begin() + static_cast<long>(i), list.begin() + static_cast<long>(i) + 2);
        break;
      }
    }
  }
}

// Carries out the list, then takes off it what was carried out, in one change: an
// entry another process added meanwhile waits for the next start.
void CarryOutNt() {
  auto value = hive::GetValue("HKLM", kSessionManager, kPendingValue);
  if (!value) return;
  const std::vector<std::string> strings = MultiStrings(value->data);
  for (size_t i = 0; i + 1 < strings.size(); i += 2) {
    if (strings[i + 1].empty())
      DeleteAtRestart(WithoutObjectPrefix(strings[i]));
    else
      RenameAtRestart(WithoutObjectPrefix(strings[i]), WithoutObjectPrefix(strings[i + 1]));
  }
  hive::ChangeValue("HKLM", kSessionManager, kPendingValue, [&](std::optional<HiveValue>& now) {
    if (!now) return false;
    std::vector<std::string> left = MultiStrings(now->data);
    RemovePairs(left, strings);
    if (left.size() < 2)
      now.reset();  // no pair left (a lone string cannot be carried out)
    else
      now->data = MultiData(left);
    return true;
  });
}

// The lines of WININIT.INI's [Rename], whole, however long.
std::vector<std::string> RenameLines() {
  std::vector<char> block(32768);
  DWORD length = 0;
  for (;;) {
    const DWORD size = static_cast<DWORD>(block.size());
    length = GetPrivateProfileSectionA("Rename", block.data(), size, "WININIT.INI");
    if (length + 2 < size) break;
    block.resize(block.size() * 2);  // cut at a line: read again with more room
  }
  std::vector<std::string> lines;
  for (const char* line = block.data(); line < block.data() + length && *line; line += std::strlen(line) + 1)
    lines.push_back(line);
  return lines;
}

// WININIT.INI: "target=source" lines; the target "NUL" deletes the source. The lines
// carried out are taken off the section in one change of the file, which waits for its
// gate outside the machine's lock as every change of a file does; others stay.
DWORD CarryOut9x() {
  const std::vector<std::string> lines = RenameLines();
  if (lines.empty()) return ERROR_SUCCESS;
  for (const std::string& text : lines) {
    size_t eq = text.find('=');
    if (eq == std::string::npos) continue;
    std::string target = text.substr(0, eq), source = text.substr(eq + 1);
    if (SamePathText(AnsiToWide(target.c_str()), u"NUL"))
      DeleteAtRestart(source);
    else
      RenameAtRestart(source, target);
  }
  const BOOL written = ChangeProfileSection("Rename", "WININIT.INI", [&](std::vector<std::string>& left) {
    for (const std::string& done : lines)
      if (auto it = std::find(left.begin(), left.end(), done); it != left.end()) left.erase(it);
  });
  return written ? ERROR_SUCCESS : GetLastError();
}

}  // namespace

DWORD CarryOutPendingRenames() {
  try {
    CarryOutNt();
  } catch (const HiveError& error) {
    return error.Code();  // a damaged hive, or one that cannot be written
  }
  return CarryOut9x();
}

}  // namespace winplat

BOOL WINAPI MoveFileExA(LPCSTR existingFileName, LPCSTR newFileName, DWORD flags) {
  using namespace winplat;
  auto fail = [](DWORD code) {
    SetLastError(code);
    return FALSE;
  };
  if (auto code = Faults().Check("MoveFileExA", existingFileName ? existingFileName : "")) return fail(*code);
  if (newFileName != nullptr && !(flags & MOVEFILE_DELAY_UNTIL_REBOOT)) {
    const DWORD code = RenameFile(existingFileName, newFileName, flags);
    return code ? fail(code) : TRUE;
  }
  if (!IsNtPlatform()) return fail(ERROR_CALL_NOT_IMPLEMENTED);
  if (existingFileName == nullptr || *existingFileName == '\0' || newFileName != nullptr ||
      flags != MOVEFILE_DELAY_UNTIL_REBOOT)
    return fail(ERROR_INVALID_PARAMETER);
  if (DWORD code = CheckPathLength(AnsiToWide(existingFileName))) return fail(code);
  if (DWORD code = CheckNameCharacters(AnsiToWide(existingFileName))) return fail(code);
  try {
    if (DWORD code = PrepareSessionManager()) return fail(code);
    const std::string entry = "\\??\\" + WideToAnsi(FullWindowsPath(AnsiToWide(existingFileName)));
    const bool keyFound =
        hive::ChangeValue("HKLM", kSessionManager, kPendingValue, [&](std::optional<HiveValue>& value) {
          std::vector<std::string> strings;
          if (value) strings = MultiStrings(value->data);
          strings.push_back(entry);
          strings.push_back("");
          value = HiveValue{kPendingValue, REG_MULTI_SZ, MultiData(strings)};
          return true;
        });
    if (!keyFound) return fail(ERROR_FILE_NOT_FOUND);  // removed since it was made
  } catch (const HiveError& error) {
    return fail(error.Code());  // a damaged hive, or one that cannot be written
  }
  return TRUE;
}
