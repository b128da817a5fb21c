// Hive keys in memory and their text form.
#include "hive_text.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <unordered_set>

#include "winplat/hex.h"
#include "winplat/machine.h"
#include "winplat/sealed_text.h"

namespace winplat {

namespace {

// Flags control bytes, DEL, and each character that has a role in the text form: '%' starts an
// escape, '"' encloses value names, '[' and ']' enclose key paths, '=' separates a name from its
// data, and '\' separates path names.
bool NeedsEscape(unsigned char c) {
  return c < 0x20 || c == 0x7F || c == '%' || c == '"' || c == '[' || c == ']' || c == '=' || c == '\\';
}

std::string Escape(const std::string& name) {
  std::string out;
  for (unsigned char c : name) {
    if (NeedsEscape(c)) {
      char code[4];
      // "%%%02X" writes '%' and two upper-case hex digits, so '=' (0x3D) becomes "%3D"; the
      // four-byte buffer holds those three characters and the terminating NUL.
      std::snprintf(code, sizeof code, "%%%02X", c);
      out += code;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// The name an escaped text stands for; nullopt for a "%" without two upper-case hex
// digits or a unit that should have been escaped.
std::optional<std::string> Unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c != '%') {
      if (NeedsEscape(c)) return std::nullopt;
      out += static_cast<char>(c);
      continue;
    }
    // A '%' needs two more characters after it: for "a%4" (size 3) at i = 1, 1 + 2 >= 3, so the
    // text is refused.
    if (i + 2 >= text.size()) return std::nullopt;
    auto byte = Unhex(text.substr(i + 1, 2));
    // The decoded byte must escape back to exactly these three characters, so "%3d" (lower case)
    // and "%41" (an 'A' that needs no escape) are refused; each name therefore has one spelling,
    // and a parsed file formats back to the same text.
    if (!byte || Escape(std::string(1, static_cast<char>((*byte)[0]))) != text.substr(i, 3)) return std::nullopt;
    out += static_cast<char>((*byte)[0]);
    i += 2;
  }
  return out;
}

// Key names of a "[...]" line: escaped names joined by backslashes; nullopt for an
// empty or badly escaped name.
std::optional<std::vector<std::string>> PathNames(const std::string& text) {
  std::vector<std::string> names;
  // An empty text inside "[]" stands for the root key and yields no names.
  if (text.empty()) return names;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find('\\', start);
    auto name = Unescape(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    // An empty segment, as in "a\\b" with the backslash doubled, is refused, as is a segment that
    // fails to unescape.
    if (!name || name->empty()) return std::nullopt;
    names.push_back(*name);
    if (end == std::string::npos) return names;
    start = end + 1;
  }
}

void Format(const HiveKey& key, const std::string& path, std::string& out) {
  out += "[" + path + "]\n";
  out += "@sd=" + FormatKeySecurity(key.security) + "\n";
  for (const HiveValue& v : key.values)
    out += "\"" + Escape(v.name) + "\"=" + std::to_string(v.type) + ":" + Hex(v.data) + "\n";
  // The sub-keys map iterates in folded-name order and each child is written after its parent,
  // which is the order ParseBody requires.
  for (const auto& entry : key.subkeys) {
    const HiveKey& child = *entry.second;
    Format(child, path.empty() ? Escape(child.name) : path + "\\" + Escape(child.name), out);
  }
}

}  // namespace

// The ANSI code page, read once per machine.
static unsigned AnsiCodePage() {
  // Allocated once and never freed; the registered reset sets it back to 0, so the next call reads
  // the profile again.
  static std::atomic<unsigned>* const cached = [] {
    auto* c = new std::atomic<unsigned>(0);
    RegisterReset("hive-fold", [c] { *c = 0; });
    return c;
  }();
  unsigned acp = *cached;
  // 0 means not read yet; a missing profile entry gives 1252.
  if (acp == 0) *cached = acp = static_cast<unsigned>(ProfileNumber("codepages", "ansi", 1252));
  return acp;
}

// Lead bytes of the double-byte ANSI code pages.
static bool IsLeadByte(unsigned acp, unsigned char c) {
  if (acp == 932) return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
  if (acp == 936 || acp == 949 || acp == 950) return c >= 0x81 && c <= 0xFE;
  return false;
}

std::string FoldName(const std::string& name) {
  unsigned acp = AnsiCodePage();
  bool latin1 = acp == 1252;
  std::string out = name;
  for (size_t i = 0; i < out.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(out[i]);
    if (IsLeadByte(acp, c)) {
      // The byte after a lead byte is not upper-cased even when it lies in 'a'..'z': 0x81 followed
      // by 0x61 stays as it is.
      ++i;  // the trail byte is not a letter
    } else if ((c >= 'a' && c <= 'z') || (latin1 && c >= 0xE0 && c != 0xF7 && c != 0xFF)) {
      out[i] = static_cast<char>(c - 32);
    }
  }
  return out;
}

HiveKey* HiveKey::Child(const std::string& child) const {
  // The lookup uses the folded name, so "Software" and "SOFTWARE" find the same child.
  auto it = subkeys.find(FoldName(child));
  return it == subkeys.end() ? nullptr : it->second.get();
}

HiveKey* HiveKey::AddChild(const std::string& child, const KeySecurity& childSecurity) {
  auto key = std::make_unique<HiveKey>();
  key->name = child;
  key->security = childSecurity;
  HiveKey* raw = key.get();
  // A child with the same folded name is replaced and destroyed; callers check Child first when
  // that must not happen.
  subkeys[FoldName(child)] = std::move(key);
  return raw;
}

bool HiveKey::RemoveChild(const std::string& child) { return subkeys.erase(FoldName(child)) > 0; }

HiveValue* HiveKey::Value(const std::string& valueName) {
  std::string folded = FoldName(valueName);
  // A linear scan that folds each stored name on every call; values keep the order in which they
  // were added.
  for (HiveValue& v : values)
    if (FoldName(v.name) == folded) return &v;
  return nullptr;
}

const HiveValue* HiveKey::Value(const std::string& valueName) const {
  return const_cast<HiveKey*>(this)->Value(valueName);
}

std::vector<std::string> SplitKeyPath(const std::string& path) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : path) {
    if (c == '\\') {
      // Empty names are dropped: "\a\\b\" gives {"a", "b"}, and "" gives no names, which is the
      // root.
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

HiveKey* FindHiveKey(HiveKey& root, const std::string& path, std::string* spelled) {
  HiveKey* key = &root;
  std::string found;
  for (const std::string& part : SplitKeyPath(path)) {
    key = key->Child(part);
    if (!key) return nullptr;
    // Built from the stored names, so `spelled` has the case in which each key was created; it is
    // set only when the whole path is found.
    found += (found.empty() ? "" : "\\") + key->name;
  }
  if (spelled) *spelled = found;
  return key;
}

namespace {

const char kHeaderWord[] = "winplat-hive";
const int kFormatVersion = 1;

// Parses the body of a hive file line by line into `root`; "" or what is wrong.
std::string ParseBody(const std::string& body, HiveKey& root) {
  // A sealed body always holds at least the root's "[]" and "@sd=" lines.
  if (body.empty()) return "no root key";
  // Because the body ends in a newline, find below never returns npos, and every line, the last
  // one too, is complete.
  if (body.back() != '\n') return "the last line is cut";
  HiveKey* current = nullptr;
  std::unordered_set<std::string> valueNames;  // folded, of `current`
  bool wantSecurity = false;
  size_t number = 1;  // the header is line 1
  for (size_t start = 0; start < body.size();) {
    const size_t end = body.find('\n', start);
    const std::string line = body.substr(start, end - start);
    start = end + 1;
    ++number;
    const std::string where = "line " + std::to_string(number) + ": ";
    // The line right after each "[...]" line must be its security line.
    if (wantSecurity) {
      if (line.rfind("@sd=", 0) != 0) return where + "a key without its security line";
      auto security = ParseKeySecurity(line.substr(4));
      // Formatting the parsed security again must give the same text, so only the form
      // FormatKeySecurity writes is accepted.
      if (!security || FormatKeySecurity(*security) != line.substr(4)) return where + "a bad security line";
      current->security = *security;
      wantSecurity = false;
    } else if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      auto names = PathNames(line.substr(1, line.size() - 2));
      if (!names) return where + "a bad key path";
      if (!current && !names->empty()) return where + "the root key must come first";
      if (current && names->empty()) return where + "a second root key";
      HiveKey* parent = &root;
      // Each ancestor of the new key must already have been read.
      for (size_t i = 0; i + 1 < names->size(); ++i) {
        parent = parent->Child((*names)[i]);
        if (!parent) return where + "a key before its parent";
      }
      if (names->empty()) {
        current = &root;
      } else {
        if (parent->Child(names->back())) return where + "a key named twice";
        // A placeholder security; the "@sd=" line that must follow replaces it.
        current = parent->AddChild(names->back(), KeySecurity());
      }
      // Duplicate value names are checked within one key at a time.
      valueNames.clear();
      wantSecurity = true;
    } else if (line.size() >= 2 && line.front() == '"' && current) {
      const size_t close = line.find('"', 1);
      // The colon is searched for after the closing quote, because ':' is not escaped in names: in
      // "\"a:b\"=1:00" the colon found is the one after "=1".
      const size_t colon = line.find(':', close == std::string::npos ? line.size() : close);
      if (close == std::string::npos || colon == std::string::npos || line[close + 1] != '=')
        return where + "a bad value line";
      auto name = Unescape(line.substr(1, close - 1));
      const std::string type = line.substr(close + 2, colon - close - 2);
      auto data = Unhex(line.substr(colon + 1));
      // At most ten digits and no more than 0xFFFFFFFF, so stoull cannot throw and the value fits
      // a DWORD: "4294967296" is refused.
      if (!name || type.empty() || type.size() > 10 || type.find_first_not_of("0123456789") != std::string::npos ||
          std::stoull(type) > 0xFFFFFFFFull || !data)
        return where + "a bad value line";
      if (!valueNames.insert(FoldName(*name)).second) return where + "a value named twice";
      current->values.push_back({*name, static_cast<DWORD>(std::stoull(type)), std::move(*data)});
    } else {
      return where + "not a line of a hive";
    }
  }
  if (!current) return "no root key";
  // The file ended straight after a "[...]" line.
  if (wantSecurity) return "a key without its security line";
  return "";
}

}  // namespace

std::string FormatHiveFile(const HiveKey& root) {
  return SealText(kHeaderWord, kFormatVersion, FormatHiveText(root, ""));
}

bool ParseHiveFile(const std::string& text, HiveKey& root, std::string& problem) {
  const std::optional<std::string> body = UnsealText(text, kHeaderWord, kFormatVersion, problem);
  if (!body) return false;
  // Parsing into a fresh key leaves `root` untouched when any line is refused.
  HiveKey parsed;
  problem = ParseBody(*body, parsed);
  if (!problem.empty()) return false;
  root = std::move(parsed);
  return true;
}

std::string EscapeKeyPath(const std::string& path) {
  std::string out;
  // Empty names are dropped by SplitKeyPath, then each name is escaped as in the "[...]" lines.
  for (const std::string& name : SplitKeyPath(path)) out += (out.empty() ? "" : "\\") + Escape(name);
  return out;
}

std::string FormatHiveText(const HiveKey& key, const std::string& path) {
  std::string out;
  Format(key, path, out);
  return out;
}

}  // namespace winplat
