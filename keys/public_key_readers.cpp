// The one-line and hex public-key readers.
#include "keys/key_lines.h"
#include "keys/public_key_text.h"
#include "keys/ssh_public_key.h"

#include <cryptopp/base64.h>
#include <cryptopp/filters.h>
#include <cryptopp/hex.h>
#include <cryptopp/queue.h>

#include <string>

namespace {

const std::size_t kAlgorithmLength = 7;  // "ssh-rsa", "ssh-dss"

// Moves every byte out of the queue into a block of exactly that size.
CryptoPP::SecByteBlock Drain(CryptoPP::ByteQueue& queue) {
  CryptoPP::SecByteBlock block(static_cast<std::size_t>(queue.MaxRetrievable()));
  queue.Get(block.data(), block.size());
  return block;
}

// Throws the parse failure of a blob that is no key.
void CheckBlob(const CryptoPP::SecByteBlock& blob) { SshPublicKey(blob, Utf8Text()).GetAlgorithmName(); }

}  // namespace

PublicKeyWithComment::~PublicKeyWithComment() { WipeNarrowText(m_comment); }

PublicKeyWithComment ReadOneLinePublicKey(const CryptoPP::SecByteBlock& bytes) {
  // The first seven bytes must name a supported algorithm before any line is split.
  if (bytes.size() < kAlgorithmLength) throw CryptoPP::InvalidDataFormat("premature end of data");
  std::string algorithm(reinterpret_cast<const char*>(bytes.data()), kAlgorithmLength);
  if (algorithm != "ssh-rsa" && algorithm != "ssh-dss") throw CryptoPP::InvalidDataFormat("unsupported algorithm");

  KeyTextLines lines(bytes.data(), bytes.size());
  // Only the first line is read; any later lines are ignored.
  std::string line = lines.NextLine();
  if (line.size() < kAlgorithmLength + 1) throw CryptoPP::InvalidDataFormat("premature end of data");
  // The key text starts at the first non-blank after the name and runs to the next space or tab:
  // "ssh-dss AAAA me" gives base64 "AAAA" and comment "me".
  std::size_t start = line.find_first_not_of(" \t", kAlgorithmLength);
  if (start == std::string::npos) throw CryptoPP::InvalidDataFormat("invalid key blob encoding");
  std::size_t end = line.find_first_of(" \t", start);
  std::string base64 = line.substr(start, end == std::string::npos ? std::string::npos : end - start);

  CryptoPP::ByteQueue decoded;
  CryptoPP::StringSource(base64, true, new CryptoPP::Base64Decoder(new CryptoPP::Redirector(decoded)));
  PublicKeyWithComment result;
  result.m_blob = Drain(decoded);
  CheckBlob(result.m_blob);
  // The comment is everything after that one separator, kept as is, and is set only when some text
  // follows it.
  if (end != std::string::npos && end + 1 < line.size())
    result.m_comment = Utf8Text(line.data() + end + 1, line.size() - end - 1);
  return result;
}

CryptoPP::SecByteBlock ReadHexPublicKey(const CryptoPP::SecByteBlock& bytes) {
  KeyTextLines lines(bytes.data(), bytes.size());
  CryptoPP::ByteQueue decoded;
  CryptoPP::HexDecoder decoder(new CryptoPP::Redirector(decoded));
  // Every line goes into one decoder, so the hex may be split across lines; an empty input throws
  // from the first NextLine.
  do {
    std::string line = lines.NextLine();
    decoder.Put(reinterpret_cast<const CryptoPP::byte*>(line.data()), line.size());
  } while (!lines.AtEnd());
  decoder.MessageEnd();
  CryptoPP::SecByteBlock blob = Drain(decoded);
  // The decoded bytes must parse as a key blob.
  CheckBlob(blob);
  return blob;
}
