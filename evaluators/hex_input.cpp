/*
 * Decodes hexadecimal text straight into a datavect, with the cryptographic library's HexDecoder
 * writing through an ArraySink over the vector's storage.
 */
#include "evaluators/hex_input.h"

#include <cryptopp/filters.h>
#include <cryptopp/hex.h>

uint32_t HexDecodeInto(const std::string& text, datavect<uint8_t>& out) {
  // A vector already failed keeps its state, and that failure is returned before anything is
  // changed.
  if (out.af_) return out.af_;
  out.Resize(0);
  if (text.empty()) return 0;
  // At most one byte per two units.
  const uint64_t room = text.size() / 2 + 1;
  if (room > UINT32_MAX) {
    out.af_ = kDataVectTooLarge;
    return out.af_;
  }
  // For example, 5 units give room 3, while at most 2 bytes can be decoded.
  if (uint32_t failed = out.Resize(static_cast<uint32_t>(room))) return failed;
  CryptoPP::ArraySink* sink = new CryptoPP::ArraySink(out.Data(), out.Size());
  // The decoder takes ownership of the sink it is given and deletes it.
  CryptoPP::HexDecoder decoder(sink);
  decoder.Put(reinterpret_cast<const CryptoPP::byte*>(text.data()), text.size());
  decoder.MessageEnd();
  // Shrinks to the bytes the sink actually received.
  out.Resize(static_cast<uint32_t>(sink->TotalPutLength()));
  return 0;
}
