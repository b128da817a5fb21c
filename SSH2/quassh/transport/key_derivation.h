#pragma once
// Key derivation of the SSH transport (RFC 4253, 7.2).

#include <cryptopp/cryptlib.h>
#include <cryptopp/integer.h>
#include <cryptopp/secblock.h>

#include <cstddef>
#include <cstdint>

namespace SSH {

// HASH(K || H || letter || session_id), then HASH(K || H || all so far) until
// length bytes are reached; K as an mpint. The whole material is returned (a
// whole number of digests); callers take its first length bytes.
CryptoPP::SecByteBlock DeriveKey(CryptoPP::HashTransformation& hash, const CryptoPP::Integer& sharedSecret,
                                 const CryptoPP::SecByteBlock& exchangeHash, const CryptoPP::SecByteBlock& sessionId,
                                 char letter, std::size_t length);

// The letters: cipher initial vector, cipher key and MAC key of a direction
// (kClientToServer or kServerToClient).
char IvLetter(std::uint32_t direction);
char CipherKeyLetter(std::uint32_t direction);
char MacKeyLetter(std::uint32_t direction);

}  // namespace SSH
