// The settings codec primitives over Crypto++ byte streams: the wire form of the settings
// stream and of the keypair record. Bytes as they are; word32 big-endian; strings as a
// word32 length in bytes, then the bytes; wide strings as their UTF-16 units, low byte first.
// Decoders throw CfgEncDec::CEncodeDecodeException when the input runs short; what was read
// before stays consumed. Encoders report nothing of their own: the sink's exceptions pass.
#pragma once

#include <cryptopp/cryptlib.h>
#include <cryptopp/secblock.h>

#include <cstdint>
#include <string>

#include "VoRarEzu/containers/datavect.h"
#include "VoRarEzu/exceptions.h"
#include "win/types.h"

namespace CfgEncDec {

void EncodeBoolean(CryptoPP::BufferedTransformation& stream, bool value);
void EncodeByte(CryptoPP::BufferedTransformation& stream, uint8_t value);
void EncodeWord32(CryptoPP::BufferedTransformation& stream, uint32_t value);
void EncodeRaw(CryptoPP::BufferedTransformation& stream, const uint8_t* data, size_t length);
// A length beyond 32 bits throws CEncodeDecodeException "string too long" before writing.
void EncodeString(CryptoPP::BufferedTransformation& stream, const uint8_t* data, size_t length);
void EncodeByteString(CryptoPP::BufferedTransformation& stream, const CryptoPP::SecByteBlock& bytes);
// A failed vector asserts.
void EncodeDatavect(CryptoPP::BufferedTransformation& stream, const datavect<uint8_t>& bytes);
void EncodeWideString(CryptoPP::BufferedTransformation& stream, const WString& text);
void EncodeCharString(CryptoPP::BufferedTransformation& stream, const std::string& text);
// Signals the end of the message to the stream and every stage attached to it.
void EncodeEnd(CryptoPP::BufferedTransformation& stream);

// "unexpected end of packet" when the stream holds too few bytes.
void DecodeBoolean(CryptoPP::BufferedTransformation& stream, bool& value);
void DecodeByte(CryptoPP::BufferedTransformation& stream, uint8_t& value);
void DecodeWord32(CryptoPP::BufferedTransformation& stream, uint32_t& value);
void DecodeRaw(CryptoPP::BufferedTransformation& stream, uint8_t* out, size_t length);
// Strings: also "unexpected end of packet" when the stream holds fewer bytes than the length
// word says, checked before anything is allocated.
void DecodeByteString(CryptoPP::BufferedTransformation& stream, CryptoPP::SecByteBlock& bytes);
// A vector that cannot be sized throws std::bad_alloc.
void DecodeDatavect(CryptoPP::BufferedTransformation& stream, datavect<uint8_t>& bytes);
// Also "unexpected end of unicode string" for an odd byte length.
void DecodeWideString(CryptoPP::BufferedTransformation& stream, WString& text);
void DecodeCharString(CryptoPP::BufferedTransformation& stream, std::string& text);
// "input configuration data is partially corrupted" when any byte is left.
void DecodeEnd(CryptoPP::BufferedTransformation& stream);

}  // namespace CfgEncDec
