// winplat-machine reg query KEY [/s]: a key's values decoded by type, then its sub-keys
// (with /s, every key below it in turn), as reg query prints them on Windows. Texts are
// in the machine's ANSI code page and printed as UTF-8.
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/tools/commands.h"
#include "win/win.h"
#include "winplat/registry.h"

namespace winplat::tools {

namespace {

// Pairs the short and long spelling of one root key; LongRootName accepts either and gives back
// the long one.
struct RootName {
  const char* shortName;
  const char* longName;
};

// Only these five roots are known; a key whose first name matches none of them is rejected by
// RegCommand as an invalid key name.
const RootName kRoots[] = {
    {"HKLM", "HKEY_LOCAL_MACHINE"}, {"HKCU", "HKEY_CURRENT_USER"},   {"HKCR", "HKEY_CLASSES_ROOT"},
    {"HKU", "HKEY_USERS"},          {"HKCC", "HKEY_CURRENT_CONFIG"},
};

// Compares byte by byte after toupper, so "hklm" matches "HKLM"; the cast to unsigned char keeps
// bytes above 127 valid input for toupper. Texts of different lengths never match.
bool SameText(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// "HKEY_LOCAL_MACHINE" for "HKLM" or "hkey_local_machine"; "" for another name.
std::string LongRootName(const std::string& root) {
  // Either spelling matches, in any case, and the long name is returned, e.g. "hkcu" or
  // "HKEY_current_user" both give "HKEY_CURRENT_USER".
  for (const RootName& r : kRoots)
    if (SameText(root, r.shortName) || SameText(root, r.longName)) return r.longName;
  return "";
}

// ANSI bytes of the machine as UTF-8.
std::string Printable(const std::string& ansi) {
  // Empty input returns at once, so the conversion calls below never run on zero-length text.
  if (ansi.empty()) return "";
  // Each conversion runs twice: first with no buffer to learn the length (UTF-16 units here), then
  // into a buffer of exactly that length; the UTF-8 step repeats the pattern.
  const int units = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
  std::u16string wide(static_cast<size_t>(units), u'\0');
  MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), wide.data(), units);
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, out.data(), bytes, nullptr, nullptr);
  return out;
}

// The names of a backslash-separated path; empty names are skipped.
std::vector<std::string> SplitPath(const std::string& path) {
  std::vector<std::string> names;
  std::string name;
  // The appended backslash flushes the last name; leading, doubled or trailing backslashes yield
  // no empty names, so a path of two names separated by three backslashes still gives just those
  // two names.
  for (char c : path + "\\") {
    if (c != '\\') {
      name += c;
    } else if (!name.empty()) {
      names.push_back(name);
      name.clear();
    }
  }
  return names;
}

std::string UpperHex(const std::vector<BYTE>& data) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (BYTE b : data) {
    // High nibble first, two digits per byte, so the bytes {0x00, 0xAB, 0x10} print as 00AB10.
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

std::string TypeName(DWORD type) {
  static const char* const names[] = {"REG_NONE",
                                      "REG_SZ",
                                      "REG_EXPAND_SZ",
                                      "REG_BINARY",
                                      "REG_DWORD",
                                      "REG_DWORD_BIG_ENDIAN",
                                      "REG_LINK",
                                      "REG_MULTI_SZ",
                                      "REG_RESOURCE_LIST",
                                      "REG_FULL_RESOURCE_DESCRIPTOR",
                                      "REG_RESOURCE_REQUIREMENTS_LIST",
                                      "REG_QWORD"};
  // The table is indexed by the type number, 0 to 11; any other type prints as its hex number,
  // e.g. 0x20 as REG_0x20.
  if (type < sizeof names / sizeof names[0]) return names[type];
  char text[24];
  std::snprintf(text, sizeof text, "REG_0x%x", static_cast<unsigned>(type));
  return text;
}

// The strings of a value up to its first NUL, or of every NUL-ended part of a multi-string.
std::vector<std::string> Strings(const std::vector<BYTE>& data) {
  std::vector<std::string> parts;
  std::string part;
  // Each NUL closes a part, so the bytes one, NUL, two, NUL, NUL split into one, two and an empty
  // part.
  for (BYTE b : data) {
    if (b != 0) {
      part += static_cast<char>(b);
    } else {
      parts.push_back(part);
      part.clear();
    }
  }
  // Text after the last NUL is kept, and empty data gives one empty string, so the result is never
  // empty and front() in Data always has an element. Trailing empty parts are then dropped down to
  // one, turning the example above into {one, two}.
  if (!part.empty() || parts.empty()) parts.push_back(part);
  while (parts.size() > 1 && parts.back().empty()) parts.pop_back();
  return parts;
}

std::string Data(const HiveValue& value) {
  const std::vector<BYTE>& d = value.data;
  char number[48];
  switch (value.type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
      // A single string shows only the text before its first NUL.
      return Printable(Strings(d).front());
    case REG_MULTI_SZ: {
      std::string out;
      // Parts are joined with the two characters backslash and 0, so {one, two} prints as
      // one\0two.
      for (const std::string& part : Strings(d)) out += (out.empty() ? "" : "\\0") + Printable(part);
      return out;
    }
    case REG_DWORD:
    case REG_DWORD_BIG_ENDIAN:
      // Data of any size but 4 falls through to hex, so a two-byte REG_DWORD {1, 2} prints as
      // 0102.
      if (d.size() == 4) {
        const bool big = value.type == REG_DWORD_BIG_ENDIAN;
        DWORD v = 0;
        // Little endian puts byte i into bits 8*i; big endian takes the bytes from the end, so {0,
        // 0, 1, 2} gives 0x102 (258).
        for (int i = 0; i < 4; ++i) v |= static_cast<DWORD>(d[big ? 3 - i : i]) << (8 * i);
        std::snprintf(number, sizeof number, "0x%x (%u)", static_cast<unsigned>(v), static_cast<unsigned>(v));
        return number;
      }
      break;
    // Eight bytes, read little endian; any other size is shown in hex.
    case 11:  // REG_QWORD
      if (d.size() == 8) {
        unsigned long long v = 0;
        for (int i = 0; i < 8; ++i) v |= static_cast<unsigned long long>(d[i]) << (8 * i);
        std::snprintf(number, sizeof number, "0x%llx (%llu)", v, v);
        return number;
      }
      break;
  }
  // Binary and all other types, and numbers of the wrong size, print as uppercase hex.
  return UpperHex(d);
}

// Prints one key: its path, its values, and (without /s) its sub-keys' paths.
void PrintKey(const std::string& hive, const std::string& path, const std::string& shown, bool recurse) {
  // A key the listing cannot find prints nothing, not even its path.
  const auto listing = hive::List(hive, path);
  if (!listing) return;
  // Each key starts with a blank line and its display path, then one indented line per value, the
  // unnamed value shown as (Default).
  std::printf("\n%s\n", Printable(shown).c_str());
  for (const HiveValue& v : listing->values)
    std::printf("    %s    %s    %s\n", v.name.empty() ? "(Default)" : Printable(v.name).c_str(),
                TypeName(v.type).c_str(), Data(v).c_str());
  if (!recurse) {
    // Without /s the sub-keys follow as full display paths after a blank line, which is left out
    // when there are none.
    if (!listing->subkeys.empty()) std::printf("\n");
    for (const std::string& sub : listing->subkeys)
      std::printf("%s\\%s\n", Printable(shown).c_str(), Printable(sub).c_str());
    return;
  }
  // With /s each sub-key is printed in full in turn, depth first, after its parent's values; an
  // empty path takes the sub-key name alone so no leading backslash appears.
  for (const std::string& sub : listing->subkeys)
    PrintKey(hive, path.empty() ? sub : path + "\\" + sub, shown + "\\" + sub, true);
}

// Prints the key the caller named, as the hive spells it, under its long root name.
int Query(const std::string& key, const std::string& root, const std::pair<std::string, std::string>& where,
          bool recurse) {
  const size_t slash = key.find('\\');
  // where holds the hive and the path within it; FindKey gives that path as the hive spells it, or
  // nothing when the key does not exist, which ends with status 1.
  const auto spelled = hive::FindKey(where.first, where.second);
  if (!spelled) {
    std::fputs("ERROR: The system was unable to find the specified registry key or value.\n", stderr);
    return 1;
  }
  // The names the caller gave, as the hive spells them.
  const std::string given = slash == std::string::npos ? "" : key.substr(slash + 1);
  // Only as many trailing names of the spelled path as the caller wrote follow the long root name:
  // for hklm\software\a the caller gave two names, so the last two spelled names are shown, in the
  // hive's case.
  const size_t names = SplitPath(given).size();
  std::vector<std::string> parts = SplitPath(*spelled);
  std::string shown = root;
  for (size_t i = parts.size() - names; i < parts.size(); ++i) shown += "\\" + parts[i];
  PrintKey(where.first, *spelled, shown, recurse);
  return 0;
}

}  // namespace

int RegCommand(const std::vector<std::string>& args) {
  // /s is matched in any case, and only as the third argument.
  const bool recurse = args.size() == 3 && SameText(args[2], "/s");
  // Any other argument count, a verb other than query, or another third argument is a usage error
  // with status 64.
  if (args.size() < 2 || args.size() > 3 || args[0] != "query" || (args.size() == 3 && !recurse)) {
    std::fputs("usage: winplat-machine reg query KEY [/s]\n", stderr);
    return 64;
  }
  const std::string& key = args[1];
  // The root is the text before the first backslash, or the whole key when it has none; both the
  // root name and HiveOfPath must accept the key.
  const std::string root = LongRootName(key.substr(0, key.find('\\')));
  const auto where = HiveOfPath(key);
  if (root.empty() || !where) {
    std::fprintf(stderr, "ERROR: Invalid key name: %s\n", key.c_str());
    return 1;
  }
  // Hive errors thrown while reading, such as a damaged hive file, are printed with the program's
  // prefix and end with status 1.
  try {
    return Query(key, root, *where, recurse);
  } catch (const HiveError& error) {
    std::fprintf(stderr, "winplat-machine: %s\n", error.what());
    return 1;
  }
}

}  // namespace winplat::tools
