// Keys of a hive in memory and the hive file's text form.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "winplat/registry.h"

namespace winplat {

// Upper-cased form under which names compare (ASCII letters; Latin-1 letters
// under code page 1252).
std::string FoldName(const std::string& name);

struct HiveKey {
  std::string name;
  KeySecurity security;
  std::vector<HiveValue> values;                            // creation order
  std::map<std::string, std::unique_ptr<HiveKey>> subkeys;  // by folded name

  HiveKey* Child(const std::string& name) const;
  HiveKey* AddChild(const std::string& name, const KeySecurity& security);
  bool RemoveChild(const std::string& name);
  HiveValue* Value(const std::string& name);
  const HiveValue* Value(const std::string& name) const;
};

// Key names of a backslash-separated path; empty names are skipped.
std::vector<std::string> SplitKeyPath(const std::string& path);
// The key at `path`, or null; `spelled` receives the path as first spelled.
HiveKey* FindHiveKey(HiveKey& root, const std::string& path, std::string* spelled);

// A hive file: the header line "winplat-hive 1 <size of the rest> <its CRC-32 in hex>",
// then the text form of the root key (FormatHiveText).
std::string FormatHiveFile(const HiveKey& root);
// Reads a hive file strictly: the header, the size and checksum, and every line of the
// text form. False, with `root` untouched and what is wrong in `problem`, on any fault.
bool ParseHiveFile(const std::string& text, HiveKey& root, std::string& problem);
// The names of a key path as the text form writes them.
std::string EscapeKeyPath(const std::string& path);
// The text form of a key (whose path, as EscapeKeyPath gives it, is `path`) and its
// sub-keys: "[path]" lines, each followed by its "@sd=" security line and its
// "\"name\"=type:hex" value lines.
std::string FormatHiveText(const HiveKey& key, const std::string& path);

// A new hive's content: its root descriptor and the profile's seeds.
HiveKey SeedHive(const std::string& hive);

}  // namespace winplat
