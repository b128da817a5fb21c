/*
 * Puts the installation folder on the search path. On Windows NT it edits the PATH registry values
 * and broadcasts the change; elsewhere it appends a line to C:\AUTOEXEC.BAT. Every read or write
 * failure is absorbed, so the caller learns nothing of the outcome.
 */
#include "installer/client/path_edit.h"

#include <exception>
#include <vector>

#include "VoRarEzu/text/string_helpers.h"
#include "win/user_broadcast.h"
#include "win/win.h"
#include "winwrap/file.h"
#include "winwrap/registry.h"
#include "winwrap/whole_file.h"
#include "zizer/os_version.h"

namespace {

bool HasControlCharacter(const std::string& text) {
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

bool EqualsIgnoringCase(const std::string& a, const std::string& b) { return ToLowerCopy(a) == ToLowerCopy(b); }

bool StartsWithPath(const std::string& line) {
  return line.size() >= 4 && EqualsIgnoringCase(line.substr(0, 4), "PATH");
}

// A PATH value of the registry: its text and the read's code (0 read, 2 missing).
struct PathValue {
  std::string text;
  DWORD status = 0;
  // True only when the read succeeded and one entry equals the folder.
  bool holds = false;
};

PathValue ReadPathValue(const char* key, const std::string& folder) {
  PathValue value;
  RUDuv::RegQueryKeyEx reader(key, "PATH", value.text, false);
  value.status = reader.GetCode();
  // Text from a failed read is discarded, so an append never builds on it.
  if (value.status != ERROR_SUCCESS) value.text.clear();
  value.holds = value.status == ERROR_SUCCESS && PathListHolds(value.text, folder);
  return value;
}

bool WritePathValue(const char* key, const std::string& text) {
  return RUDuv::RegValueWriter(key, "PATH", text, true).Succeeded();
}

void AddToRegistryPath(const std::string& folder, bool allUsers) {
  const PathValue machine = ReadPathValue(kMachinePathKey, folder);
  const PathValue user = ReadPathValue(kUserPathKey, folder);
  bool inMachine = machine.holds;
  bool changed = false;
  // An all-users run whose machine value already has the folder does nothing more. The machine
  // value is written only when it was read or is missing; any other read error skips it.
  if (allUsers) {
    if (inMachine) return;
    if (machine.status == ERROR_SUCCESS || machine.status == ERROR_FILE_NOT_FOUND)
      inMachine = changed = WritePathValue(kMachinePathKey, AppendPathEntry(machine.text, folder));
  }
  // Written when the machine value still lacks the folder (per-user run, or a failed or skipped
  // machine write), the user value lacks it too, and it was read or is missing. Example: a
  // per-user run with the folder already in the machine value writes nothing.
  if (!inMachine && !user.holds && (user.status == ERROR_SUCCESS || user.status == ERROR_FILE_NOT_FOUND))
    changed = WritePathValue(kUserPathKey, AppendPathEntry(user.text, folder));
  if (changed) {
    // Sent only after a write, waiting at most 2000 ms per window, so running programs can reread
    // the environment.
    DWORD_PTR result = 0;
    SendMessageTimeoutA(HWND_BROADCAST, WM_WININICHANGE, 0, reinterpret_cast<LPARAM>("Environment"), SMTO_NORMAL, 2000,
                        &result);
  }
}

std::string ReadAutoexec() {
  try {
    const CryptoPP::SecByteBlock bytes =
        ReadWholeFile2(CodePageText(kAutoexecPath, sizeof kAutoexecPath - 1, GetACP()), kAutoexecReadLimit, false);
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  } catch (const std::exception&) {
    return "";
  }
}

void AppendToAutoexec(const std::string& text) {
  try {
    RUDuv::File file;
    // OPEN_ALWAYS creates the file when it is missing. The write goes at FILE_END with offset 0,
    // after the existing text, and any exception is swallowed.
    file.Open(CodePageText(kAutoexecPath, sizeof kAutoexecPath - 1, GetACP()), GENERIC_WRITE, OPEN_ALWAYS,
              FILE_ATTRIBUTE_NORMAL, 0, nullptr);
    LONGLONG offset = 0;
    file.Write(text.data(), static_cast<DWORD>(text.size()), offset, FILE_END, true);
  } catch (const std::exception&) {
  }
}

void AddToAutoexec(const std::string& folder) {
  char shortFolder[MAX_PATH + 1] = {};
  const DWORD length = GetShortPathNameA(folder.c_str(), shortFolder, sizeof shortFolder);
  // 0 is a failure; a length that does not fit left the buffer unfilled.
  if (length == 0 || length >= sizeof shortFolder) return;
  const std::string shortText(shortFolder, length);
  // A short form holding "%" or "&" is never written.
  if (!IsPlainBatchEntry(shortText)) return;
  if (AutoexecHasFolder(ReadAutoexec(), folder, shortText)) return;
  AppendToAutoexec(AutoexecPathLine(shortText));
}

}  // namespace

bool PathListHolds(const std::string& value, const std::string& folder) {
  // Nothing is trimmed, so "C:\T\" does not match "C:\T".
  for (const std::string& entry : SplitText(value, ';'))
    if (EqualsIgnoringCase(entry, folder)) return true;
  return false;
}

std::string AppendPathEntry(const std::string& value, const std::string& folder) {
  // Example: "" gives "C:\T"; "C:\A" gives "C:\A;C:\T".
  return value.empty() ? folder : value + ";" + folder;
}

bool IsPlainPathEntry(const std::string& folder) {
  return folder.find_first_of(";%") == std::string::npos && !HasControlCharacter(folder);
}

bool AutoexecHasFolder(const std::string& text, const std::string& folder, const std::string& shortFolder) {
  bool found = false;
  for (const std::string& rawLine : SplitText(text, '\n')) {
    // Example: "PATH=%PATH%;C:\PROGRA~1\T" sets found. A later "PATH=C:\DOS" is an assignment
    // without %PATH% and clears it. "PATH %PATH%;C:\DOS" has no "=" and leaves found as it is.
    const std::string line = TrimRight(TrimLeft(rawLine));
    if (!StartsWithPath(line)) continue;
    bool inLine = false;
    bool isAssignment = false;
    const size_t equals = line.find('=');
    if (equals != std::string::npos) {
      isAssignment = true;
      if (equals + 1 < line.size()) {
        std::string value = TrimLeft(line.substr(equals + 1));
        // One double quote is dropped from each end before the entries are split.
        if (!value.empty() && value.front() == '"') value.erase(0, 1);
        if (!value.empty() && value.back() == '"') value.pop_back();
        for (const std::string& entry : SplitText(value, ';')) {
          if (EqualsIgnoringCase(entry, "%PATH%")) isAssignment = false;
          if (EqualsIgnoringCase(entry, folder) || EqualsIgnoringCase(entry, shortFolder)) inLine = true;
        }
        if (inLine) {
          found = true;
          continue;
        }
      }
    }
    // A later PATH line that does not extend %PATH% replaces the earlier one.
    if (found && isAssignment) found = false;
  }
  return found;
}

// The leading CRLF starts a fresh line even when the file does not end with a line break, e.g.
// "C:\PROGRA~1\T" gives "\r\nPATH=%PATH%;C:\PROGRA~1\T\r\n".
std::string AutoexecPathLine(const std::string& shortFolder) { return "\r\nPATH=%PATH%;" + shortFolder + "\r\n"; }

bool IsPlainBatchEntry(const std::string& shortFolder) {
  return shortFolder.find_first_of("%&") == std::string::npos && !HasControlCharacter(shortFolder);
}

void AddInstallDirToPath(const std::string& folder, bool allUsers) {
  // Only the platform id decides; the version numbers are not looked at.
  if (OsVersionCache::Instance()->Get().first == VER_PLATFORM_WIN32_NT) {
    if (IsPlainPathEntry(folder)) AddToRegistryPath(folder, allUsers);
  } else {
    AddToAutoexec(folder);
  }
}
