// The file-security store's entries, in order and by path.
#include "file_security_table.h"

#include <iterator>

#include "winplat/paths.h"

namespace winplat {

FileSecurityTable::FileSecurityTable(std::vector<FileSecurityEntry> entries, size_t bodySize)
    : m_entries(std::make_move_iterator(entries.begin()), std::make_move_iterator(entries.end())),
      m_bodySize(bodySize) {
  Index();
}

// Copying re-indexes because the copied map's iterators would still point into the other table's
// list.
FileSecurityTable::FileSecurityTable(const FileSecurityTable& other)
    : m_entries(other.m_entries), m_bodySize(other.m_bodySize) {
  Index();
}

// Like the copy constructor, this rebuilds the index over this table's own list rather than
// copying the other's map.
FileSecurityTable& FileSecurityTable::operator=(const FileSecurityTable& other) {
  if (this != &other) {
    m_entries = other.m_entries;
    m_bodySize = other.m_bodySize;
    Index();
  }
  return *this;
}

void FileSecurityTable::Index() {
  m_byPath.clear();
  m_byPath.reserve(m_entries.size());
  // Keys are folded paths. If two entries fold alike, the later one overwrites the map slot, so
  // lookups find the last of them.
  for (auto it = m_entries.begin(); it != m_entries.end(); ++it) m_byPath[FoldedPathText(it->path)] = it;
}

const KeySecurity* FileSecurityTable::Find(const std::u16string& path) const {
  auto it = m_byPath.find(FoldedPathText(path));
  // The pointer stays valid until this entry is erased or replaced, since list nodes do not move.
  return it == m_byPath.end() ? nullptr : &it->second->security;
}

size_t FileSecurityTable::LineSize(const std::u16string& path) const {
  auto it = m_byPath.find(FoldedPathText(path));
  return it == m_byPath.end() ? 0 : FileSecurityStoreLine(*it->second).size();
}

bool FileSecurityTable::Put(const std::u16string& path, const KeySecurity& security) {
  const std::u16string folded = FoldedPathText(path);
  auto it = m_byPath.find(folded);
  if (it != m_byPath.end()) {
    // A replaced entry's old line size leaves the body size before its node is erased, keeping
    // m_bodySize equal to the sum of all lines.
    m_bodySize -= FileSecurityStoreLine(*it->second).size();
    m_entries.erase(it->second);
  }
  // The new entry is appended, so a replaced path moves to the end of the file's order.
  m_entries.push_back({path, security});
  m_bodySize += FileSecurityStoreLine(m_entries.back()).size();
  m_byPath[folded] = std::prev(m_entries.end());
  return true;
}

bool FileSecurityTable::Erase(const std::u16string& path) {
  auto it = m_byPath.find(FoldedPathText(path));
  if (it == m_byPath.end()) return false;
  m_bodySize -= FileSecurityStoreLine(*it->second).size();
  m_entries.erase(it->second);
  m_byPath.erase(it);
  return true;
}

void FileSecurityTable::Clear() {
  m_entries.clear();
  m_byPath.clear();
  m_bodySize = 0;
}

std::string FileSecurityTable::Text() const {
  std::string body;
  for (const FileSecurityEntry& e : m_entries) body += FileSecurityStoreLine(e);
  // Lines are joined in list order, the order Put and the constructor gave them.
  return SealFileSecurityStore(body);
}

}  // namespace winplat
