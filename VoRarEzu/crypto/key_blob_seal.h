// The seal of key material and keypair records. Sealed form of n plain bytes:
//   [P bytes padding][n bytes data]  AES-256-CFB under K, one continuous stream
//   [8 bytes salt]                   in the clear
//   [20 bytes tag]                   HMAC-SHA1 under K over everything before it
// with K = SHA-256(key text), P = 18 - (n mod 15), and the low 4 bits of the first
// padding byte (before enciphering) holding P - 3. The total is n + P + 28.
#pragma once

#include <cryptopp/cryptlib.h>
#include <cryptopp/secblock.h>

#include <cstddef>

// The sealed form is at most this many bytes longer than the plain one.
inline constexpr size_t kKeyBlobMaxOverhead = 46;
// What callers reserve beyond the plain length for the sealed form.
inline constexpr size_t kKeyBlobReserve = 50;
// The shortest sealed form.
inline constexpr size_t kKeyBlobMinSealed = 46;

// IV byte i = S[i] XOR S[i + 16], S = SHA-256 of the 8 salt bytes.
void DeriveKeyBlobIv(const CryptoPP::byte* salt8, CryptoPP::byte* iv16);

// Seals `plainLength` bytes into `out`, which holds at least plainLength + kKeyBlobMaxOverhead
// bytes; draws the padding, then the salt, from `rng`. Returns the sealed length.
// Throws only what the generator or the digests throw.
size_t SealKeyBlob(CryptoPP::RandomNumberGenerator& rng, const CryptoPP::byte* keyText, size_t keyTextLength,
                   CryptoPP::byte* out, const CryptoPP::byte* plain, size_t plainLength);

// Checks the tag, then deciphers into `out` (which holds at least `sealedLength` bytes).
// Valid with the plain length, or invalid for a short input, a wrong key text, altered bytes
// or an impossible padding length; nothing is deciphered before the tag matches.
CryptoPP::DecodingResult OpenKeyBlob(const CryptoPP::byte* keyText, size_t keyTextLength, CryptoPP::byte* out,
                                     const CryptoPP::byte* sealed, size_t sealedLength);

// The block forms, for callers that hold key text and data in wiped blocks.
// `plain` sealed under `keyText` with a fresh automatically seeded random pool (reseeded
// with 32 bytes); the work area is wiped. Throws only what the generator or the digests
// throw.
CryptoPP::SecByteBlock SealKeyBlob(const CryptoPP::SecByteBlock& plain, const CryptoPP::SecByteBlock& keyText);
// Opens `sealed` into `plain`, which then holds exactly the plain bytes; false, with
// `plain` unchanged, where OpenKeyBlob gives the invalid result (an empty input too).
bool OpenKeyBlob(const CryptoPP::SecByteBlock& sealed, const CryptoPP::SecByteBlock& keyText,
                 CryptoPP::SecByteBlock& plain);
