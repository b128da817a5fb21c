// The packed archive's message stream, made from files. Messages follow each other with
// nothing between them, each
//
//   offset 0  type: 1 file name, 0x65 ('e') file data
//   offset 1  payload length, 4 bytes big-endian
//   offset 5  payload: the name (narrow text, no terminator) or the file's bytes
//
// and each file is one name message followed by one data message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace ArchiveBuilder {

inline constexpr unsigned char kFileNameMessage = 1;
inline constexpr unsigned char kDataMessage = 0x65;
inline constexpr size_t kMessageHeadSize = 5;
// The longest name the installer takes (a header message's payload).
inline constexpr size_t kMaxNameLength = 4096;
// The largest file one data message carries.
inline constexpr uint64_t kMaxFileSize = 0xFFFFFFFF;

// A source of the bytes to pack, read once in order.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to `size` next bytes into `buffer`; 0 at the end. Throws BuildError.
  virtual size_t Read(unsigned char* buffer, size_t size) = 0;
};

// A file to pack under a name relative to the install folder.
struct Entry {
  std::string name;
  std::string path;
  uint64_t size = 0;  // found by PlanEntries
};

// Throws BuildError when the installer would refuse the name: empty, holding ".." or
// ':', starting with '\', or longer than kMaxNameLength bytes.
void CheckEntryName(const std::string& name);

// Checks every name and finds every file's size (a regular file of at most kMaxFileSize
// bytes); the size of the whole message stream. Throws BuildError on the first fault.
uint64_t PlanEntries(std::vector<Entry>& entries);

// One file read to its end; throws BuildError when it cannot be read or its length
// differs from the one expected.
class FileReader {
 public:
  FileReader(const std::string& path, uint64_t expectedSize);
  ~FileReader();
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;

  // Up to `size` next bytes; 0 once the expected length is read and the file ends there.
  size_t Read(unsigned char* buffer, size_t size);

 private:
  std::string m_path;
  std::FILE* m_file = nullptr;
  uint64_t m_expected;
  uint64_t m_left;
};

// The message stream of planned entries, read from their files as it goes.
class MessageStreamSource : public ByteSource {
 public:
  explicit MessageStreamSource(const std::vector<Entry>& entries) : m_entries(entries) {}
  size_t Read(unsigned char* buffer, size_t size) override;

 private:
  const std::vector<Entry>& m_entries;
  size_t m_next = 0;
  std::string m_heads;  // the name message and the data message's head of the current file
  size_t m_headsAt = 0;
  std::unique_ptr<FileReader> m_file;
};

// A file of `size` bytes passed as it stands (a message stream made elsewhere).
class RawSource : public ByteSource {
 public:
  RawSource(const std::string& path, uint64_t size) : m_file(path, size) {}
  size_t Read(unsigned char* buffer, size_t size) override { return m_file.Read(buffer, size); }

 private:
  FileReader m_file;
};

// The size of a regular file; throws BuildError when it is missing or not a regular file.
uint64_t RegularFileSize(const std::string& path);

}  // namespace ArchiveBuilder
