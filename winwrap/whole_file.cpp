// ReadWholeFile, ReadWholeFile2 and WriteWholeFile.
#include "winwrap/whole_file.h"
#include "win/kernel.h"

#include <cryptopp/cryptlib.h>

#include <algorithm>

using RUDuv::File;

// Clamps the read to `maxSize` before allocating; for example, a 5000-byte file with `maxSize`
// 4096 reads 4096 bytes, or throws before reading anything when `throwIfTooBig` is set.
CryptoPP::SecByteBlock ReadWholeFile(File file, DWORD maxSize, bool throwIfTooBig) {
  ULONGLONG size = 0;
  {
    File sizer(file);
    sizer.GetSize(size);
  }
  DWORD wanted = static_cast<DWORD>(std::min<ULONGLONG>(size, maxSize));
  if (size > maxSize && throwIfTooBig) throw CryptoPP::InvalidDataFormat("the file is too big");
  // The working block is wiped when it is freed.
  CryptoPP::SecByteBlock work(wanted);
  DWORD count = wanted;
  if (wanted > 0) {
    File reader(file);
    LONGLONG offset = 0;
    reader.Read(work.data(), count, offset, FILE_CURRENT, true);
  }
  // A short read leaves `count` below `wanted`, so the block returned holds only the bytes
  // actually read.
  if (count < wanted) work.resize(count);
  return CryptoPP::SecByteBlock(work.data(), count);
}

CryptoPP::SecByteBlock ReadWholeFile2(const CodePageText& path, DWORD maxSize, bool throwIfTooBig, DWORD shareMode) {
  File file;
  // OPEN_EXISTING makes a missing path fail in the open rather than read as empty.
  file.Open(path, GENERIC_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, shareMode, nullptr);
  return ReadWholeFile(file, maxSize, throwIfTooBig);
}

// A batch of one: Add writes the temporary and Commit renames it over the name, so a throw from
// either leaves the old file in place.
void WriteWholeFile(const CodePageText& path, const BYTE* data, size_t size, const WholeFileOptions& options) {
  WholeFileBatch batch;
  batch.Add(path, data, size, options);
  batch.Commit();
}

void WriteWholeFile(const CodePageText& path, const BYTE* data, size_t size, bool overwrite, bool ownerOnly) {
  WholeFileOptions options;
  options.overwrite = overwrite;
  // Without `ownerOnly` the trustees stay empty, so the file takes the folder's default
  // protection.
  if (ownerOnly) options.trustees = kSystemAndAdministrators;
  WriteWholeFile(path, data, size, options);
}

void WriteWholeFile(const CodePageText& path, const CryptoPP::SecByteBlock& data, bool overwrite, bool ownerOnly) {
  WriteWholeFile(path, data.data(), data.size(), overwrite, ownerOnly);
}
