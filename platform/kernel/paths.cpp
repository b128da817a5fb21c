// Windows paths on the host: full forms, drive mapping and case-insensitive lookup.
#include "winplat/paths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <vector>

#include "codepages.h"
#include "win/kernel.h"
#include "winplat/file_system.h"
#include "winplat/machine.h"

namespace winplat {

namespace {

const std::u16string kSep = u"\\";

// Uppercases ASCII a-z and Latin-1 0xE0-0xFE except 0xF7. For example, 0xE9 becomes 0xC9. Every
// other unit, 0xFF included, is left as it is.
char16_t FoldUnit(char16_t c) {
  if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 32);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 32);
  return c;
}

bool StartsWith(const std::u16string& text, const std::u16string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

bool IsDriveLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

// Empty parts are kept, because the loop also runs at start == size: "a\\" gives {"a", ""}, and ""
// gives {""}. Callers drop the empty ones themselves.
std::vector<std::u16string> Split(const std::u16string& text) {
  std::vector<std::u16string> parts;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(u'\\', start);
    if (end == std::u16string::npos) end = text.size();
    parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::u16string CurrentDirectory() {
  char buf[4096];
  // If the working folder cannot be read, the result falls back to "Z:\\".
  if (!getcwd(buf, sizeof buf)) return u"Z:\\";
  // The Windows spelling of the last folder seen, while the profile stays as it was.
  // Never destroyed: product statics call the layer after main returns.
  struct Seen {
    std::mutex lock;
    unsigned generation = 0;
    std::string host;
    std::u16string windows;
  };
  static Seen* const seen = new Seen;
  const unsigned generation = ProfileGeneration();
  {
    std::lock_guard<std::mutex> guard(seen->lock);
    // The cache answers only while both the profile generation and the host folder match. The lock
    // is released during the conversion below, so two threads may both convert; each stores the
    // same result.
    if (seen->generation == generation && seen->host == buf) return seen->windows;
  }
  std::u16string windows = WindowsPathOfHost(buf);
  std::lock_guard<std::mutex> guard(seen->lock);
  seen->generation = generation;
  seen->host = buf;
  seen->windows = windows;
  return windows;
}

// "C:" or "\\server\share" of a full path, and the rest after it.
void SplitRoot(const std::u16string& full, std::u16string& root, std::u16string& rest) {
  // "\\\\srv\\sh\\a" finds the server's separator at 5 and the share's at 8, giving root
  // "\\\\srv\\sh" and rest "\\a". Without a share separator the whole text is the root and the
  // rest is empty.
  if (StartsWith(full, u"\\\\")) {
    size_t server = full.find(u'\\', 2);
    size_t share = server == std::u16string::npos ? server : full.find(u'\\', server + 1);
    root = full.substr(0, share);
    rest = share == std::u16string::npos ? u"" : full.substr(share);
    return;
  }
  // A path that is not UNC is taken to start with "X:", so its root is always its first two units.
  root = full.substr(0, 2);
  rest = full.substr(2);
}

std::string JoinHost(const std::string& folder, const std::string& name) {
  // Joining onto "/" avoids a doubled slash, so "/" and "x" give "/x".
  return folder == "/" ? "/" + name : folder + "/" + name;
}

// The disk spelling of `name` in `folder`: exact first, then without regard to
// case; `st` is what lstat gives for it. Returns 0 found, 2 not found, 32 ambiguous.
DWORD FindEntry(const std::string& folder, const std::u16string& name, std::string& found, struct stat& st) {
  std::string exact = WideToHost(name);
  // The exact spelling is tried first, so a name that is also matched by other case variants still
  // resolves without ambiguity.
  if (lstat(JoinHost(folder, exact).c_str(), &st) == 0) {
    found = exact;
    return 0;
  }
  DIR* dir = opendir(folder.c_str());
  if (!dir) return 2;
  int matches = 0;
  while (dirent* entry = readdir(dir)) {
    std::string host = entry->d_name;
    // Each case-insensitive match is counted, and found keeps the last one. Two or more matches
    // give ERROR_SHARING_VIOLATION (32).
    if (host == "." || host == "..") continue;
    if (SamePathText(HostToWide(host), name)) {
      ++matches;
      found = host;
    }
  }
  closedir(dir);
  if (matches == 0) {
    // Short (8.3) names are accepted wherever a path is.
    if (name.find(u'~') == std::u16string::npos) return 2;
    auto longName = LongNameOfShort(folder, name);
    if (!longName) return 2;
    found = *longName;
  } else if (matches > 1) {
    return ERROR_SHARING_VIOLATION;
  }
  // This lstat refills st for the spelling that was actually found, which may be a case variant or
  // the long name of a short one.
  return lstat(JoinHost(folder, found).c_str(), &st) == 0 ? 0 : 2;
}

}  // namespace

char16_t FoldPathUnit(char16_t c) { return FoldUnit(c); }

std::u16string FoldedPathText(const std::u16string& path) {
  std::u16string folded(path);
  for (char16_t& c : folded) c = FoldUnit(c);
  return folded;
}

bool WildcardMatch(const std::u16string& pattern, const std::u16string& name) {
  // Greedy matching that backtracks to the last '*'. For "*.TXT" against "a.txt", the '.' fails on
  // 'a', so the star takes "a" and the rest matches with folded case. Trailing stars are skipped
  // at the end, so "ab*" matches "ab".
  size_t p = 0, n = 0, star = std::u16string::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == u'?' || FoldPathUnit(pattern[p]) == FoldPathUnit(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == u'*') {
      star = p++;
      resume = n;
    } else if (star != std::u16string::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*') ++p;
  return p == pattern.size();
}

bool SamePathText(const std::u16string& a, const std::u16string& b) {
  // Texts of different lengths never match. Otherwise each unit is compared after FoldUnit.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldUnit(a[i]) != FoldUnit(b[i])) return false;
  return true;
}

std::u16string HostToWide(const std::string& text) {
  std::u16string out;
  codepages::Utf8ToUtf16(text, out);
  return out;
}

std::string WideToHost(const std::u16string& text) {
  std::string out;
  codepages::Utf16ToUtf8(text, out);
  return out;
}

std::u16string AnsiToWide(const char* text) {
  if (!text || !*text) return u"";
  // With length -1 the count includes the terminator: "ab" gives n = 3, and the resize drops the
  // terminator to leave 2 units. Null, empty or unconvertible text gives "".
  int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (n <= 0) return u"";
  std::u16string out(static_cast<size_t>(n), u'\0');
  MultiByteToWideChar(CP_ACP, 0, text, -1, out.data(), n);
  out.resize(static_cast<size_t>(n - 1));
  return out;
}

std::string WideToAnsi(const std::u16string& text) {
  if (text.empty()) return "";
  int length = static_cast<int>(text.size());
  // An explicit length means no terminator is counted, so out is exactly n bytes with no trailing
  // zero.
  int n = WideCharToMultiByte(CP_ACP, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return "";
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.data(), length, out.data(), n, nullptr, nullptr);
  return out;
}

std::u16string WindowsPathOfHost(const std::string& hostPath) {
  const std::string drives = RootPath() + "/drive_";
  const std::string unc = RootPath() + "/unc";
  std::string rest;
  std::u16string head;
  const size_t letterAt = drives.size();
  // "<root>/drive_c/x" becomes "C:\\x". The letter must be lowercase and followed by '/' or the
  // end of the path, so "<root>/drive_cd" falls through to the last branch.
  if (hostPath.compare(0, letterAt, drives) == 0 && hostPath.size() > letterAt && hostPath[letterAt] >= 'a' &&
      hostPath[letterAt] <= 'z' && (hostPath.size() == letterAt + 1 || hostPath[letterAt + 1] == '/')) {
    head = std::u16string(1, static_cast<char16_t>(hostPath[letterAt] - 32)) + u":";
    rest = hostPath.substr(letterAt + 1);
  } else if (hostPath.compare(0, unc.size() + 1, unc + "/") == 0) {
    head = u"\\";
    rest = hostPath.substr(unc.size());
  } else {
    head = std::u16string(1, HostDriveLetter()) + u":";
    // Any other host path is placed on the host drive letter. "/" gives an empty rest, so the bare
    // drive gets the separator added below.
    rest = hostPath == "/" ? "" : hostPath;
  }
  std::u16string out = head + HostToWide(rest);
  for (char16_t& c : out)
    if (c == u'/') c = u'\\';
  if (out.size() == 2 && out[1] == u':') out += kSep;
  return out;
}

std::u16string FullWindowsPath(const std::u16string& path) {
  std::u16string p = path;
  for (char16_t& c : p)
    if (c == u'/') c = u'\\';
  if (p.empty()) return u"";
  if (StartsWith(p, u"\\\\?\\") || StartsWith(p, u"\\??\\")) {
    p = p.substr(4);
    if (p.size() >= 4 && SamePathText(p.substr(0, 4), u"UNC\\")) p = u"\\\\" + p.substr(4);
  }
  std::u16string combined;
  if (StartsWith(p, u"\\\\")) {
    combined = p;
  } else if (p.size() >= 2 && IsDriveLetter(p[0]) && p[1] == u':') {
    std::u16string drive(1, FoldUnit(p[0]));
    if (p.size() > 2 && p[2] == u'\\') {
      combined = drive + u":" + p.substr(2);
    } else {
      std::u16string cwd = CurrentDirectory();
      bool sameDrive = cwd.size() >= 2 && FoldUnit(cwd[0]) == drive[0] && cwd[1] == u':';
      // A drive-relative "D:x" follows the working folder only when that folder is on D:.
      // Otherwise it becomes "D:\\x".
      combined = sameDrive ? cwd + kSep + p.substr(2) : drive + u":\\" + p.substr(2);
    }
  } else if (p[0] == u'\\') {
    std::u16string cwd = CurrentDirectory();
    std::u16string root, rest;
    SplitRoot(cwd, root, rest);
    // "\\x" keeps only the working folder's root, whether that is a drive or "\\\\srv\\sh".
    combined = root + p;
  } else {
    combined = CurrentDirectory() + kSep + p;
  }

  std::u16string root, rest;
  SplitRoot(combined, root, rest);
  // Roots taken from the working folder are uppercased here as well, so every drive root leaves
  // uppercase.
  if (root.size() == 2 && root[1] == u':') root[0] = FoldUnit(root[0]);
  bool trailing = !rest.empty() && rest.back() == u'\\';
  std::vector<std::u16string> parts;
  for (std::u16string part : Split(rest)) {
    // ".." drops the previous part but never goes above the root. Empty parts from doubled
    // separators are dropped too.
    if (part == u"..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    while (!part.empty() && (part.back() == u'.' || part.back() == u' ')) part.pop_back();
    if (!part.empty()) parts.push_back(part);
  }
  std::u16string out = root;
  for (const auto& part : parts) out += kSep + part;
  // "C:\\a\\..\\b\\" splits into "", "a", "..", "b" and "". The "a" is pushed, then popped by
  // "..", which leaves "C:\\b"; the trailing separator then gives "C:\\b\\". A bare root also gets
  // its separator.
  if (parts.empty() || trailing) out += kSep;
  return out;
}

DWORD CheckNameCharacters(const std::u16string& path, bool wildcardsInLast) {
  size_t start = 0;
  // The prefix is skipped so its own '?' is not refused.
  if (StartsWith(path, u"\\\\?\\") || StartsWith(path, u"\\??\\")) start = 4;
  const size_t slash = path.find_last_of(u"\\/");
  const size_t last = slash == std::u16string::npos ? start : slash + 1;
  for (size_t i = start; i < path.size(); ++i) {
    const char16_t c = path[i];
    const bool wildcard = c == u'*' || c == u'?';
    // Wildcards are allowed only after the last separator, and only when wildcardsInLast is set.
    // Control units below 32 and |, <, > and " are always refused.
    if (wildcard && wildcardsInLast && i >= last) continue;
    if (c < 32 || wildcard || c == u'|' || c == u'<' || c == u'>' || c == u'"') return ERROR_INVALID_NAME;
  }
  return 0;
}

namespace {

// "\\?\" and "\??\" paths go to the file system as written: no device names, no
// limit but the file system's.
bool IsLiteralPath(const std::u16string& path) {
  const auto prefixed = [&](const char16_t* prefix) {
    for (size_t i = 0; i < 4; ++i) {
      // Here '/' counts as '\\', and units past the end read as zero, so a path shorter than 4
      // units never matches.
      const char16_t c = i < path.size() ? (path[i] == u'/' ? u'\\' : path[i]) : u'\0';
      if (c != prefix[i]) return false;
    }
    return true;
  };
  return prefixed(u"\\\\?\\") || prefixed(u"\\??\\");
}

// CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9 in any case, before an extension or a colon
// too, blanks after it ignored.
bool IsDeviceName(std::u16string name) {
  // The text is cut at the first '.' or ':', which leaves it whole when neither is present. For
  // example, "nul.txt" becomes "nul" and "COM1 :" becomes "COM1".
  name.resize(std::min(name.size(), name.find_first_of(u".:")));
  while (!name.empty() && name.back() == u' ') name.pop_back();
  for (const char16_t* device : {u"CON", u"PRN", u"AUX", u"NUL"})
    if (SamePathText(name, device)) return true;
  return name.size() == 4 && (SamePathText(name.substr(0, 3), u"COM") || SamePathText(name.substr(0, 3), u"LPT")) &&
         name[3] >= u'1' && name[3] <= u'9';
}

DWORD LengthError(const std::u16string& path, const std::u16string& full, PathCall call) {
  // ANSI calls refuse the text as given once it is MAX_PATH or more. Any path that is not literal
  // is also refused when its full form reaches MAX_PATH.
  if (call == PathCall::kAnsi && path.size() >= MAX_PATH) return ERROR_FILENAME_EXCED_RANGE;
  if (!IsLiteralPath(path) && full.size() >= MAX_PATH) return ERROR_PATH_NOT_FOUND;
  return 0;
}

}  // namespace

DWORD CheckPathLength(const std::u16string& path, PathCall call) {
  return LengthError(path, FullWindowsPath(path), call);
}

HostPath MapToHost(const std::u16string& windowsPath, PathCall call) {
  HostPath result;
  std::u16string full = FullWindowsPath(windowsPath);
  // The checks run in a fixed order: length first, then characters, then empty. Only the first
  // error found is reported.
  if ((result.error = LengthError(windowsPath, full, call))) return result;
  if ((result.error = CheckNameCharacters(windowsPath))) return result;
  if (full.empty()) {
    result.error = ERROR_PATH_NOT_FOUND;
    return result;
  }
  std::u16string root, rest;
  SplitRoot(full, root, rest);
  std::vector<std::u16string> parts;
  for (auto& part : Split(rest))
    if (!part.empty()) parts.push_back(part);
  if (!parts.empty() && !IsLiteralPath(windowsPath) && IsDeviceName(parts.back())) {
    result.device = true;
    result.error = ERROR_FILE_NOT_FOUND;
    // A device name is reported as ERROR_FILE_NOT_FOUND with device set. Only NUL, with or without
    // an extension, gets a host path.
    if (SamePathText(parts.back().substr(0, 3), u"NUL")) result.path = "/dev/null";
    return result;
  }

  std::string folder;
  if (StartsWith(root, u"\\\\")) {
    std::string unc = WideToHost(root.substr(2));
    for (char& c : unc)
      if (c == '\\') c = '/';
    folder = RootPath() + "/unc/" + unc;
  } else if (root[0] == u'C') {
    folder = RootPath() + "/drive_c";
  } else if (root[0] == HostDriveLetter() && HostDriveMapped()) {
    folder = "/";
  } else {
    // root[0] is uppercase by now, so adding 32 gives the folder's lowercase letter.
    if (root[0] == HostDriveLetter()) NoteFolderOnNoDrive(windowsPath, full);
    std::string letter(1, static_cast<char>(root[0] + 32));
    folder = RootPath() + "/drive_" + letter;
  }
  struct stat st;
  // Most paths are spelled as on disk: one lookup of the whole path, or of its folder,
  // answers what the walk below would find, since the walk takes the exact spelling of
  // each part first.
  if (!parts.empty()) {
    std::string parent = folder;
    for (size_t i = 0; i + 1 < parts.size(); ++i) parent = JoinHost(parent, WideToHost(parts[i]));
    const std::string exact = JoinHost(parent, WideToHost(parts.back()));
    if (lstat(exact.c_str(), &st) == 0) {
      result.path = exact;
      result.exists = true;
      result.mode = st.st_mode;
      return result;
    }
    // Only ENOENT, with the parent a folder, takes this shortcut. Any other failure falls to the
    // walk. When the name is absent, path still names it as given.
    if (errno == ENOENT && stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      std::string found;
      const DWORD code = FindEntry(parent, parts.back(), found, st);
      if (code == ERROR_SHARING_VIOLATION) result.error = code;
      result.exists = code == 0;
      if (result.exists) result.mode = st.st_mode;
      result.path = JoinHost(parent, code == 0 ? found : WideToHost(parts.back()));
      return result;
    }
  }
  // The drive or share folder itself must be a folder. If not, path is left at that folder.
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    result.error = ERROR_PATH_NOT_FOUND;
    result.path = folder;
    return result;
  }
  // A bare root exists when its folder does.
  result.exists = parts.empty();
  for (size_t i = 0; i < parts.size(); ++i) {
    bool last = i + 1 == parts.size();
    std::string found;
    // Once an error is set, the remaining parts are appended as given without lookups, so path
    // still names the whole target.
    DWORD code = result.error ? 2 : FindEntry(folder, parts[i], found, st);
    if (code == ERROR_SHARING_VIOLATION) result.error = code;
    if (code != 0) found = WideToHost(parts[i]);
    folder = JoinHost(folder, found);
    if (result.error) continue;
    if (last) {
      result.exists = code == 0;
      if (result.exists) result.mode = st.st_mode;
    } else if (code != 0 || (S_ISLNK(st.st_mode) && stat(folder.c_str(), &st) != 0) || !S_ISDIR(st.st_mode)) {
      // A link on the way counts as what it points to.
      result.error = ERROR_PATH_NOT_FOUND;
    }
  }
  result.path = folder;
  return result;
}

}  // namespace winplat
