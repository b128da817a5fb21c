/*
 * Turns a list of named files into the installer's message stream and hands that stream out in
 * pieces for packing. PlanEntries runs first: it checks each name, finds each file's size, stores
 * that size in the entry for the data message head, and returns the total stream length.
 * MessageStreamSource then builds, for each entry in turn, a small buffer holding the name message
 * and the data message head, hands it out, and streams the file through a FileReader held to the
 * planned size. A file that grows or shrinks after planning throws, so the planned total matches
 * the bytes actually read.
 */
#include "installer/tools/message_stream.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "installer/tools/build_error.h"

namespace ArchiveBuilder {

namespace {

void PutHead(std::string& out, unsigned char type, uint32_t length) {
  out += static_cast<char>(type);
  // The length goes out big-endian, using shifts of 24, 16, 8 and 0, so 300000 (0x000493E0) is
  // written as 00 04 93 E0.
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((length >> shift) & 0xFF);
}

}  // namespace

void CheckEntryName(const std::string& name) {
  const char* fault = nullptr;
  if (name.empty())
    fault = "is empty";
  else if (name.find("..") != std::string::npos)
    fault = "holds \"..\"";
  else if (name.find(':') != std::string::npos)
    fault = "holds ':'";
  else if (name[0] == '\\')
    fault = "starts with '\\'";
  else if (name.size() > kMaxNameLength)
    fault = "is longer than 4096 bytes";
  if (fault) {
    // Only the first 60 bytes of a long name go into the message, followed by "...", so a
    // 4097-byte name still gives a short line.
    const std::string shown = name.size() > 60 ? name.substr(0, 60) + "..." : name;
    throw BuildError("file name '" + shown + "' " + fault);
  }
}

uint64_t RegularFileSize(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) throw SystemFailure("cannot read", path);
  if (!S_ISREG(info.st_mode)) throw BuildError("'" + path + "' is not a regular file");
  return static_cast<uint64_t>(info.st_size);
}

uint64_t PlanEntries(std::vector<Entry>& entries) {
  uint64_t total = 0;
  for (Entry& entry : entries) {
    CheckEntryName(entry.name);
    entry.size = RegularFileSize(entry.path);
    if (entry.size > kMaxFileSize)
      throw BuildError("'" + entry.path + "' is too large: " + std::to_string(entry.size) + " bytes, at most " +
                       std::to_string(kMaxFileSize) + " in one archive entry");
    // Each entry adds two 5-byte heads, its name and its bytes, so a 1-byte name with an empty
    // file adds 11.
    total += 2 * kMessageHeadSize + entry.name.size() + entry.size;
  }
  return total;
}

FileReader::FileReader(const std::string& path, uint64_t expectedSize)
    : m_path(path), m_expected(expectedSize), m_left(expectedSize) {
  m_file = std::fopen(path.c_str(), "rb");
  if (!m_file) throw SystemFailure("cannot read", path);
}

FileReader::~FileReader() { std::fclose(m_file); }

size_t FileReader::Read(unsigned char* buffer, size_t size) {
  if (m_left == 0) {
    // The file must end where its planned length does.
    if (std::fgetc(m_file) != EOF) throw BuildError("'" + m_path + "' grew while it was packed");
    // fgetc returns EOF both at the end and on error, so ferror separates a read failure from a
    // clean end.
    if (std::ferror(m_file)) throw SystemFailure("cannot read", m_path);
    return 0;
  }
  // Never asks for more than is left, so a longer file is noticed only by the fgetc probe once the
  // planned length has been read.
  const size_t wanted = static_cast<size_t>(std::min<uint64_t>(size, m_left));
  const size_t got = std::fread(buffer, 1, wanted, m_file);
  // Here fread returns 0 only before the planned length is reached, which means either an error or
  // an early end.
  if (got == 0) {
    if (std::ferror(m_file)) throw SystemFailure("cannot read", m_path);
    throw BuildError("'" + m_path + "' shrank while it was packed: " + std::to_string(m_expected - m_left) +
                     " bytes instead of " + std::to_string(m_expected));
  }
  m_left -= got;
  return got;
}

size_t MessageStreamSource::Read(unsigned char* buffer, size_t size) {
  for (;;) {
    // The buffered heads for the current entry go out first, possibly over several calls when
    // `size` is small.
    if (m_headsAt < m_heads.size()) {
      const size_t n = std::min(size, m_heads.size() - m_headsAt);
      std::memcpy(buffer, m_heads.data() + m_headsAt, n);
      m_headsAt += n;
      return n;
    }
    if (m_file) {
      if (const size_t n = m_file->Read(buffer, size)) return n;
      // A 0 from the reader means its file ended exactly at the planned size; resetting the reader
      // closes that file before the next entry's file is opened.
      m_file.reset();
    }
    if (m_next == m_entries.size()) return 0;
    const Entry& entry = m_entries[m_next++];
    m_heads.clear();
    m_headsAt = 0;
    // The casts keep the value only because PlanEntries has already held names to kMaxNameLength
    // and sizes to kMaxFileSize, so entries must be planned first.
    PutHead(m_heads, kFileNameMessage, static_cast<uint32_t>(entry.name.size()));
    m_heads += entry.name;
    PutHead(m_heads, kDataMessage, static_cast<uint32_t>(entry.size));
    // The loop runs again to hand out the new heads; an empty file still yields its two heads, and
    // then its reader returns 0 at once.
    m_file = std::make_unique<FileReader>(entry.path, entry.size);
  }
}

}  // namespace ArchiveBuilder
