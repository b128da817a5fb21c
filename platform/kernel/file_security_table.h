// The entries of the file-security store in the order of its file, found by path in
// constant time (any spelling SamePathText matches finds an entry).
#pragma once

#include <list>
#include <string>
#include <unordered_map>
#include <vector>

#include "winplat/file_system.h"

namespace winplat {

// One entry's line of the store's file, and the file of the lines (file_security_text.cpp).
std::string FileSecurityStoreLine(const FileSecurityEntry& entry);
std::string SealFileSecurityStore(const std::string& body);
// The sealed header line of a store's file, its newline included; "" for a file without.
std::string FileSecurityStoreHeader(const std::string& text);
// The size of the store's file whose lines hold `bodySize` bytes.
size_t FileSecurityStoreSize(size_t bodySize);

class FileSecurityTable {
 public:
  FileSecurityTable() = default;
  // The entries of a store's file, whose lines hold `bodySize` bytes.
  FileSecurityTable(std::vector<FileSecurityEntry> entries, size_t bodySize);
  FileSecurityTable(const FileSecurityTable& other);
  FileSecurityTable& operator=(const FileSecurityTable& other);
  FileSecurityTable(FileSecurityTable&&) = default;
  FileSecurityTable& operator=(FileSecurityTable&&) = default;

  // The security of `path`; null when the table has no entry for it.
  const KeySecurity* Find(const std::u16string& path) const;
  // Sets the entry of `path`, now the last (replacing any); true.
  bool Put(const std::u16string& path, const KeySecurity& security);
  // Removes the entry of `path`; whether there was one.
  bool Erase(const std::u16string& path);
  void Clear();
  // The store's file for the entries (FormatFileSecurityStore).
  std::string Text() const;
  // The bytes of the lines of the entries in the store's file, of all and of the entry
  // of `path` (0 when there is none).
  size_t BodySize() const { return m_bodySize; }
  size_t LineSize(const std::u16string& path) const;

 private:
  void Index();

  std::list<FileSecurityEntry> m_entries;
  std::unordered_map<std::u16string, std::list<FileSecurityEntry>::iterator> m_byPath;  // by folded path
  size_t m_bodySize = 0;
};

}  // namespace winplat
