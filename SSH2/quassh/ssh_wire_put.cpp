// SSH-2 wire writers.
#include "SSH2/quassh/ssh_wire.h"
#include "VoRarEzu/text/number_text.h"

#include <cryptopp/queue.h>

#include <algorithm>
#include <cstring>

namespace SSH {

void PutByte(BufferedTransformation& out, byte value) { out.Put(value); }

void PutBoolean(BufferedTransformation& out, bool value) { out.Put(static_cast<byte>(value ? 1 : 0)); }

void PutUInt32(BufferedTransformation& out, std::uint32_t value) { out.PutWord32(value, CryptoPP::BIG_ENDIAN_ORDER); }

// High word first: 0x0000000100000002 goes out as 00 00 00 01 00 00 00 02.
void PutUInt64(BufferedTransformation& out, std::uint64_t value) {
  PutUInt32(out, static_cast<std::uint32_t>(value >> 32));
  PutUInt32(out, static_cast<std::uint32_t>(value));
}

// Put is skipped for an empty run, so bytes may be null when count is zero.
void PutRaw(BufferedTransformation& out, const void* bytes, std::size_t count) {
  if (count != 0) out.Put(static_cast<const byte*>(bytes), count);
}

// NarrowInt is evaluated before anything is written, so a length over 32 bits throws with out
// unchanged.
void PutString(BufferedTransformation& out, const void* data, std::size_t length) {
  PutUInt32(out, NarrowInt(length));
  PutRaw(out, data, length);
}

void PutCString(BufferedTransformation& out, const char* text) { PutString(out, text, std::strlen(text)); }

void PutStdString(BufferedTransformation& out, const std::string& text) { PutString(out, text.data(), text.size()); }

void PutByteString(BufferedTransformation& out, const std::string& bytes) {
  PutString(out, bytes.data(), bytes.size());
}

void PutSecureString(BufferedTransformation& out, const CryptoPP::ConstByteArrayParameter& bytes) {
  PutString(out, bytes.begin(), bytes.size());
}

void PutMpint(BufferedTransformation& out, const CryptoPP::Integer& value) {
  // RFC 4251, 5: zero is the empty string.
  if (value.IsZero()) {
    PutUInt32(out, 0);
    return;
  }
  // The signed size adds a leading zero byte when a positive value's top bit is set: 128 is
  // written 00 00 00 02 00 80, while -1 is 00 00 00 01 ff and -128 is 00 00 00 01 80.
  std::size_t size = value.MinEncodedSize(CryptoPP::Integer::SIGNED);
  PutUInt32(out, NarrowInt(size));
  value.Encode(out, size, CryptoPP::Integer::SIGNED);
}

void PutOid(BufferedTransformation& out, const CryptoPP::OID& oid) {
  // Encoded into a queue first because the length word has to precede the DER bytes.
  CryptoPP::ByteQueue der;
  oid.DEREncode(der);
  PutStreamString(out, der);
}

void PutStreamString(BufferedTransformation& out, const BufferedTransformation& source) {
  std::uint64_t count = source.MaxRetrievable();
  PutUInt32(out, NarrowInt(count));
  source.CopyTo(out);
}

void PutStreamStringPart(BufferedTransformation& out, const BufferedTransformation& source, std::uint64_t limit) {
  // E.g. a 10-byte source with limit 4 writes 00 00 00 04 and its first 4 bytes; with limit 50,
  // all 10 bytes.
  std::uint64_t count = std::min<std::uint64_t>(source.MaxRetrievable(), limit);
  PutUInt32(out, NarrowInt(count));
  source.CopyRangeTo(out, 0, count);
}

}  // namespace SSH
