// ReadWholeFile, ReadWholeFile2 and WriteWholeFile.
#include <cryptopp/cryptlib.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "winwrap/file.h"
#include "winwrap/owner_only_security.h"

using RUDuv::File;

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
  if (count < wanted) work.resize(count);
  return CryptoPP::SecByteBlock(work.data(), count);
}

CryptoPP::SecByteBlock ReadWholeFile2(const CodePageText& path, DWORD maxSize, bool throwIfTooBig) {
  File file;
  file.Open(path, GENERIC_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr);
  return ReadWholeFile(file, maxSize, throwIfTooBig);
}

void WriteWholeFile(const CodePageText& path, const BYTE* data, size_t size, bool overwrite, bool ownerOnly) {
  std::unique_ptr<RUDuv::OwnerOnlySecurity> security;
  if (ownerOnly) security = std::make_unique<RUDuv::OwnerOnlySecurity>();
  File file;
  file.Open(path, GENERIC_WRITE, overwrite ? CREATE_ALWAYS : CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
            FILE_SHARE_READ | FILE_SHARE_WRITE, security ? security->Attributes() : nullptr);
  File writer(file);
  size_t written = 0;
  do {
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(size - written, 0x40000000));
    LONGLONG offset = 0;
    writer.Write(data + written, chunk, offset, FILE_CURRENT, true);
    written += chunk;
  } while (written < size);
}

void WriteWholeFile(const CodePageText& path, const CryptoPP::SecByteBlock& data, bool overwrite, bool ownerOnly) {
  WriteWholeFile(path, data.data(), data.size(), overwrite, ownerOnly);
}
