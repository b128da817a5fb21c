// SSH-2 wire readers.
#include "SSH2/quassh/ssh_wire.h"

#include <cryptopp/queue.h>

#include <string>

namespace SSH {

namespace {

// Every short read goes through here, so all readers report the same disconnect reason, text and
// language.
[[noreturn]] void ThrowShort() { throw CauseToDisconnect(kDisconnectProtocolError, "unexpected end of packet", "en"); }

// Called before any Get, so a failing reader takes no bytes beyond those it already consumed.
void Require(const BufferedTransformation& in, std::uint64_t count) {
  if (in.MaxRetrievable() < count) ThrowShort();
}

// Reads a string's length word and checks that its payload is all there.
std::uint32_t GetStringLength(BufferedTransformation& in) {
  std::uint32_t length = 0;
  GetUInt32(in, length);
  Require(in, length);
  return length;
}

}  // namespace

void GetByte(BufferedTransformation& in, byte& value) {
  Require(in, 1);
  in.Get(value);
}

void GetBoolean(BufferedTransformation& in, bool& value) {
  byte b = 0;
  GetByte(in, b);
  value = b != 0;
}

void GetUInt32(BufferedTransformation& in, std::uint32_t& value) {
  Require(in, 4);
  in.GetWord32(value, CryptoPP::BIG_ENDIAN_ORDER);
}

// All eight bytes are required up front, so a source holding only 5 bytes keeps them all, rather
// than losing the high word and then failing.
void GetUInt64(BufferedTransformation& in, std::uint64_t& value) {
  Require(in, 8);
  std::uint32_t high = 0, low = 0;
  GetUInt32(in, high);
  GetUInt32(in, low);
  value = (static_cast<std::uint64_t>(high) << 32) | low;
}

void GetBytes(BufferedTransformation& in, void* buffer, std::size_t count) {
  Require(in, count);
  if (count != 0) in.Get(static_cast<byte*>(buffer), count);
}

void GetByteString(BufferedTransformation& in, std::string& bytes) {
  std::uint32_t length = GetStringLength(in);
  // Fills a local and swaps at the end, so the caller's value changes only once the read has
  // succeeded.
  std::string value(length, '\0');
  if (length != 0) in.Get(reinterpret_cast<byte*>(&value[0]), length);
  bytes.swap(value);
}

void GetByteString(BufferedTransformation& in, CryptoPP::SecByteBlock& bytes) {
  std::uint32_t length = GetStringLength(in);
  CryptoPP::SecByteBlock value(length);
  if (length != 0) in.Get(value.data(), length);
  bytes.swap(value);
}

void GetStdString(BufferedTransformation& in, std::string& text) { GetByteString(in, text); }

void GetStreamString(BufferedTransformation& in, BufferedTransformation& target) {
  std::uint32_t length = GetStringLength(in);
  in.TransferTo(target, length);
}

void GetMpint(BufferedTransformation& in, CryptoPP::Integer& value) {
  CryptoPP::SecByteBlock bytes;
  GetByteString(in, bytes);
  // E.g. the bytes 00 80 decode as 128 while the single byte 80 decodes as -128, the sign coming
  // from the top bit.
  if (bytes.empty())
    value = CryptoPP::Integer::Zero();
  else
    value.Decode(bytes.data(), bytes.size(), CryptoPP::Integer::SIGNED);
}

void GetOid(BufferedTransformation& in, CryptoPP::OID& oid) {
  // The string is moved into its own queue first, so the DER decoder cannot read past it into the
  // rest of the packet; bytes after the OID in that queue are dropped with it.
  CryptoPP::ByteQueue der;
  GetStreamString(in, der);
  // Decoding into a local keeps oid unchanged when BERDecode throws.
  CryptoPP::OID decoded;
  decoded.BERDecode(der);
  oid = decoded;
}

void ExpectMessage(BufferedTransformation& in, byte expected) {
  byte number = 0;
  GetByte(in, number);
  // E.g. expecting 52 and reading 51 gives "unexpected message number 51, should be 52".
  if (number != expected)
    throw CauseToDisconnect(
        kDisconnectProtocolError,
        "unexpected message number " + std::to_string(number) + ", should be " + std::to_string(expected), "en");
}

}  // namespace SSH
