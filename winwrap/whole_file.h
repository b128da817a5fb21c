// The whole-file helpers: a file read from its start up to a limit, and a file
// written whole, with its protection from the first byte.
#pragma once

#include <cryptopp/secblock.h>

#include <span>

#include "VoRarEzu/text/text.h"
#include "win/win.h"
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

// The one writer of whole files: makes the file at `path` as `options` say and writes
// all `size` bytes. A link or a folder at the name is refused with 5, never written
// through. Throws RUDuv::FileException naming "CreateFileA()" or "WriteFile()" (a short
// write stores 112), or WException naming the call when the protection cannot be built.
void WriteWholeFile(const CodePageText& path, const BYTE* data, size_t size, const WholeFileOptions& options);
// The plain forms: sharing read and write; with `ownerOnly` the file is for SYSTEM and
// the Administrators alone (kSystemAndAdministrators).
void WriteWholeFile(const CodePageText& path, const BYTE* data, size_t size, bool overwrite, bool ownerOnly = false);
void WriteWholeFile(const CodePageText& path, const CryptoPP::SecByteBlock& data, bool overwrite,
                    bool ownerOnly = false);
