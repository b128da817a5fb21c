// WholeFileBatch: temporaries written beside their names, renamed over them together
// once nothing is left to wait for, the earlier files kept aside until the end.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "win/kernel.h"
#include "winwrap/whole_file.h"
#include "winwrap/whole_file_leftovers.h"

using RUDuv::File;

namespace {

// How many taken names a new file beside a name skips before it gives up.
constexpr int kTries = 100;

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

// Makes a new file beside `path` (LeftoverName): its handle, and its name in `made`.
HANDLE CreateBeside(const CodePageText& path, bool aside, const WholeFileOptions& options,
                    LPSECURITY_ATTRIBUTES security, std::string& made) {
  for (int tries = 0;; ++tries) {
    const std::string name = LeftoverName(path, aside);
    HANDLE handle =
        CreateFileA(name.c_str(), GENERIC_WRITE, options.shareMode, security, CREATE_NEW, options.attributes, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      made = name;
      return handle;
    }
    const DWORD code = GetLastError();
    if (code != ERROR_FILE_EXISTS || tries + 1 == kTries) Throw(u"CreateFileA()", code);
  }
}

// Writes the bytes to a new file beside `path`, named in `made`: its handle, still
// open. A failed write removes the file.
HANDLE WriteBeside(const CodePageText& path, bool aside, const BYTE* data, size_t size, const WholeFileOptions& options,
                   std::string& made) {
  std::optional<PrivateSecurity> security;
  if (!options.trustees.empty()) security.emplace(options.trustees);
  const HANDLE handle = CreateBeside(path, aside, options, security ? security->Attributes() : nullptr, made);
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
    DeleteFileA(made.c_str());
    made.clear();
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

// Whether the rename from `from` took place although it failed (its write-through).
bool MovedAnyway(const char* from) {
  return GetFileAttributesA(from) == INVALID_FILE_ATTRIBUTES && GetLastError() == ERROR_FILE_NOT_FOUND;
}

// What a commit holds of the machine (BeginFileCommit), to the end of its scope.
class FileCommit {
 public:
  explicit FileCommit(const std::vector<LPCSTR>& files) {
    if (!BeginFileCommit(files.data(), static_cast<DWORD>(files.size()))) Throw(u"BeginFileCommit()", GetLastError());
  }
  ~FileCommit() { EndFileCommit(); }
  FileCommit(const FileCommit&) = delete;
  FileCommit& operator=(const FileCommit&) = delete;
  void Hold() { HoldFileCommit(); }
};

// A failed rename whose text goes on to say which names could not be put back.
class CommitFailure : public RUDuv::Win32ErrorInfo {
 public:
  CommitFailure(DWORD code, const CodePageText& notPutBack) : m_notPutBack(notPutBack) {
    SetState(Utf16Text(u"MoveFileExA()"), code);
  }
  Utf16Text ErrorText() const override { return Utf16Text(Win32ErrorInfo::ErrorText().Str() + m_notPutBack.Str()); }

 private:
  Utf16Text m_notPutBack;
};

}  // namespace

WholeFileBatch::~WholeFileBatch() { RemoveTemporaries(); }

void WholeFileBatch::RemoveTemporaries() {
  for (const Pending& pending : m_pending) {
    if (pending.handle != INVALID_HANDLE_VALUE) CloseHandle(pending.handle);
    DeleteFileA(pending.temporary.Data());
  }
  m_pending.clear();
}

void WholeFileBatch::RemoveAsides(size_t from) {
  for (size_t i = from; i < m_pending.size(); ++i) {
    if (!m_pending[i].aside.empty()) DeleteFileA(m_pending[i].aside.c_str());
    m_pending[i].aside.clear();
  }
}

void WholeFileBatch::Add(const CodePageText& path, const BYTE* data, size_t size, const WholeFileOptions& options) {
  CheckTarget(path, options.overwrite);
  RemoveDeadLeftovers(path, m_listings);
  std::string temporary;
  const HANDLE handle = WriteBeside(path, false, data, size, options, temporary);
  m_pending.push_back({path,
                       CodePageText(temporary.data(), temporary.size(), path.CodePage()),
                       options.overwrite,
                       handle,
                       {options.trustees.begin(), options.trustees.end()},
                       ""});
}

void WholeFileBatch::FlushTemporaries() {
  // The first flush writes the security of them all.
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
}

void WholeFileBatch::MakeAsides() {
  // Every name read before the first aside is made. The asides stay open until the
  // renames, whose last one writes their security with its own (a close writes what is
  // pending of the machine's store). They are not flushed: they keep what the names held
  // through a failed or killed run, and the renames reach the disk only with the last
  // one's write-through.
  std::vector<std::optional<CryptoPP::SecByteBlock>> held;
  for (const Pending& pending : m_pending) {
    try {
      held.emplace_back(ReadWholeFile2(pending.path, 0xFFFFFFFFu, true));
    } catch (const RUDuv::FileException& e) {
      if (!NothingThere(e.GetCode())) throw;
      held.emplace_back();
    }
  }
  for (size_t i = 0; i < m_pending.size(); ++i) {
    if (!held[i]) continue;
    Pending& pending = m_pending[i];
    WholeFileOptions options;
    options.trustees = pending.trustees;
    pending.asideHandle = WriteBeside(pending.path, true, held[i]->data(), held[i]->size(), options, pending.aside);
  }
}

void WholeFileBatch::CloseAsides() {
  for (Pending& pending : m_pending) {
    if (pending.asideHandle != INVALID_HANDLE_VALUE) CloseHandle(pending.asideHandle);
    pending.asideHandle = INVALID_HANDLE_VALUE;
  }
}

bool WholeFileBatch::RenameAll(size_t& renamed, DWORD& code) {
  for (renamed = 0; renamed < m_pending.size(); ++renamed) {
    const Pending& pending = m_pending[renamed];
    // The last rename into a folder writes through: the folder's new entries, and the
    // security the renames moved, reach the disk with it.
    const std::string folder = FolderOf(pending.path.Str());
    const bool lastHere = std::none_of(m_pending.begin() + renamed + 1, m_pending.end(), [&](const Pending& later) {
      return lstrcmpiA(FolderOf(later.path.Str()).c_str(), folder.c_str()) == 0;
    });
    const DWORD flags = (lastHere ? MOVEFILE_WRITE_THROUGH : 0) | (pending.overwrite ? MOVEFILE_REPLACE_EXISTING : 0);
    if (MoveFileExA(pending.temporary.Data(), pending.path.Data(), flags)) continue;
    code = GetLastError();
    if (MovedAnyway(pending.temporary.Data())) ++renamed;  // put back too
    return false;
  }
  return true;
}

void WholeFileBatch::RetireAsides() {
  // Those made without trustees go first, removed at once: the machine's store keeps
  // no security of them (but where their folder passes its own on), so that their
  // removal writes nothing of it, as long as nothing else of it is pending.
  for (Pending& pending : m_pending)
    if (!pending.aside.empty() && pending.trustees.empty() && DeleteFileA(pending.aside.c_str())) pending.aside.clear();
  // The others go onto one name. The first takes the name of a temporary (of the same
  // length: no room is claimed), the others are renamed over it: renames that write
  // nothing of the store, whose one removal after the commit writes it once. One that
  // cannot go there (on another drive) takes a temporary's name of its own.
  std::string retired;
  for (Pending& pending : m_pending) {
    if (pending.aside.empty()) continue;
    const char* aside = pending.aside.c_str();
    if (!retired.empty() && MoveFileExA(aside, retired.c_str(), MOVEFILE_REPLACE_EXISTING)) {
      pending.aside.clear();
      continue;
    }
    const std::string own = RetiredName(pending.aside);
    if (!MoveFileExA(aside, own.c_str(), 0)) continue;  // removed by its own name after the commit
    pending.aside = own;
    if (retired.empty()) retired = own;
  }
}

void WholeFileBatch::Commit() {
  if (m_pending.empty()) return;
  FlushTemporaries();
  std::vector<LPCSTR> files;
  for (const Pending& pending : m_pending) {
    files.push_back(pending.path.Data());
    files.push_back(pending.temporary.Data());
  }
  size_t renamed = 0;
  DWORD code = 0;
  bool done = false;
  std::string notPutBack;
  {
    // What the renames need from other programs, and the earlier files on the disk,
    // while a signal still ends the run with every name as it was.
    std::optional<FileCommit> commit;
    try {
      commit.emplace(files);
      // A batch of one needs no aside: its one rename changes its name or not.
      if (m_pending.size() > 1) MakeAsides();
    } catch (...) {
      CloseAsides();
      RemoveAsides(0);
      RemoveTemporaries();
      throw;
    }
    // From here to the end of the commit nothing waits for another program, and a
    // console signal waits for the end.
    commit->Hold();
    done = RenameAll(renamed, code);
    CloseAsides();
    if (done)
      RetireAsides();
    else
      notPutBack = PutBack(renamed);
  }
  // What is left beside the names goes: the retired asides, or those of the names not
  // renamed before their temporaries (so that a killed run's leftovers say what its
  // asides hold).
  RemoveAsides(0);
  for (size_t i = renamed; i < m_pending.size(); ++i) DeleteFileA(m_pending[i].temporary.Data());
  m_pending.clear();
  m_listings = LeftoverListings();
  if (done) return;
  if (notPutBack.empty()) Throw(u"MoveFileExA()", code);
  throw RUDuv::FileException(CommitFailure(code, CodePageText(notPutBack.data(), notPutBack.size(), GetACP())));
}

std::string WholeFileBatch::PutBack(size_t renamed) {
  std::string text;
  const auto notBack = [&text](const std::string& what) { text += (text.empty() ? " Not put back: " : "; ") + what; };
  // Last first; renames need no room on the disk.
  while (renamed-- > 0) {
    Pending& pending = m_pending[renamed];
    const std::string& name = pending.path.Str();
    if (pending.aside.empty()) {
      if (!DeleteFileA(pending.path.Data()) && !NothingThere(GetLastError()))
        notBack(name + " holds its new file and held none before");
      continue;
    }
    // Put back, or kept beside the name: the aside is no longer the batch's to remove.
    const std::string aside = std::move(pending.aside);
    pending.aside.clear();
    if (MoveFileExA(aside.c_str(), pending.path.Data(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ||
        MovedAnyway(aside.c_str()))
      continue;
    notBack(name + " holds its new file, and " + aside + " the earlier one");
  }
  return text.empty() ? text : text + ".";
}
