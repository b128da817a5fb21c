/*
 * Expands K, H and the session identifier into key material by chained hashing, and maps each
 * direction to its key letters. K is encoded once as an mpint and reused for every block.
 */
#include "SSH2/quassh/transport/key_derivation.h"

#include "SSH2/quassh/ssh_wire.h"
#include "SSH2/quassh/transport/sides.h"

#include <cryptopp/filters.h>
#include <cryptopp/queue.h>

namespace SSH {

namespace {

// K as an mpint, kept in a wiped block.
CryptoPP::SecByteBlock EncodedSecret(const CryptoPP::Integer& sharedSecret) {
  // A queue is used so the buffer can take the mpint's exact length, length prefix and any leading
  // zero byte included.
  CryptoPP::ByteQueue queue;
  PutMpint(queue, sharedSecret);
  CryptoPP::SecByteBlock encoded(static_cast<std::size_t>(queue.MaxRetrievable()));
  queue.Get(encoded, encoded.size());
  return encoded;
}

}  // namespace

CryptoPP::SecByteBlock DeriveKey(CryptoPP::HashTransformation& hash, const CryptoPP::Integer& sharedSecret,
                                 const CryptoPP::SecByteBlock& exchangeHash, const CryptoPP::SecByteBlock& sessionId,
                                 char letter, std::size_t length) {
  const CryptoPP::SecByteBlock secret = EncodedSecret(sharedSecret);
  const std::size_t digestSize = hash.DigestSize();
  // With SHA-1 (20-byte digests): length 16 gives 1 block of 20 bytes, and length 32 gives 2
  // blocks, 40 bytes. A length of 0 still yields one block.
  const std::size_t blocks = length == 0 ? 1 : (length + digestSize - 1) / digestSize;
  CryptoPP::SecByteBlock material(blocks * digestSize);

  const CryptoPP::byte letterByte = static_cast<CryptoPP::byte>(letter);
  hash.Update(secret, secret.size());
  hash.Update(exchangeHash, exchangeHash.size());
  hash.Update(&letterByte, 1);
  hash.Update(sessionId, sessionId.size());
  hash.Final(material);
  // Each later block hashes K, H and all the material so far, then lands right after it. The
  // second block hashes the first 20 bytes and is written at offset 20.
  for (std::size_t done = digestSize; done < material.size(); done += digestSize) {
    hash.Update(secret, secret.size());
    hash.Update(exchangeHash, exchangeHash.size());
    hash.Update(material, done);
    hash.Final(material + done);
  }
  return material;
}

// Any direction other than kClientToServer takes the server-to-client letter.
char IvLetter(std::uint32_t direction) { return direction == kClientToServer ? 'A' : 'B'; }
char CipherKeyLetter(std::uint32_t direction) { return direction == kClientToServer ? 'C' : 'D'; }
char MacKeyLetter(std::uint32_t direction) { return direction == kClientToServer ? 'E' : 'F'; }

}  // namespace SSH
