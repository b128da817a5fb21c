// The whole-file helpers: a file read from its start up to a limit, and a file
// written whole, with its protection from the first byte.
#pragma once

#include <cryptopp/secblock.h>

#include <span>
#include <vector>

#include "VoRarEzu/text/text.h"
#include "win/kernel.h"
#include "win/types.h"
#include "winwrap/file.h"
#include "zizer/private_security.h"

// The file's bytes from the current position, at most `maxSize`; a larger file
// throws CryptoPP::InvalidDataFormat "the file is too big" when `throwIfTooBig`.
CryptoPP::SecByteBlock ReadWholeFile(RUDuv::File file, DWORD maxSize, bool throwIfTooBig);
// Opens the path for reading, sharing it with other openers as `shareMode` says, and
// reads it as above. Throws RUDuv::FileException naming the failed call
// ("CreateFileA()", "GetFileSize()" or "ReadFile()").
CryptoPP::SecByteBlock ReadWholeFile2(const CodePageText& path, DWORD maxSize, bool throwIfTooBig,
                                      DWORD shareMode = FILE_SHARE_READ | FILE_SHARE_WRITE);

// How WriteWholeFile makes its file; the defaults are those of the plain forms.
struct WholeFileOptions {
  // Replaces a file at the name; else an existing file fails the open with 80.
  bool overwrite = true;
  // Who alone may open the file, from its first byte on; empty: the folder's default.
  std::span<const FileTrustee> trustees;
  // What other openers may do while the file is written.
  DWORD shareMode = FILE_SHARE_READ | FILE_SHARE_WRITE;
  DWORD attributes = FILE_ATTRIBUTE_NORMAL;
};

// Files written whole and put in place together. Add first removes the temporaries of
// the name whose writer no longer runs (a killed run's), then writes the file's bytes
// to a new temporary "<name>~<pid>-<n>.tmp" beside it (made with the file's protection,
// never through a link), kept open. Commit flushes every temporary to the disk, closes
// them, and renames each over its name in the order added (MoveFileExA; the last
// rename into each folder writes through, which puts that folder's new entries on the
// disk). Until Commit the names keep what they held; a failure removes the temporaries
// not yet renamed, as does the end of an uncommitted batch.
//
// Commit changes the names together or not at all. First, each file the renames will
// replace (but the last one's) is kept under a temporary name as above, before the
// flush, which puts its security on the disk: a second name of it (CreateHardLinkA),
// else, where the system or the volume has no links, a copy with the protection of the
// file that replaces it. When a rename, or keeping a file, fails, the files replaced
// before it go back to their names, last first, the names that held nothing are
// removed, and Commit throws; on success the kept files go. The console's end waits
// until Commit is done (ConsoleEndHold). A killed Commit leaves its kept files as
// temporaries, which the next writer of the name removes.
class WholeFileBatch {
 public:
  WholeFileBatch() = default;
  WholeFileBatch(const WholeFileBatch&) = delete;
  WholeFileBatch& operator=(const WholeFileBatch&) = delete;
  ~WholeFileBatch();

  // A link, a folder or a read-only file at the name is refused with 5, an existing
  // file without `overwrite` with 80 (both as "CreateFileA()"). Throws
  // RUDuv::FileException naming "CreateFileA()" or "WriteFile()" (a short write stores
  // 112), or WException naming the call when the protection cannot be built.
  void Add(const CodePageText& path, const BYTE* data, size_t size, const WholeFileOptions& options);
  // Throws RUDuv::FileException naming "FlushFileBuffers()", the call that could not
  // keep a replaced file ("CreateHardLinkA()"; for a copy "CreateFileA()", "ReadFile()",
  // "WriteFile()", "FlushFileBuffers()") or "MoveFileExA()"; the names then hold what
  // they held before.
  void Commit();

 private:
  struct Pending {
    CodePageText path;
    CodePageText temporary;
    bool overwrite;
    HANDLE handle;  // the temporary, open until Commit
    std::vector<FileTrustee> trustees;
  };
  // Keeps the file at the pending name: the kept file's name, empty when the name
  // holds none.
  CodePageText Keep(const Pending& pending);
  // Removes the kept files from the `from`-th on (as far as it can: one held open by
  // another program stays for the next writer).
  static void Discard(const std::vector<CodePageText>& kept, size_t from);
  // Puts back the files of the first `renamed` names and removes the other kept files.
  void PutBack(size_t renamed, const std::vector<CodePageText>& kept);
  void RemoveTemporaries();
  std::vector<Pending> m_pending;
};

// The one writer of whole files: a batch of one. The old file stays byte for byte
// until the new one is whole on the disk; errors as WholeFileBatch's.
void WriteWholeFile(const CodePageText& path, const BYTE* data, size_t size, const WholeFileOptions& options);
// The plain forms: sharing read and write; with `ownerOnly` the file is for SYSTEM and
// the Administrators alone (kSystemAndAdministrators).
void WriteWholeFile(const CodePageText& path, const BYTE* data, size_t size, bool overwrite, bool ownerOnly = false);
void WriteWholeFile(const CodePageText& path, const CryptoPP::SecByteBlock& data, bool overwrite,
                    bool ownerOnly = false);
