// Hive keys in memory and their text form.
#include "hive_text.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "winplat/machine.h"

namespace winplat {

namespace {

bool NeedsEscape(unsigned char c) {
  return c < 0x20 || c == 0x7F || c == '%' || c == '"' || c == '[' || c == ']' || c == '=' || c == '\\';
}

std::string Escape(const std::string& name) {
  std::string out;
  for (unsigned char c : name) {
    if (NeedsEscape(c)) {
      char code[4];
      std::snprintf(code, sizeof code, "%%%02X", c);
      out += code;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string Unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(std::strtoul(text.substr(i + 1, 2).c_str(), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string Hex(const std::vector<BYTE>& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (BYTE b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

std::vector<BYTE> Unhex(const std::string& text) {
  std::vector<BYTE> out;
  for (size_t i = 0; i + 1 < text.size(); i += 2)
    out.push_back(static_cast<BYTE>(std::strtoul(text.substr(i, 2).c_str(), nullptr, 16)));
  return out;
}

// Key path of a "[...]" line: escaped names joined by backslashes.
std::vector<std::string> PathNames(const std::string& text) {
  std::vector<std::string> names;
  for (const std::string& part : SplitKeyPath(text)) names.push_back(Unescape(part));
  return names;
}

void Format(const HiveKey& key, const std::string& path, std::string& out) {
  out += "[" + path + "]\n";
  out += "@sd=" + FormatKeySecurity(key.security) + "\n";
  for (const HiveValue& v : key.values)
    out += "\"" + Escape(v.name) + "\"=" + std::to_string(v.type) + ":" + Hex(v.data) + "\n";
  for (const auto& entry : key.subkeys) {
    const HiveKey& child = *entry.second;
    Format(child, path.empty() ? Escape(child.name) : path + "\\" + Escape(child.name), out);
  }
}

}  // namespace

// The ANSI code page, read once per machine.
static unsigned AnsiCodePage() {
  static std::atomic<unsigned>* const cached = [] {
    auto* c = new std::atomic<unsigned>(0);
    RegisterReset("hive-fold", [c] { *c = 0; });
    return c;
  }();
  unsigned acp = *cached;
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
      ++i;  // the trail byte is not a letter
    } else if ((c >= 'a' && c <= 'z') || (latin1 && c >= 0xE0 && c != 0xF7 && c != 0xFF)) {
      out[i] = static_cast<char>(c - 32);
    }
  }
  return out;
}

HiveKey* HiveKey::Child(const std::string& child) const {
  auto it = subkeys.find(FoldName(child));
  return it == subkeys.end() ? nullptr : it->second.get();
}

HiveKey* HiveKey::AddChild(const std::string& child, const KeySecurity& childSecurity) {
  auto key = std::make_unique<HiveKey>();
  key->name = child;
  key->security = childSecurity;
  HiveKey* raw = key.get();
  subkeys[FoldName(child)] = std::move(key);
  return raw;
}

bool HiveKey::RemoveChild(const std::string& child) { return subkeys.erase(FoldName(child)) > 0; }

HiveValue* HiveKey::Value(const std::string& valueName) {
  std::string folded = FoldName(valueName);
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
    found += (found.empty() ? "" : "\\") + key->name;
  }
  if (spelled) *spelled = found;
  return key;
}

HiveKey ParseHiveText(const std::string& text) {
  HiveKey root;
  HiveKey* current = &root;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == ';') continue;
    if (line.front() == '[' && line.back() == ']') {
      current = &root;
      for (const std::string& name : PathNames(line.substr(1, line.size() - 2))) {
        HiveKey* next = current->Child(name);
        current = next ? next : current->AddChild(name, KeySecurity());
      }
    } else if (line.rfind("@sd=", 0) == 0) {
      if (auto security = ParseKeySecurity(line.substr(4))) current->security = *security;
    } else if (line[0] == '"') {
      size_t close = line.find('"', 1);
      size_t colon = line.find(':', close);
      if (close == std::string::npos || colon == std::string::npos || line[close + 1] != '=') continue;
      HiveValue v;
      v.name = Unescape(line.substr(1, close - 1));
      v.type = static_cast<DWORD>(std::strtoul(line.c_str() + close + 2, nullptr, 10));
      v.data = Unhex(line.substr(colon + 1));
      current->values.push_back(std::move(v));
    }
  }
  return root;
}

std::string EscapeKeyPath(const std::string& path) {
  std::string out;
  for (const std::string& name : SplitKeyPath(path)) out += (out.empty() ? "" : "\\") + Escape(name);
  return out;
}

std::string FormatHiveText(const HiveKey& key, const std::string& path) {
  std::string out;
  Format(key, path, out);
  return out;
}

}  // namespace winplat
