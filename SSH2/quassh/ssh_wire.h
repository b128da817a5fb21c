#pragma once
// SSH-2 data types (RFC 4251, section 5) on Crypto++ byte streams.
// Integers are big-endian. Every reader that needs more bytes than the
// source holds throws SSH::CauseToDisconnect(2, "unexpected end of packet",
// "en"); string readers consume the length word, then throw before taking
// any payload.

#include "SSH2/quassh/ssh_err.h"
#include "VoRarEzu/containers/datavect.h"
#include "win/types.h"

#include <cryptopp/asn.h>
#include <cryptopp/cryptlib.h>
#include <cryptopp/integer.h>
#include <cryptopp/secblock.h>

#include <cstdint>
#include <string>

namespace SSH {

using CryptoPP::BufferedTransformation;
using CryptoPP::byte;

// SSH_DISCONNECT_PROTOCOL_ERROR, the reason of every short read.
const std::uint32_t kDisconnectProtocolError = 2;

// Writers. They fail only where a length does not fit in 32 bits: AException
// "NarrowInt: integer overflow".
void PutByte(BufferedTransformation& out, byte value);
void PutBoolean(BufferedTransformation& out, bool value);
void PutUInt32(BufferedTransformation& out, std::uint32_t value);
void PutUInt64(BufferedTransformation& out, std::uint64_t value);
void PutRaw(BufferedTransformation& out, const void* bytes, std::size_t count);
void PutString(BufferedTransformation& out, const void* data, std::size_t length);
void PutCString(BufferedTransformation& out, const char* text);
void PutStdString(BufferedTransformation& out, const std::string& text);
void PutByteString(BufferedTransformation& out, const std::string& bytes);
void PutSecureString(BufferedTransformation& out, const CryptoPP::ConstByteArrayParameter& bytes);
void PutDatavect(BufferedTransformation& out, const datavect<byte>& bytes);
// The names converted to UTF-8.
void PutNameList(BufferedTransformation& out, const WString& names);
void PutMpint(BufferedTransformation& out, const CryptoPP::Integer& value);
void PutOid(BufferedTransformation& out, const CryptoPP::OID& oid);
// A string of every byte the source can deliver; the source keeps its bytes.
void PutStreamString(BufferedTransformation& out, const BufferedTransformation& source);
// A string of the first min(deliverable, limit) bytes of the source.
void PutStreamStringPart(BufferedTransformation& out, const BufferedTransformation& source, std::uint64_t limit);

// Readers; the value goes to the out-parameter, untouched on failure.
void GetByte(BufferedTransformation& in, byte& value);
void GetBoolean(BufferedTransformation& in, bool& value);  // any non-zero byte is true
void GetUInt32(BufferedTransformation& in, std::uint32_t& value);
void GetUInt64(BufferedTransformation& in, std::uint64_t& value);
void GetBytes(BufferedTransformation& in, void* buffer, std::size_t count);
void GetByteString(BufferedTransformation& in, std::string& bytes);
void GetByteString(BufferedTransformation& in, CryptoPP::SecByteBlock& bytes);
void GetStdString(BufferedTransformation& in, std::string& text);
// Resized to the string's length; throws std::bad_alloc when that fails.
void GetSecureString(BufferedTransformation& in, datavect<byte>& bytes);
// The string's UTF-8 bytes as a wide text.
void GetUtf8String(BufferedTransformation& in, WString& text);
// The string's bytes are transferred into the target.
void GetStreamString(BufferedTransformation& in, BufferedTransformation& target);
// Signed two's complement; the empty string is zero.
void GetMpint(BufferedTransformation& in, CryptoPP::Integer& value);
// Also throws CryptoPP::BERDecodeErr for a malformed encoding.
void GetOid(BufferedTransformation& in, CryptoPP::OID& oid);

// Reads one byte; throws CauseToDisconnect(2, "unexpected message number N,
// should be M", "en") when it is not the expected number.
void ExpectMessage(BufferedTransformation& in, byte expected);

}  // namespace SSH
