// The base library's own SHA-1 (FIPS 180-1) and HMAC-SHA1 (RFC 2104), for the password
// envelope and the irreversible password record. Nothing here fails.
#pragma once

#include <cstdint>

inline constexpr uint32_t kSha1DigestLength = 20;
inline constexpr uint32_t kSha1BlockLength = 64;

// Incremental SHA-1; wiped by its destructor.
class Sha1Context {
 public:
  Sha1Context();
  ~Sha1Context();
  Sha1Context(const Sha1Context&) = delete;
  Sha1Context& operator=(const Sha1Context&) = delete;

  void Update(const uint8_t* data, uint32_t length);
  // Writes the 20-byte digest; the context must not be updated afterwards.
  void Final(uint8_t* out20);

 private:
  void Block(const uint8_t* block);

  uint32_t m_h[5];
  uint64_t m_bytes = 0;
  uint8_t m_buffer[kSha1BlockLength];
  uint32_t m_used = 0;
};

// out20 = SHA-1 of the bytes.
void Sha1(const uint8_t* data, uint32_t length, uint8_t* out20);
// out20 = HMAC-SHA1 under the key; a key longer than 64 bytes is hashed first (RFC 2104).
void HmacSha1(const uint8_t* key, uint32_t keyLength, const uint8_t* data, uint32_t length, uint8_t* out20);
