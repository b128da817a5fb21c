#pragma once
// Public keys as text: the RFC 4716 SSH2 public-key file, the one-line form
// ("ssh-rsa AAAA... comment") and a hex dump of a blob. Every reader checks
// that the blob parses as an "ssh-dss" or "ssh-rsa" key and otherwise throws
// CryptoPP::InvalidDataFormat.

#include "VoRarEzu/text/text.h"

#include <cryptopp/secblock.h>

class PublicKeyWithComment {
 public:
  PublicKeyWithComment() = default;
  PublicKeyWithComment(const PublicKeyWithComment&) = default;
  PublicKeyWithComment& operator=(const PublicKeyWithComment&) = default;
  virtual ~PublicKeyWithComment();

  CryptoPP::SecByteBlock m_blob;
  Utf8Text m_comment;
};

// The file: begin marker, a "Comment:" header of the comment's bytes 0x20 to
// 0x7F (at most 1022, folded at 72 columns; none when nothing is left), the
// blob in Base64 lines of 72, end marker; LF line ends. Throws
// CryptoPP::InvalidArgument "invalid public key" for a blob that does not parse.
CryptoPP::SecByteBlock WriteSsh2PublicKeyFile(const CryptoPP::SecByteBlock& blob, const Utf8Text& comment);

// The comment is the "Comment" header as stored (quotes kept). Throws
// "premature end of data" when a marker is missing.
PublicKeyWithComment ReadSsh2PublicKeyFile(const CryptoPP::SecByteBlock& bytes);

// Throws "premature end of data" (too short), "unsupported algorithm" (not
// "ssh-rsa"/"ssh-dss"), "invalid key blob encoding" (no Base64 text).
PublicKeyWithComment ReadOneLinePublicKey(const CryptoPP::SecByteBlock& bytes);

// Hex digits anywhere in the text, either case; throws "premature end of
// data" for an empty input.
CryptoPP::SecByteBlock ReadHexPublicKey(const CryptoPP::SecByteBlock& bytes);
