// The store's files (the settings file and the keypair file): written whole for the
// current user alone, no sharing while written, no link followed; read up to a limit.
// A failure gives false and the text for the status: `prefix`, then "<call>() failed
// with the following error: " and the Windows error text ("CreateFile()" for the open),
// or the text of why the protection could not be built.
#pragma once

#include <cryptopp/secblock.h>

#include <cstddef>

#include "VoRarEzu/text/text.h"

class WholeFileBatch;

// The file replaces the old one only once written whole; with a batch it is written
// now and put in place when the batch is committed.
bool WriteStoreFile(const CodePageText& path, const void* data, size_t size, const char16_t* prefix, WString& error,
                    WholeFileBatch* batch = nullptr);
// At most `limit` bytes from the start of the file; on failure `bytes` is unchanged.
bool ReadStoreFile(const CodePageText& path, size_t limit, const char16_t* prefix, CryptoPP::SecByteBlock& bytes,
                   WString& error);
