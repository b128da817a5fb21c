#pragma once
// The client public-key record of the server settings: a key blob with its
// comment, insert time, format level and opaque trailing data, its byte
// encoding and its upper-case hex form.

#include "VoRarEzu/date_time.h"
#include "VoRarEzu/text/text.h"
#include "keys/ssh_public_key.h"

#include <cryptopp/queue.h>
#include <cryptopp/secblock.h>

#include <cstdint>
#include <string>

// The data part of the record.
class ClientKeyInfo {
 public:
  // Format level 0, insert time now (UTC), empty comment, blob and extra.
  ClientKeyInfo();
  explicit ClientKeyInfo(const CryptoPP::SecByteBlock& blob);
  ClientKeyInfo(const ClientKeyInfo&) = default;
  ClientKeyInfo& operator=(const ClientKeyInfo&) = default;
  virtual ~ClientKeyInfo();

  std::uint8_t GetFormatLevel() const { return m_formatLevel; }
  const DateTime& GetInsertTime() const { return m_insertTime; }
  const CryptoPP::ByteQueue& GetExtraBytes() const { return m_extra; }

  // Version 0, level, time, comment, blob, extra bytes. Throws AException
  // "NarrowInt: integer overflow" past 32 bits.
  CryptoPP::SecByteBlock Encode() const;
  // Each field is stored as soon as it is read. Throws InvalidDataFormat
  // "premature end of data" (short input) or "unexpected data" (trailing
  // bytes at level 0).
  void Decode(const CryptoPP::SecByteBlock& encoded);

 protected:
  std::uint8_t m_formatLevel = 0;  // 0: present layout; higher admits extra bytes
  DateTime m_insertTime;
  Utf8Text m_comment;
  CryptoPP::SecByteBlock m_blob;
  CryptoPP::ByteQueue m_extra;  // trailing data of a higher level, kept as is
};

class ClientPublicKey : public SshPublicKey, public ClientKeyInfo {
 public:
  // Selects the constructor from an encoded record.
  struct Encoded {};
  static constexpr Encoded kEncoded{};

  ClientPublicKey();
  // Throws CryptoPP::InvalidArgument "invalid client key" for a blob that
  // does not parse.
  explicit ClientPublicKey(const CryptoPP::SecByteBlock& blob);
  // SetEncoded of a default record.
  ClientPublicKey(Encoded, const CryptoPP::SecByteBlock& encoded);
  ClientPublicKey(const ClientPublicKey& other);
  ClientPublicKey& operator=(const ClientPublicKey& other);
  ~ClientPublicKey() override;

  Utf8Text GetComment() const override;
  CryptoPP::SecByteBlock GetBlob() const override;

  CryptoPP::SecByteBlock GetEncoded() const;
  // Decodes, then throws InvalidDataFormat "invalid client key" when the
  // blob does not parse; the decoded fields stay in either case.
  void SetEncoded(const CryptoPP::SecByteBlock& encoded);
  // Replaces the blob, parses it (throwing InvalidDataFormat with the bad
  // blob left in place), then stamps the insert time.
  void SetBlob(const CryptoPP::SecByteBlock& blob);
  // Zeroes the old comment's bytes, then replaces it.
  void SetComment(const Utf8Text& comment);

  // GetEncoded as upper-case hex digits, no separators or line ends.
  std::string GetEncodedHex() const;
};
