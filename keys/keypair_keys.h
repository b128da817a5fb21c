#pragma once
// The two keys that seal keypair material in this program: BuiltInBlobKey
// seals the private blob of a keypair without a passphrase, and
// BuiltInPassphraseKey seals a passphrase kept in memory. Each is a REG_BINARY
// value of exactly kKeypairKeyLength bytes under kKeypairKeysPath; a missing key
// or value gives the built-in default. Read on every use, never kept, never shown.

#include <cryptopp/secblock.h>

#include <cstddef>

#include "VoRarEzu/registry_names.h"

inline constexpr char kBuiltInBlobKeyName[] = "BuiltInBlobKey";
inline constexpr char kBuiltInPassphraseKeyName[] = "BuiltInPassphraseKey";
inline constexpr std::size_t kKeypairKeyLength = 50;

// The key bytes (wiped when the block is freed). A value of another type or length
// throws CryptoPP::InvalidArgument "invalid BuiltInBlobKey setting", any other failure
// of the registry the same with ": cannot be read (error N)".
CryptoPP::SecByteBlock BuiltInBlobKey();
// The same for "invalid BuiltInPassphraseKey setting".
CryptoPP::SecByteBlock BuiltInPassphraseKey();
