// The whole-file helpers: a file read from its start up to a limit, and a file
// written whole, with its protection from the first byte.
#pragma once

#include <cryptopp/secblock.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "VoRarEzu/text/text.h"
#include "win/kernel.h"
#include "win/types.h"
#include "winwrap/file.h"
#include "winwrap/whole_file_leftovers.h"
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

// Files written whole and put in place together. Add first removes what writers of
// the name that no longer run left beside it (RemoveDeadLeftovers), then writes the
// file's bytes to a new temporary "<name>~<pid>-<n>.tmp" beside it (made with the file's
// protection, never through a link), kept open. Until Commit the names keep what they
// held; a failure removes the temporaries not yet renamed, as does the end of an
// uncommitted batch.
//
// Commit changes the names together or not at all, and works in three steps:
// - while a console signal still ends the program with every name as it was: it
//   flushes each temporary to the disk and closes it, takes the files' gates and the
//   machine's lock (BeginFileCommit: what the renames would otherwise wait for), and,
//   for a batch of more than one file, puts beside each name that holds a file an
//   aside "<name>~<pid>-<n>.old" with its bytes, as private as the new file (for a
//   failed or killed run: the renames reach the disk only with the last one's
//   write-through);
// - holding the console's end off (HoldFileCommit), with nothing left to wait for,
//   it renames each temporary over its name in the order added (MoveFileExA; the last
//   rename into each folder writes through, which puts that folder's new entries on
//   the disk), removes the asides of files made without trustees (whose removal
//   writes nothing of the machine's store of security) and renames the others onto
//   one temporary's name (RetiredName);
// - it lets go (EndFileCommit), and a signal that came meanwhile ends the program;
//   else it removes that file.
// When a rename fails, the temporaries not renamed go and the names renamed get their
// asides back by a rename (no disk room needed), last first; names that held nothing
// are removed, and Commit throws. Should a name not get its aside back, the exception's
// text names each such name and its aside, which stays. A killed Commit loses nothing
// the names held: a name holds its earlier file, or its new one with the earlier one
// in its aside beside it (which the next writer keeps); see whole_file_leftovers.h.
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
  // Throws RUDuv::FileException naming "FlushFileBuffers()", "BeginFileCommit()", the
  // call that could not read a name or write its aside ("CreateFileA()",
  // "GetFileSize()", "ReadFile()", "WriteFile()"), or "MoveFileExA()"; the names then
  // hold what they held before, unless the text says which do not.
  void Commit();

 private:
  struct Pending {
    CodePageText path;
    CodePageText temporary;
    bool overwrite;
    HANDLE handle;  // the temporary, open until Commit
    std::vector<FileTrustee> trustees;
    std::string aside;                          // what the name held, during Commit; "" for nothing
    HANDLE asideHandle = INVALID_HANDLE_VALUE;  // the aside, open until the renames
  };
  void FlushTemporaries();
  // The asides of the names that hold a file, kept open; throws when one cannot be
  // made.
  void MakeAsides();
  void CloseAsides();
  // Renames the temporaries over their names in order; false at the first that fails,
  // `renamed` then counting those renamed and `code` the failure's.
  bool RenameAll(size_t& renamed, DWORD& code);
  // Removes the asides of a commit that is done made without trustees, and gives the
  // others the names of temporaries (RetiredName).
  void RetireAsides();
  // Gives the first `renamed` names what they held before, last first; the text that
  // names those it could not, "" when none.
  std::string PutBack(size_t renamed);
  void RemoveAsides(size_t from);
  void RemoveTemporaries();
  std::vector<Pending> m_pending;
  LeftoverListings m_listings;  // of the folders of the names added
};

// The one writer of whole files: a batch of one. The old file stays byte for byte
// until the new one is whole on the disk; errors as WholeFileBatch's.
void WriteWholeFile(const CodePageText& path, const BYTE* data, size_t size, const WholeFileOptions& options);
// The plain forms: sharing read and write; with `ownerOnly` the file is for SYSTEM and
// the Administrators alone (kSystemAndAdministrators).
void WriteWholeFile(const CodePageText& path, const BYTE* data, size_t size, bool overwrite, bool ownerOnly = false);
void WriteWholeFile(const CodePageText& path, const CryptoPP::SecByteBlock& data, bool overwrite,
                    bool ownerOnly = false);
