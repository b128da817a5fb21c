// The installer's own resources (module handle null): packed files of type "BINARY"
// and the dialog's texts of type "RTF".
#pragma once

#include <string>

#include "win/win.h"

// The resource ids of the packed files.
constexpr int kUninstallerResource = 110;  // the uninstaller, zlib
constexpr int kArchiveResource = 130;      // the product archive, LZMA

// The bytes of the resource, valid for the life of the process, and their count in
// `size`. Throws InstallError "FindResourceA() failed: ...", "LoadResource() failed:
// ...", "LockResource() failed: ..." or "SizeofResource() failed: ..." with the last
// error's text; an empty resource counts as a failure.
const BYTE* LoadResourceData(int id, const char* type, DWORD& size);

// The "RTF" resource whole, zero bytes included.
std::string LoadResourceText(int id);

// Inflates the zlib "BINARY" resource into the file, created or replaced
// (CreateFileA). A file that cannot be opened or written throws InstallError with the
// file's failure ("CreateFileA() failed: Windows error: 32: ..."); data that is not
// valid zlib throws Crypto++'s exception ("ZlibDecompressor: ADLER32 check error"),
// and what was written by then stays.
void WriteResourceToFile(const std::string& path, int id);
