// The RFC 4716 SSH2 public-key file: writer and reader.
#include "keys/key_lines.h"
#include "keys/public_key_text.h"
#include "keys/ssh_public_key.h"

#include <cryptopp/base64.h>
#include <cryptopp/filters.h>
#include <cryptopp/queue.h>

#include <algorithm>
#include <map>
#include <string>

namespace {

// Marker lines match by prefix, so a line holding the marker followed by more text still counts as
// that marker.
const std::string kBeginMarker = "---- BEGIN SSH2 PUBLIC KEY ----";
const std::string kEndMarker = "---- END SSH2 PUBLIC KEY ----";
const std::size_t kLineWidth = 72;          // RFC 4716, 3.3: at most 72 bytes a line
const std::size_t kMaxCommentBytes = 1022;  // the quoted header then fits 1024

// True only when the whole prefix fits in the line and matches byte for byte; an empty prefix
// matches any line.
bool StartsWith(const std::string& line, const std::string& prefix) {
  return line.size() >= prefix.size() && line.compare(0, prefix.size(), prefix) == 0;
}

CryptoPP::SecByteBlock ToBlock(const std::string& text) {
  return CryptoPP::SecByteBlock(reinterpret_cast<const CryptoPP::byte*>(text.data()), text.size());
}

// Moves every retrievable byte of the queue into a block of exactly that size, leaving the queue
// empty.
CryptoPP::SecByteBlock Drain(CryptoPP::ByteQueue& queue) {
  CryptoPP::SecByteBlock block(static_cast<std::size_t>(queue.MaxRetrievable()));
  queue.Get(block.data(), block.size());
  return block;
}

// The comment's printable ASCII bytes, at most kMaxCommentBytes of them.
std::string CleanComment(const Utf8Text& comment) {
  std::string cleaned;
  for (char c : comment.Str()) {
    unsigned char b = static_cast<unsigned char>(c);
    // Keeps bytes 0x20 to 0x7F only, so control characters and each byte of a multibyte UTF-8
    // sequence are dropped: the comment r\xC3\xA9sum\xC3\xA9 becomes rsum.
    if (b >= 0x20 && b <= 0x7F) cleaned += c;
  }
  // The limit counts the bytes kept after filtering, not the bytes of the original comment.
  if (cleaned.size() > kMaxCommentBytes) cleaned.resize(kMaxCommentBytes);
  return cleaned;
}

}  // namespace

CryptoPP::SecByteBlock WriteSsh2PublicKeyFile(const CryptoPP::SecByteBlock& blob, const Utf8Text& comment) {
  // The blob is parsed with an empty comment only to check it; nothing is built for a blob that
  // fails.
  if (!SshPublicKey(blob, Utf8Text()).IsValid()) throw CryptoPP::InvalidArgument("invalid public key");

  std::string file = kBeginMarker + "\n";
  std::string cleaned = CleanComment(comment);
  if (!cleaned.empty()) {
    // RFC 4716, 3.3: a backslash at the end of a line continues the header.
    std::string header = "Comment: \"" + cleaned + "\"";
    std::size_t pos = 0;
    // Each folded line is 71 header bytes plus the backslash, 72 in all, and a header of exactly
    // 72 stays whole. Example: a 100-byte comment gives a 111-byte header, written as 71 bytes
    // with a backslash and then a last line of 40.
    while (header.size() - pos > kLineWidth) {
      file += header.substr(pos, kLineWidth - 1) + "\\\n";
      pos += kLineWidth - 1;
    }
    file += header.substr(pos) + "\n";
  }
  std::string body;
  CryptoPP::ArraySource(
      blob.data(), blob.size(), true,
      new CryptoPP::Base64Encoder(new CryptoPP::StringSink(body), true, static_cast<int>(kLineWidth)));
  // The encoder breaks lines at 72 columns and ends its output with a line break, so the end
  // marker starts a line of its own.
  file += body;
  file += kEndMarker + "\n";
  return ToBlock(file);
}

CryptoPP::SecByteBlock SshPublicKey::EncodeSsh2File() const {
  CryptoPP::SecByteBlock blob = GetBlob();  // wiped when it goes
  return WriteSsh2PublicKeyFile(blob, GetComment());
}

PublicKeyWithComment ReadSsh2PublicKeyFile(const CryptoPP::SecByteBlock& bytes) {
  KeyTextLines lines(bytes.data(), bytes.size());
  std::string line;
  // Text before the begin marker is skipped; running out of lines is left to NextLine and its
  // "premature end of data".
  do {
    line = lines.NextLine();
  } while (!StartsWith(line, kBeginMarker));

  // Headers: "Tag: value", a trailing backslash continuing the value.
  std::map<std::string, std::string> headers;
  line = lines.NextLine();
  // The header block ends at the first line without a colon, which is then taken as the first
  // Base64 line; Base64 text holds no colon.
  for (;;) {
    std::size_t colon = line.find(':');
    if (colon == std::string::npos) break;
    std::string part = line.substr(colon + 1);
    // Only one space after the colon is dropped; any further spaces stay in the value.
    if (!part.empty() && part[0] == ' ') part.erase(0, 1);
    std::string value;
    while (!part.empty() && part.back() == '\\') {
      part.pop_back();
      value += part;
      part = lines.NextLine();
    }
    value += part;
    // A tag seen twice gets its second value appended to the first.
    headers[line.substr(0, colon)] += value;
    line = lines.NextLine();
  }

  CryptoPP::ByteQueue decoded;
  // The Redirector passes output to the queue without owning it, so decoded stays owned by this
  // function.
  CryptoPP::Base64Decoder decoder(new CryptoPP::Redirector(decoded));
  while (!StartsWith(line, kEndMarker)) {
    decoder.Put(reinterpret_cast<const CryptoPP::byte*>(line.data()), line.size());
    line = lines.NextLine();
  }
  // Flushes the last partial Base64 group into the queue before it is drained.
  decoder.MessageEnd();

  PublicKeyWithComment result;
  result.m_blob = Drain(decoded);
  // The name is discarded; the call is made for the InvalidDataFormat it throws on a blob that
  // does not parse.
  SshPublicKey(result.m_blob, Utf8Text()).GetAlgorithmName();
  auto comment = headers.find("Comment");
  // Only a tag spelled exactly "Comment" is used, quotes and all; without one the comment stays
  // empty.
  if (comment != headers.end()) result.m_comment = Utf8Text(comment->second.data(), comment->second.size());
  return result;
}
