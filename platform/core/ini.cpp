/*
 * Keeps an INI text as ordered sections of ordered key/value pairs, with section and key names
 * matched regardless of ASCII case. Parse reads leniently and merges into what the object already
 * holds, so later lines overwrite earlier values. ParseStrictly first checks the whole text and
 * returns the first fault with its line number. It calls Parse only when there is no fault, so a
 * refused text changes nothing. Set replaces a key's value or appends the key, and Format writes
 * the sections back in their order.
 */
#include "winplat/ini.h"

#include <cctype>
#include <map>
#include <sstream>

namespace winplat {

namespace {

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// The UTF-8 byte order mark some editors put before the first line.
const char kByteOrderMark[] = "\xEF\xBB\xBF";

// The text after a byte order mark at its start.
std::string WithoutByteOrderMark(const std::string& text) {
  // rfind at position 0 is a starts-with test, and the mark is three bytes long.
  return text.rfind(kByteOrderMark, 0) == 0 ? text.substr(3) : text;
}

std::string Lower(const std::string& s) {
  std::string out = s;
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

// Compares byte by byte through tolower, so only single-byte letters fold. Strings of different
// lengths never match.
bool EqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

void Ini::Parse(const std::string& text) {
  std::istringstream in(WithoutByteOrderMark(text));
  std::string line, section;
  while (std::getline(in, line)) {
    std::string t = Trim(line);
    // A line without '=' becomes a key with an empty value, and keys before any header go into
    // section "". A line such as "[abc", with no closing bracket, is read as a key.
    if (t.empty() || t[0] == ';' || t[0] == '#') continue;
    if (t.front() == '[' && t.back() == ']') {
      section = Trim(t.substr(1, t.size() - 2));
      // A header alone registers its section, so an empty section still shows in HasSection and
      // Format.
      if (!Find(section)) m_sections.push_back({section, {}});
      continue;
    }
    size_t eq = t.find('=');
    std::string key = Trim(eq == std::string::npos ? t : t.substr(0, eq));
    std::string value = eq == std::string::npos ? "" : Trim(t.substr(eq + 1));
    Set(section, key, value);
  }
}

std::string Ini::ParseStrictly(const std::string& whole) {
  const std::string text = WithoutByteOrderMark(whole);
  std::string section;                       // empty before the first section
  std::map<std::string, size_t> firstLines;  // "section\nkey" in lower case: the line that gave it
  size_t number = 0;
  // Lines are cut at LF and a trailing CR is dropped, so the numbering matches an editor's. A text
  // ending in LF yields no extra line.
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    const std::string where = "line " + std::to_string(++number) + ": ";
    if (!line.empty() && line.back() == '\r') line.pop_back();
    for (char c : line) {
      const unsigned char byte = static_cast<unsigned char>(c);
      if ((byte < 0x20 && c != '\t') || byte == 0x7F) return where + "a control byte";
    }
    const std::string t = Trim(line);
    if (t.empty() || t[0] == ';' || t[0] == '#') continue;
    if (t[0] == '[') {
      section = Trim(t.substr(1, t.size() - 2));
      if (t.back() != ']' || section.empty()) return where + "not a section name";
      continue;
    }
    const size_t eq = t.find('=');
    const std::string key = eq == std::string::npos ? "" : Trim(t.substr(0, eq));
    if (key.empty()) return where + "not a key=value line";
    if (section.empty()) return where + "a key before the first section";
    // A key given twice leaves it unclear which value holds.
    const auto [first, added] = firstLines.emplace(Lower(section) + "\n" + Lower(key), number);
    if (!added)
      return where + "[" + section + "] " + key + "= is given twice (first on line " + std::to_string(first->second) +
             ")";
  }
  Parse(whole);
  return "";
}

// A blank line separates sections, and each pair is written as key=value with the key and value as
// stored.
std::string Ini::Format() const {
  std::string out;
  for (const auto& s : m_sections) {
    if (!out.empty()) out += "\n";
    out += "[" + s.name + "]\n";
    for (const auto& kv : s.values) out += kv.first + "=" + kv.second + "\n";
  }
  return out;
}

Ini::Section* Ini::Find(const std::string& section) {
  for (auto& s : m_sections)
    if (EqualNoCase(s.name, section)) return &s;
  return nullptr;
}

const Ini::Section* Ini::Find(const std::string& section) const {
  for (const auto& s : m_sections)
    if (EqualNoCase(s.name, section)) return &s;
  return nullptr;
}

bool Ini::HasSection(const std::string& section) const { return Find(section) != nullptr; }

bool Ini::Has(const std::string& section, const std::string& key) const {
  if (const Section* s = Find(section))
    for (const auto& kv : s->values)
      if (EqualNoCase(kv.first, key)) return true;
  return false;
}

// Returns "" both for a missing key and for an empty value; Has tells the two apart.
std::string Ini::Get(const std::string& section, const std::string& key) const {
  if (const Section* s = Find(section))
    for (const auto& kv : s->values)
      if (EqualNoCase(kv.first, key)) return kv.second;
  return "";
}

void Ini::Set(const std::string& section, const std::string& key, const std::string& value) {
  Section* s = Find(section);
  if (!s) {
    m_sections.push_back({section, {}});
    s = &m_sections.back();
  }
  for (auto& kv : s->values) {
    // An existing key keeps its first spelling; only its value is replaced.
    if (EqualNoCase(kv.first, key)) {
      kv.second = value;
      return;
    }
  }
  s->values.emplace_back(key, value);
}

std::vector<std::string> Ini::Keys(const std::string& section) const {
  std::vector<std::string> keys;
  if (const Section* s = Find(section))
    for (const auto& kv : s->values) keys.push_back(kv.first);
  return keys;
}

}  // namespace winplat
