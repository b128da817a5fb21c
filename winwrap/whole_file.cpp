// ReadWholeFile, ReadWholeFile2 and WriteWholeFile.
#include "winwrap/whole_file.h"
#include "win/advapi.h"
#include "win/errors.h"
#include "win/kernel.h"
#include "winwrap/console_end_hold.h"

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

// Whether the process with this id has ended (or never ran).
bool ProcessEnded(DWORD id) {
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id);
  if (process == nullptr) return GetLastError() == ERROR_INVALID_PARAMETER;
  const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
  CloseHandle(process);
  return ended;
}

// The writer's process id in the name of a temporary of a file named `nameLength`
// units ("<name>~<pid>-<n>.tmp"), else 0.
DWORD TemporaryWriter(const std::string& found, size_t nameLength) {
  if (found.size() <= nameLength || found[nameLength] != '~') return 0;
  const std::string rest = found.substr(nameLength + 1);
  const size_t dash = rest.find('-');
  if (dash == std::string::npos || rest.size() < dash + 5 || rest.compare(rest.size() - 4, 4, ".tmp") != 0) return 0;
  const std::string id = rest.substr(0, dash), number = rest.substr(dash + 1, rest.size() - dash - 5);
  for (const std::string& digits : {id, number})
    if (digits.empty() || digits.size() > 10 || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
  const unsigned long long value = std::stoull(id);
  return value <= 0xFFFFFFFFull ? static_cast<DWORD>(value) : 0;
}

// Removes the temporaries beside `path` that writers which no longer run left behind
// (a killed run's temporary is never renamed).
void RemoveDeadTemporaries(const CodePageText& path) {
  const std::string& text = path.Str();
  const size_t slash = text.find_last_of("\\/:");
  const std::string folder = slash == std::string::npos ? "" : text.substr(0, slash + 1);
  const size_t nameLength = text.size() - folder.size();
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA((text + "~*.tmp").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    const DWORD writer = TemporaryWriter(found.cFileName, nameLength);
    if (writer != 0 && writer != GetCurrentProcessId() && !(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
        ProcessEnded(writer))
      DeleteFileA((folder + found.cFileName).c_str());
  } while (FindNextFileA(find, &found));
  FindClose(find);
}

// A new name for a temporary beside `path`: "<name>~<pid>-<n>.tmp".
std::string TemporaryName(const CodePageText& path) {
  return path.Str() + "~" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(g_nextTemporary++) + ".tmp";
}

// Makes a new temporary beside `path`: its handle, and its name in `temporary`.
HANDLE CreateTemporary(const CodePageText& path, const WholeFileOptions& options, LPSECURITY_ATTRIBUTES security,
                       CodePageText& temporary) {
  for (int tries = 0;; ++tries) {
    const std::string name = TemporaryName(path);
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

// Writes the bytes to a new temporary; its handle, still open (closed when the write
// fails).
HANDLE WriteTemporary(const CodePageText& path, const BYTE* data, size_t size, const WholeFileOptions& options,
                      CodePageText& temporary) {
  std::optional<PrivateSecurity> security;
  if (!options.trustees.empty()) security.emplace(options.trustees);
  const HANDLE handle = CreateTemporary(path, options, security ? security->Attributes() : nullptr, temporary);
  try {
    File writer(handle, false);
    size_t written = 0;
    do {
      DWORD chunk = static_cast<DWORD>(std::min<size_t>(size - written, 0x40000000));
      LONGLONG offset = 0;
      writer.Write(data + written, chunk, offset, FILE_CURRENT, true);
      written += chunk;
    } while (written < size);
  } catch (...) {
    CloseHandle(handle);
    throw;
  }
  return handle;
}

// The folder part of a path ("C:\T\" of "C:\T\a"), "" for a bare name.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of("\\/:");
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// Whether a code of a file call says the name holds nothing.
bool NothingThere(DWORD code) { return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND; }

}  // namespace

WholeFileBatch::~WholeFileBatch() { RemoveTemporaries(); }

void WholeFileBatch::RemoveTemporaries() {
  for (const Pending& pending : m_pending) {
    if (pending.handle != INVALID_HANDLE_VALUE) CloseHandle(pending.handle);
    DeleteFileA(pending.temporary.Data());
  }
  m_pending.clear();
}

void WholeFileBatch::Add(const CodePageText& path, const BYTE* data, size_t size, const WholeFileOptions& options) {
  CheckTarget(path, options.overwrite);
  RemoveDeadTemporaries(path);
  CodePageText temporary(path.CodePage());
  HANDLE handle = INVALID_HANDLE_VALUE;
  try {
    handle = WriteTemporary(path, data, size, options, temporary);
  } catch (...) {
    if (!temporary.Str().empty()) DeleteFileA(temporary.Data());
    throw;
  }
  m_pending.push_back({path, temporary, options.overwrite, handle, {options.trustees.begin(), options.trustees.end()}});
}

std::optional<CryptoPP::SecByteBlock> WholeFileBatch::Keep(const Pending& pending) {
  try {
    return ReadWholeFile2(pending.path, 0xFFFFFFFFu, true);
  } catch (const RUDuv::FileException& e) {
    if (NothingThere(e.GetCode())) return std::nullopt;
    throw;
  }
}

void WholeFileBatch::PutBack(size_t renamed, const std::vector<std::optional<CryptoPP::SecByteBlock>>& kept) {
  // As far as it can, last first: a name that cannot be put back keeps its new file.
  while (renamed-- > 0) {
    const Pending& pending = m_pending[renamed];
    if (!kept[renamed]) {
      DeleteFileA(pending.path.Data());
      continue;
    }
    WholeFileOptions options;
    options.trustees = pending.trustees;
    CodePageText temporary(pending.path.CodePage());
    try {
      const HANDLE handle =
          WriteTemporary(pending.path, kept[renamed]->data(), kept[renamed]->size(), options, temporary);
      const bool flushed = FlushFileBuffers(handle) != FALSE;
      CloseHandle(handle);
      if (flushed &&
          MoveFileExA(temporary.Data(), pending.path.Data(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        continue;
    } catch (...) {
    }
    if (!temporary.Str().empty()) DeleteFileA(temporary.Data());
  }
}

void WholeFileBatch::Commit() {
  if (m_pending.empty()) return;
  // Until the names are all renamed, or all put back, the console's end waits: no end
  // of the process comes between two renames.
  const ConsoleEndHold hold;
  // What the renames replace, read before any name changes; a batch of one needs none:
  // its one rename changes its name or not.
  std::vector<std::optional<CryptoPP::SecByteBlock>> kept;
  try {
    if (m_pending.size() > 1)
      for (const Pending& pending : m_pending) kept.push_back(Keep(pending));
  } catch (...) {
    RemoveTemporaries();
    throw;
  }
  // Every temporary on the disk before the first rename; the first flush writes the
  // security of them all.
  for (Pending& pending : m_pending) {
    if (!FlushFileBuffers(pending.handle)) {
      const DWORD code = GetLastError();
      RemoveTemporaries();
      Throw(u"FlushFileBuffers()", code);
    }
  }
  for (Pending& pending : m_pending) {
    CloseHandle(pending.handle);
    pending.handle = INVALID_HANDLE_VALUE;
  }
  for (size_t renamed = 0; renamed < m_pending.size(); ++renamed) {
    const Pending& pending = m_pending[renamed];
    // The last rename into a folder writes through: the folder's new entries, and the
    // security the renames moved, reach the disk with it.
    const std::string folder = FolderOf(pending.path.Str());
    const bool lastHere = std::none_of(m_pending.begin() + renamed + 1, m_pending.end(), [&](const Pending& later) {
      return lstrcmpiA(FolderOf(later.path.Str()).c_str(), folder.c_str()) == 0;
    });
    const DWORD flags = (lastHere ? MOVEFILE_WRITE_THROUGH : 0) | (pending.overwrite ? MOVEFILE_REPLACE_EXISTING : 0);
    if (MoveFileExA(pending.temporary.Data(), pending.path.Data(), flags)) continue;
    const DWORD code = GetLastError();
    // A rename whose write-through failed took place: its name is put back too.
    if (GetFileAttributesA(pending.temporary.Data()) == INVALID_FILE_ATTRIBUTES &&
        GetLastError() == ERROR_FILE_NOT_FOUND)
      ++renamed;
    // The temporaries not renamed go first: their room serves the names put back.
    for (size_t i = renamed; i < m_pending.size(); ++i) DeleteFileA(m_pending[i].temporary.Data());
    if (!kept.empty()) PutBack(renamed, kept);
    m_pending.clear();
    Throw(u"MoveFileExA()", code);
  }
  m_pending.clear();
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
