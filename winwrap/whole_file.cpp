// ReadWholeFile, ReadWholeFile2 and WriteWholeFile.
#include "winwrap/whole_file.h"

#include <cryptopp/cryptlib.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <string>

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

CryptoPP::SecByteBlock ReadWholeFile2(const CodePageText& path, DWORD maxSize, bool throwIfTooBig, DWORD shareMode) {
  File file;
  file.Open(path, GENERIC_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, shareMode, nullptr);
  return ReadWholeFile(file, maxSize, throwIfTooBig);
}

namespace {

// The temporaries of this process are numbered from 0.
std::atomic<unsigned> g_nextTemporary{0};
// How many taken names a new temporary skips before it gives up.
constexpr int kTemporaryTries = 100;

[[noreturn]] void Throw(const char16_t* callName, DWORD code) {
  RUDuv::Win32ErrorInfo state;
  state.SetState(Utf16Text(callName), code);
  throw RUDuv::FileException(state);
}

// Refuses what may not be replaced at the name.
void CheckTarget(const CodePageText& path, bool overwrite) {
  const DWORD attributes = GetFileAttributesA(path.Data());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_READONLY))
    Throw(u"CreateFileA()", ERROR_ACCESS_DENIED);
  if (!overwrite) Throw(u"CreateFileA()", ERROR_FILE_EXISTS);
}

// Makes a new temporary beside `path`: its handle, and its name in `temporary`.
HANDLE CreateTemporary(const CodePageText& path, const WholeFileOptions& options, LPSECURITY_ATTRIBUTES security,
                       CodePageText& temporary) {
  for (int tries = 0;; ++tries) {
    const std::string name =
        path.Str() + "~" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(g_nextTemporary++) + ".tmp";
    HANDLE handle =
        CreateFileA(name.c_str(), GENERIC_WRITE, options.shareMode, security, CREATE_NEW, options.attributes, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      temporary = CodePageText(name.data(), name.size(), path.CodePage());
      return handle;
    }
    const DWORD code = GetLastError();
    if (code != ERROR_FILE_EXISTS || tries + 1 == kTemporaryTries) Throw(u"CreateFileA()", code);
  }
}

// Writes and flushes the bytes to a new temporary, closed on return.
void WriteTemporary(const CodePageText& path, const BYTE* data, size_t size, const WholeFileOptions& options,
                    CodePageText& temporary) {
  std::optional<PrivateSecurity> security;
  if (!options.trustees.empty()) security.emplace(options.trustees);
  File file(CreateTemporary(path, options, security ? security->Attributes() : nullptr, temporary), true);
  File writer(file);
  size_t written = 0;
  do {
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(size - written, 0x40000000));
    LONGLONG offset = 0;
    writer.Write(data + written, chunk, offset, FILE_CURRENT, true);
    written += chunk;
  } while (written < size);
  if (!FlushFileBuffers(file.Handle())) Throw(u"FlushFileBuffers()", GetLastError());
}

}  // namespace

WholeFileBatch::~WholeFileBatch() { RemoveTemporaries(); }

void WholeFileBatch::RemoveTemporaries() {
  for (const Pending& pending : m_pending) DeleteFileA(pending.temporary.Data());
  m_pending.clear();
}

void WholeFileBatch::Add(const CodePageText& path, const BYTE* data, size_t size, const WholeFileOptions& options) {
  CheckTarget(path, options.overwrite);
  CodePageText temporary(path.CodePage());
  try {
    WriteTemporary(path, data, size, options, temporary);
  } catch (...) {
    if (!temporary.Str().empty()) DeleteFileA(temporary.Data());
    throw;
  }
  m_pending.push_back({path, temporary, options.overwrite});
}

void WholeFileBatch::Commit() {
  while (!m_pending.empty()) {
    const Pending& pending = m_pending.front();
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (pending.overwrite ? MOVEFILE_REPLACE_EXISTING : 0);
    if (!MoveFileExA(pending.temporary.Data(), pending.path.Data(), flags)) {
      const DWORD code = GetLastError();
      RemoveTemporaries();
      Throw(u"MoveFileExA()", code);
    }
    m_pending.erase(m_pending.begin());
  }
}

void WriteWholeFile(const CodePageText& path, const BYTE* data, size_t size, const WholeFileOptions& options) {
  WholeFileBatch batch;
  batch.Add(path, data, size, options);
  batch.Commit();
}

void WriteWholeFile(const CodePageText& path, const BYTE* data, size_t size, bool overwrite, bool ownerOnly) {
  WholeFileOptions options;
  options.overwrite = overwrite;
  if (ownerOnly) options.trustees = kSystemAndAdministrators;
  WriteWholeFile(path, data, size, options);
}

void WriteWholeFile(const CodePageText& path, const CryptoPP::SecByteBlock& data, bool overwrite, bool ownerOnly) {
  WriteWholeFile(path, data.data(), data.size(), overwrite, ownerOnly);
}
