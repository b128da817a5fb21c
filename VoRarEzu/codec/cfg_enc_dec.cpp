/*
 * Writes and reads the settings wire form on Crypto++ streams. Each value has an Encode and a
 * Decode counterpart, and the string forms build on the 32-bit length word. The string decoders
 * read their length through DecodeLength. A caller ends a record with DecodeEnd to demand that
 * nothing is left over.
 */
#include "VoRarEzu/codec/cfg_enc_dec.h"

#include <cstring>
#include <new>

namespace CfgEncDec {

namespace {

[[noreturn]] void EndOfPacket() { throw CEncodeDecodeException(u"unexpected end of packet"); }

// The length word of a string, checked against what the stream can still deliver.
uint32_t DecodeLength(CryptoPP::BufferedTransformation& stream) {
  uint32_t length = 0;
  DecodeWord32(stream, length);
  // Because this check comes before the caller allocates, a length such as 0xFFFFFFFF on a short
  // stream fails without reserving memory for it.
  if (stream.MaxRetrievable() < length) EndOfPacket();
  return length;
}

}  // namespace

void EncodeBoolean(CryptoPP::BufferedTransformation& stream, bool value) { EncodeByte(stream, value ? 1 : 0); }

void EncodeByte(CryptoPP::BufferedTransformation& stream, uint8_t value) { stream.Put(value); }

void EncodeWord32(CryptoPP::BufferedTransformation& stream, uint32_t value) {
  stream.PutWord32(value, CryptoPP::BIG_ENDIAN_ORDER);
}

void EncodeRaw(CryptoPP::BufferedTransformation& stream, const uint8_t* data, size_t length) {
  // An empty string writes only its length word, and its data pointer is never read.
  if (length) stream.Put(data, length);
}

void EncodeString(CryptoPP::BufferedTransformation& stream, const uint8_t* data, size_t length) {
  if (length > UINT32_MAX) throw CEncodeDecodeException(u"string too long");
  EncodeWord32(stream, static_cast<uint32_t>(length));
  EncodeRaw(stream, data, length);
}

void EncodeByteString(CryptoPP::BufferedTransformation& stream, const CryptoPP::SecByteBlock& bytes) {
  EncodeString(stream, bytes.data(), bytes.size());
}

void EncodeDatavect(CryptoPP::BufferedTransformation& stream, const datavect<uint8_t>& bytes) {
  const uint32_t size = bytes.Size();  // asserts on a failed vector
  EncodeString(stream, bytes.data(), size);
}

void EncodeWideString(CryptoPP::BufferedTransformation& stream, const WString& text) {
  // The limit keeps the doubled byte count within 32 bits.
  if (text.size() > UINT32_MAX / 2) throw CEncodeDecodeException(u"string too long");
  EncodeWord32(stream, static_cast<uint32_t>(2 * text.size()));
  for (WCHAR unit : text) {
    // Example: the unit 0x00E9 is written as the bytes E9 00.
    const uint8_t pair[2] = {static_cast<uint8_t>(unit & 0xFF), static_cast<uint8_t>(unit >> 8)};
    stream.Put(pair, sizeof pair);
  }
}

void EncodeCharString(CryptoPP::BufferedTransformation& stream, const std::string& text) {
  EncodeString(stream, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

void EncodeEnd(CryptoPP::BufferedTransformation& stream) { stream.MessageEnd(-1, true); }

void DecodeBoolean(CryptoPP::BufferedTransformation& stream, bool& value) {
  uint8_t byte = 0;
  DecodeByte(stream, byte);
  value = byte != 0;
}

void DecodeByte(CryptoPP::BufferedTransformation& stream, uint8_t& value) {
  if (stream.Get(value) != 1) EndOfPacket();
}

void DecodeWord32(CryptoPP::BufferedTransformation& stream, uint32_t& value) {
  CryptoPP::word32 word = 0;
  // Big-endian: the bytes 00 00 01 02 give 258.
  if (stream.GetWord32(word, CryptoPP::BIG_ENDIAN_ORDER) != 4) EndOfPacket();
  value = word;
}

void DecodeRaw(CryptoPP::BufferedTransformation& stream, uint8_t* out, size_t length) {
  if (length && stream.Get(out, length) != length) EndOfPacket();
}

void DecodeByteString(CryptoPP::BufferedTransformation& stream, CryptoPP::SecByteBlock& bytes) {
  const uint32_t length = DecodeLength(stream);
  // New discards any earlier content of the block.
  bytes.New(length);
  DecodeRaw(stream, bytes.data(), length);
}

void DecodeDatavect(CryptoPP::BufferedTransformation& stream, datavect<uint8_t>& bytes) {
  const uint32_t length = DecodeLength(stream);
  // Resize returns nonzero on failure, and that failure is turned into std::bad_alloc.
  if (bytes.Resize(length)) throw std::bad_alloc();
  DecodeRaw(stream, bytes.data(), length);
}

void DecodeWideString(CryptoPP::BufferedTransformation& stream, WString& text) {
  const uint32_t length = DecodeLength(stream);
  std::string bytes(length, '\0');
  // The bytes are consumed before the odd-length check, so a 3-byte string is read off the stream
  // and only then throws.
  DecodeRaw(stream, reinterpret_cast<uint8_t*>(bytes.data()), length);
  if (length % 2) throw CEncodeDecodeException(u"unexpected end of unicode string");
  text.resize(length / 2);
  // Example: the bytes 41 00 42 00 give the units 0x0041 and 0x0042.
  for (uint32_t i = 0; i < length / 2; ++i)
    text[i] = static_cast<WCHAR>(static_cast<uint8_t>(bytes[2 * i]) | static_cast<uint8_t>(bytes[2 * i + 1]) << 8);
}

void DecodeCharString(CryptoPP::BufferedTransformation& stream, std::string& text) {
  const uint32_t length = DecodeLength(stream);
  text.assign(length, '\0');
  DecodeRaw(stream, reinterpret_cast<uint8_t*>(text.data()), length);
}

void DecodeEnd(CryptoPP::BufferedTransformation& stream) {
  // Meant as the last decode call, so trailing bytes after a complete record are reported.
  if (stream.AnyRetrievable()) throw CEncodeDecodeException(u"input configuration data is partially corrupted");
}

}  // namespace CfgEncDec
