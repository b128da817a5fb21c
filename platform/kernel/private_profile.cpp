// INI files as Windows keeps them: "[section]" lines, each followed by its lines up to
// the next section. Lines stay as written (a section may hold one key many times, as
// WININIT.INI's [Rename] does); files are written with CR LF. Every reader of any
// process is given the old text or the new one of a write, never a mix: readers and
// writers take the file's gate, and a write in the file's place keeps both texts in
// its journal until it is done (whole_files.h).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "file_shares.h"
#include "win/win.h"
#include "winplat/faults.h"
#include "winplat/file_system.h"
#include "winplat/files.h"
#include "winplat/machine.h"
#include "winplat/paths.h"
#include "winplat/whole_files.h"

namespace {

using winplat::HostPath;

typedef std::vector<std::string> Lines;

std::string Trim(const std::string& text) {
  size_t b = text.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  return text.substr(b, text.find_last_not_of(" \t\r") - b + 1);
}

bool SameText(const std::string& a, const std::string& b) {
  return winplat::SamePathText(winplat::AnsiToWide(a.c_str()), winplat::AnsiToWide(b.c_str()));
}

// A file name without a folder is in the Windows folder.
HostPath Locate(const char* fileName) {
  std::u16string name = winplat::AnsiToWide(fileName);
  if (name.find_first_of(u"\\/:") == std::u16string::npos) name = winplat::WindowsFolder() + u"\\" + name;
  return winplat::MapToHost(name);
}

Lines SplitLines(const std::string& text) {
  Lines lines;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

// The Windows code of an errno; 0 for none.
DWORD CodeOf(int error) { return error ? winplat::FileErrorFromErrno(error) : 0; }

// The text of the INI file at `path` (its links followed) as a reader is given it: 0,
// ERROR_FILE_NOT_FOUND for no file, or the code it cannot be read with. It is read
// under the file's gate taken shared, which every write of these calls holds alone;
// while the gate is busy, or a rewrite of the file was cut short, under the machine's
// lock, which every write holds throughout, and then what the cut rewrite left is
// settled. A reader that may not take the machine's lock waits for the gate (for a
// while; else ERROR_SHARING_VIOLATION) and is given what a cut rewrite left as its
// journal tells.
// Faults: "GetPrivateProfileSectionA" matching "under the gate", a point where a reader
// holds the gate shared (for a reader that takes its time there).
DWORD ReadText(const std::string& path, std::string& text) {
  {
    winplat::FileGate gate;
    const DWORD code = gate.OpenShared(path);
    if (code == ERROR_FILE_NOT_FOUND) return code;
    if (code == 0) winplat::Faults().Check("GetPrivateProfileSectionA", "under the gate");
    if (code == 0 && !winplat::RewriteCutShort(gate.Fd())) return CodeOf(winplat::ReadToEnd(gate.Fd(), text));
  }
  winplat::MachineLock machine;
  winplat::FileGate gate;
  int fd = -1;
  if (machine.Error()) {
    const DWORD code = gate.OpenShared(path, true);
    if (code) return code == winplat::FileGate::kBusy ? ERROR_SHARING_VIOLATION : code;
    fd = gate.Fd();
  } else if (gate.Open(path, false) == 0) {   // never waiting on the gate under the lock
    winplat::SettleRewrite(gate.Fd(), path);  // else the journal still gives the text
    fd = gate.Fd();
  } else if (int error = winplat::OpenMachineFile(path, fd)) {
    return CodeOf(error);
  }
  const int error = winplat::ReadRewrittenFile(fd, text);
  if (fd != gate.Fd()) close(fd);
  return CodeOf(error);
}

// What a change of an INI file answers besides 0 and the Windows codes: its gate was
// busy under the machine's lock (it is waited for outside it), or the file came or went
// meanwhile; then it is looked at again.
constexpr DWORD kBusy = winplat::FileGate::kBusy;
constexpr DWORD kAgain = winplat::FileGate::kMoved;
constexpr int kChangeTries = 1000;

// Rewrites the file gated as `gated`, which holds `old`, to `text` in its place, so that
// the handles that hold it open and its other names see the change: 0, kAgain when
// `path` names another file, or the code of the failure.
DWORD WriteInPlace(int gated, const std::string& path, const std::string& old, const std::string& text) {
  const int fd = open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return winplat::FileErrorFromErrno(errno);
  struct stat named, held;
  int error = fstat(fd, &named) == 0 && fstat(gated, &held) == 0 ? 0 : errno;
  const bool same = !error && named.st_dev == held.st_dev && named.st_ino == held.st_ino;
  if (same) error = winplat::RewriteOpenFile(fd, old, text);
  close(fd);
  return error ? winplat::FileErrorFromErrno(error) : same ? 0 : kAgain;
}

// Whether the gated file is written in its place: while it has other names, or handles
// hold it open. A killed writer's temporary that is a second name goes first.
bool WrittenInPlace(int gated, const std::string& path) {
  struct stat st;
  if (fstat(gated, &st) == 0 && st.st_nlink > 1) {
    winplat::RemoveDeadTemporaries(path);
    if (fstat(gated, &st) == 0 && st.st_nlink > 1) return true;
  }
  return winplat::NotOpenElsewhere(gated) != 0;
}

bool IsSectionLine(const std::string& line) {
  std::string t = Trim(line);
  return !t.empty() && t.front() == '[';
}

// [first, last) of the section's lines after its "[name]" line; first is npos when
// the section is missing.
std::pair<size_t, size_t> FindSection(const Lines& lines, const std::string& section) {
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string t = Trim(lines[i]);
    size_t close = t.find(']');
    if (t.empty() || t.front() != '[' || close == std::string::npos) continue;
    if (!SameText(Trim(t.substr(1, close - 1)), section)) continue;
    size_t end = i + 1;
    while (end < lines.size() && !IsSectionLine(lines[end])) ++end;
    return {i + 1, end};
  }
  return {std::string::npos, std::string::npos};
}

// Reads, changes and writes an INI file, under the machine's lock so that the changes
// of its processes to one file follow each other; false with the last error on
// failure. A file that exists but cannot be read is left as it is. A file nobody holds
// open is replaced whole (a crash leaves the old one or the new one); one that handles
// hold open, or that has other names (links), is rewritten in its place
// (RewriteOpenFile), so that each of them sees the change. A file missing at the look
// is made only while its name is free. What a killed write left is settled first.
template <typename Change>
BOOL ChangeFile(const char* call, const char* section, const char* fileName, Change change) {
  if (auto code = winplat::Faults().Check(call, fileName ? fileName : "")) {
    SetLastError(*code);
    return FALSE;
  }
  if (section == nullptr || fileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  HostPath file = Locate(fileName);
  if (file.error) {
    SetLastError(file.error);
    return FALSE;
  }
  // A link is written through: what it names changes, the link stays.
  const std::string path = winplat::FollowLinks(file.path);
  const auto once = [&]() -> DWORD {
    winplat::MachineLock machine;
    if (machine.Error()) return machine.Code();  // the transcript names the lock
    winplat::SettleCutRenames();
    // The file is written as an open for writing would: not past a handle that refuses
    // to share it, nor with the read-only attribute. Under the file's gate, no open of
    // any process comes between the check and the file's change.
    if (winplat::PathIsLocked(winplat::WindowsPathOfHost(file.path), file.path)) return ERROR_SHARING_VIOLATION;
    struct stat st;
    winplat::FileGate gate;
    const bool found = lstat(path.c_str(), &st) == 0, missing = !found && errno == ENOENT;
    if (found && S_ISREG(st.st_mode)) {
      DWORD code = gate.Open(path, machine.Nested());
      if (code == ERROR_FILE_NOT_FOUND) return kAgain;
      if (!code) code = winplat::SharesWithOpens(gate.Fd(), {true, true, FILE_SHARE_READ | FILE_SHARE_WRITE});
      if (code) return code;
      if (int error = winplat::SettleRewrite(gate.Fd(), path)) return winplat::FileErrorFromErrno(error);
    }
    if (stat(path.c_str(), &st) == 0 && winplat::HasReadOnlyAttribute(st.st_mode)) return ERROR_ACCESS_DENIED;
    std::string old;
    unsigned mode = 0666;
    if (int error = winplat::ReadFileWhole(path, old, &mode); error && error != ENOENT)
      return winplat::FileErrorFromErrno(error);
    Lines lines = SplitLines(old);
    change(lines);
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    if (missing)
      return winplat::WriteNewFileWhole(path, text, mode) ? 0
             : errno == EEXIST                            ? kAgain
                                                          : winplat::FileErrorFromErrno(errno);
    if (gate.Fd() >= 0 && WrittenInPlace(gate.Fd(), path)) return WriteInPlace(gate.Fd(), path, old, text);
    return winplat::WriteFileWhole(path, text, mode) ? 0 : winplat::FileErrorFromErrno(errno);
  };
  // A turn at the file's gate, once it was found busy, keeps new readers from it.
  winplat::GateTurns turns;
  for (int tries = 0; tries < kChangeTries; ++tries) {
    const DWORD code = once();
    if (code == kBusy) turns.Await(path);
    if (code == kBusy || code == kAgain) continue;
    if (code) SetLastError(code);
    return code ? FALSE : TRUE;
  }
  SetLastError(ERROR_SHARING_VIOLATION);
  return FALSE;
}

// The section's lines, with a "[section]" line added at the end when it is missing.
std::pair<size_t, size_t> SectionForWriting(Lines& lines, const std::string& section) {
  auto range = FindSection(lines, section);
  if (range.first != std::string::npos) return range;
  lines.push_back("[" + section + "]");
  return {lines.size(), lines.size()};
}

void EraseSection(Lines& lines, const std::string& section) {
  auto range = FindSection(lines, section);
  if (range.first != std::string::npos)
    lines.erase(lines.begin() + static_cast<long>(range.first - 1), lines.begin() + static_cast<long>(range.second));
}

std::string KeyOf(const std::string& line) { return Trim(line.substr(0, line.find('='))); }

// A line as GetPrivateProfileSectionA gives it: trimmed, ended at its first zero byte
// (which would otherwise end the block there); empty lines are no entries.
std::string EntryOf(const std::string& line) { return Trim(line.substr(0, line.find('\0'))); }

}  // namespace

DWORD WINAPI GetPrivateProfileSectionA(LPCSTR appName, LPSTR returnedString, DWORD size, LPCSTR fileName) {
  if (auto code = winplat::Faults().Check("GetPrivateProfileSectionA", fileName ? fileName : "")) {
    SetLastError(*code);
    return 0;
  }
  if (returnedString == nullptr || size == 0) return 0;
  returnedString[0] = '\0';
  if (size > 1) returnedString[1] = '\0';
  if (appName == nullptr || fileName == nullptr) return 0;
  HostPath file = Locate(fileName);
  if (file.error || !file.exists) return 0;
  std::string text;
  if (const DWORD code = ReadText(winplat::FollowLinks(file.path), text)) {
    SetLastError(code);
    return 0;
  }
  const Lines lines = SplitLines(text);
  auto range = FindSection(lines, appName);
  if (range.first == std::string::npos) return 0;
  DWORD used = 0;
  for (size_t i = range.first; i < range.second; ++i) {
    const std::string line = EntryOf(lines[i]);
    if (line.empty()) continue;
    if (size < 2 || used + line.size() + 2 > size) {
      // Cut at a line: the lines that fit, then zeros, and the size less 2.
      std::memset(returnedString + used, 0, size - used);
      return size >= 2 ? size - 2 : 0;
    }
    std::memcpy(returnedString + used, line.c_str(), line.size() + 1);
    used += static_cast<DWORD>(line.size() + 1);
  }
  returnedString[used] = '\0';
  return used;
}

BOOL WINAPI WritePrivateProfileSectionA(LPCSTR appName, LPCSTR string, LPCSTR fileName) {
  return ChangeFile("WritePrivateProfileSectionA", appName, fileName, [&](Lines& lines) {
    if (string == nullptr) {
      EraseSection(lines, appName);
      return;
    }
    Lines block;
    for (const char* p = string; *p; p += std::strlen(p) + 1) block.push_back(p);
    auto range = SectionForWriting(lines, appName);
    lines.erase(lines.begin() + static_cast<long>(range.first), lines.begin() + static_cast<long>(range.second));
    lines.insert(lines.begin() + static_cast<long>(range.first), block.begin(), block.end());
  });
}

BOOL WINAPI WritePrivateProfileStringA(LPCSTR appName, LPCSTR keyName, LPCSTR string, LPCSTR fileName) {
  return ChangeFile("WritePrivateProfileStringA", appName, fileName, [&](Lines& lines) {
    if (keyName == nullptr) {
      EraseSection(lines, appName);
      return;
    }
    if (string == nullptr) {
      auto range = FindSection(lines, appName);
      for (size_t i = range.first; i != std::string::npos && i < range.second;) {
        if (SameText(KeyOf(lines[i]), keyName)) {
          lines.erase(lines.begin() + static_cast<long>(i));
          --range.second;
        } else {
          ++i;
        }
      }
      return;
    }
    std::string line = std::string(keyName) + "=" + string;
    auto range = SectionForWriting(lines, appName);
    for (size_t i = range.first; i < range.second; ++i) {
      if (lines[i].find('=') != std::string::npos && SameText(KeyOf(lines[i]), keyName)) {
        lines[i] = line;
        return;
      }
    }
    lines.insert(lines.begin() + static_cast<long>(range.second), line);
  });
}

BOOL winplat::ChangeProfileSection(const char* section, const char* fileName,
                                   const std::function<void(std::vector<std::string>&)>& change) {
  return ChangeFile("WritePrivateProfileSectionA", section, fileName, [&](Lines& lines) {
    Lines entries;
    const auto range = FindSection(lines, section);
    for (size_t i = range.first; i != std::string::npos && i < range.second; ++i)
      if (std::string entry = EntryOf(lines[i]); !entry.empty()) entries.push_back(std::move(entry));
    change(entries);
    if (entries.empty()) {
      EraseSection(lines, section);
      return;
    }
    const auto kept = SectionForWriting(lines, section);
    lines.erase(lines.begin() + static_cast<long>(kept.first), lines.begin() + static_cast<long>(kept.second));
    lines.insert(lines.begin() + static_cast<long>(kept.first), entries.begin(), entries.end());
  });
}
