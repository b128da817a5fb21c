// Short (8.3) names, made the same way on every run: GetShortPathNameA and the
// aliases that paths accept on input.
#include <dirent.h>

#include <algorithm>
#include <vector>

#include "win/kernel.h"
#include "winplat/faults.h"
#include "winplat/file_system.h"
#include "winplat/paths.h"

namespace winplat {

namespace {

char16_t Upper(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

bool ValidShortChar(char16_t c) {
  static const std::u16string extra = u"!#$%&'()-@^_`{}~";
  return (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || extra.find(c) != std::u16string::npos;
}

// A name that already is its own alias: one to eight characters, at most one dot and
// then one to three characters, every one valid once upper-cased.
bool IsShortName(const std::u16string& name) {
  if (name == u"." || name == u"..") return true;
  size_t dot = name.find(u'.');
  std::u16string base = name.substr(0, dot);
  std::u16string ext = dot == std::u16string::npos ? u"" : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  if (dot != std::u16string::npos && ext.empty()) return false;
  for (char16_t c : base + ext)
    if (!ValidShortChar(Upper(c))) return false;
  return true;
}

// Up to `count` valid characters of `text`, upper-cased.
std::u16string ValidPrefix(const std::u16string& text, size_t count) {
  std::u16string out;
  for (char16_t c : text) {
    if (out.size() == count) break;
    if (ValidShortChar(Upper(c))) out += Upper(c);
  }
  return out;
}

// The six characters that group a long name, and its extension of up to three.
std::u16string GroupKey(const std::u16string& name) {
  size_t dot = name.rfind(u'.');
  return ValidPrefix(dot == std::u16string::npos || dot == 0 ? name : name.substr(0, dot), 6);
}

std::u16string Extension(const std::u16string& name) {
  size_t dot = name.rfind(u'.');
  return dot == std::u16string::npos || dot == 0 ? u"" : ValidPrefix(name.substr(dot + 1), 3);
}

bool LessNoCase(const std::u16string& a, const std::u16string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char16_t x, char16_t y) { return FoldPathUnit(x) < FoldPathUnit(y); });
}

std::vector<std::u16string> FolderNames(const std::string& hostFolder) {
  std::vector<std::u16string> names;
  if (DIR* dir = opendir(hostFolder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      std::string host = entry->d_name;
      if (host != "." && host != "..") names.push_back(HostToWide(host));
    }
    closedir(dir);
  }
  return names;
}

// The alias of `name`, one of `names` (the folder's).
std::u16string AliasAmong(const std::vector<std::u16string>& names, const std::u16string& name) {
  if (IsShortName(name)) return name;
  const std::u16string key = GroupKey(name);
  std::vector<std::u16string> group;
  for (const auto& other : names)
    if (!IsShortName(other) && GroupKey(other) == key) group.push_back(other);
  std::sort(group.begin(), group.end(), LessNoCase);
  size_t rank = 1;
  while (rank <= group.size() && group[rank - 1] != name) ++rank;
  std::u16string digits = HostToWide(std::to_string(rank));
  std::u16string alias = key.substr(0, std::min(key.size(), 7 - digits.size())) + u"~" + digits;
  std::u16string ext = Extension(name);
  return ext.empty() ? alias : alias + u"." + ext;
}

std::vector<std::u16string> SplitComponents(const std::u16string& text) {
  std::vector<std::u16string> parts;
  std::u16string part;
  for (char16_t c : text) {
    if (c == u'\\' || c == u'/') {
      parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  parts.push_back(part);
  return parts;
}

// Length of the root of a path as written: "C:\", "C:", "\\server\share\", "\" or none.
size_t RootLength(const std::u16string& path) {
  auto sep = [&](size_t i) { return i < path.size() && (path[i] == u'\\' || path[i] == u'/'); };
  if (sep(0) && sep(1)) {
    size_t at = 2, seps = 0;
    while (at < path.size() && seps < 2) {
      if (sep(at)) ++seps;
      ++at;
    }
    return at;
  }
  if (path.size() >= 2 && path[1] == u':') return sep(2) ? 3 : 2;
  return sep(0) ? 1 : 0;
}

DWORD Fail(DWORD code) {
  SetLastError(code);
  return 0;
}

}  // namespace

std::u16string ShortNameIn(const std::string& hostFolder, const std::u16string& name) {
  if (IsShortName(name)) return name;
  return AliasAmong(FolderNames(hostFolder), name);
}

std::optional<std::string> LongNameOfShort(const std::string& hostFolder, const std::u16string& shortName) {
  // An alias is a valid 8.3 name with a "~": no other name needs the folder read.
  if (shortName.find(u'~') == std::u16string::npos || !IsShortName(shortName)) return std::nullopt;
  std::vector<std::u16string> names = FolderNames(hostFolder);
  for (const auto& name : names)
    if (!IsShortName(name) && SamePathText(AliasAmong(names, name), shortName)) return WideToHost(name);
  return std::nullopt;
}

}  // namespace winplat

DWORD WINAPI GetShortPathNameA(LPCSTR longPath, LPSTR shortPath, DWORD bufferLength) {
  using namespace winplat;
  if (auto code = Faults().Check("GetShortPathNameA", longPath ? longPath : "")) return Fail(*code);
  if (longPath == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  std::u16string path = AnsiToWide(longPath);
  if (DWORD code = CheckPathLength(path)) return Fail(code);
  if (DWORD code = CheckNameCharacters(path)) return Fail(code);
  std::u16string prefix;
  if (path.rfind(u"\\\\?\\", 0) == 0) {
    prefix = path.substr(0, 4);
    path = path.substr(4);
  }
  if (path.empty()) return Fail(ERROR_FILE_NOT_FOUND);
  const size_t rootLength = RootLength(path);
  if (rootLength > 0 && !MapToHost(path.substr(0, rootLength)).exists) return Fail(ERROR_PATH_NOT_FOUND);
  std::u16string walked = path.substr(0, rootLength);
  std::u16string out = walked;
  std::vector<std::u16string> parts = SplitComponents(path.substr(rootLength));
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::u16string& part = parts[i];
    if (i > 0) out += u"\\";
    if (part.empty() || part == u"." || part == u"..") {
      out += part;
    } else {
      HostPath host = MapToHost(walked + part);
      if (host.error) return Fail(host.error);
      if (!host.exists) return Fail(i + 1 == parts.size() ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
      size_t slash = host.path.rfind('/');
      std::string folder = slash == 0 ? "/" : host.path.substr(0, slash);
      out += ShortNameIn(folder, HostToWide(host.path.substr(slash + 1)));
    }
    walked += part + u"\\";
  }
  std::string text = WideToAnsi(prefix + out);
  if (shortPath == nullptr || text.size() + 1 > bufferLength) return static_cast<DWORD>(text.size() + 1);
  std::copy(text.begin(), text.end(), shortPath);
  shortPath[text.size()] = '\0';
  return static_cast<DWORD>(text.size());
}
