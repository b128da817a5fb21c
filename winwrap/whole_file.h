// The whole-file helpers: a file read from its start up to a limit, and a file
// written whole, with its protection from the first byte.
#pragma once

#include <cryptopp/secblock.h>

#include <optional>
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
// Commit changes the names together or not at all. A batch of more than one file
// reads, before the first rename, what each of its names holds, and keeps it in memory
// (wiped when it goes). When a rename fails, the temporaries not renamed go, the names
// renamed get their earlier bytes back (each written whole as above, with the
// protection the batch gives the name), last first, the names that held nothing are
// removed, and Commit throws. The console's end waits until Commit is done
// (ConsoleEndHold). A killed Commit leaves the names renamed so far with their new
// files and the temporaries not renamed, nothing more.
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
  // Throws RUDuv::FileException naming the call that could not read a replaced file
  // ("CreateFileA()", "GetFileSize()", "ReadFile()"), "FlushFileBuffers()" or
  // "MoveFileExA()"; the names then hold what they held before.
  void Commit();

 private:
  struct Pending {
    CodePageText path;
    CodePageText temporary;
    bool overwrite;
    HANDLE handle;  // the temporary, open until Commit
    std::vector<FileTrustee> trustees;
  };
  // What the pending name holds; nullopt when it holds no file.
  static std::optional<CryptoPP::SecByteBlock> Keep(const Pending& pending);
  // Gives the first `renamed` names what they held before.
  void PutBack(size_t renamed, const std::vector<std::optional<CryptoPP::SecByteBlock>>& kept);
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
