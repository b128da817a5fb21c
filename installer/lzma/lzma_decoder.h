// The LZMA decoder of the packed archive, over the LZMA SDK's buffer interface. A stream
// starts with 5 property bytes:
//
//   offset 0  properties: lc + 9 * (lp + 5 * pb), below 225
//   offset 1  dictionary size, 4 bytes little-endian (below 4,096 counts as 4,096)
//
// Decoding is streamed: each call gives up to the asked number of bytes, and the state
// keeps the dictionary between calls, so any split of input and output decodes alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Lzma {

// Results are the SDK's codes.
inline constexpr int kOk = 0;
inline constexpr int kDataError = 1;
inline constexpr int kUnsupported = 4;  // bad properties
inline constexpr int kParamError = 5;   // a state not ready for the call
inline constexpr unsigned kPropertiesSize = 5;

// One stream's decoder: the properties, then (after Init) the probability array and the
// dictionary, which LzmaDecode keeps between calls.
class DecoderState {
 public:
  DecoderState();
  ~DecoderState();
  DecoderState(const DecoderState&) = delete;
  DecoderState& operator=(const DecoderState&) = delete;

  // What LzmaDecodeProperties set; all 0 before.
  unsigned LiteralContextBits() const;
  unsigned LiteralPositionBits() const;
  unsigned PositionBits() const;
  uint32_t DictionarySize() const;

  // Allocates the probability array (1,846 + (768 << (lc + lp)) 16-bit entries) and a
  // dictionary of DictionarySize() bytes, or of `outputSize` (at least 4,096) when the
  // stream decodes to fewer bytes: no match reaches further back than the output's
  // start. Puts the decoder into its initial state. Throws std::bad_alloc when out of
  // memory, std::logic_error without properties.
  void Init(uint64_t outputSize = UINT64_MAX);
  // The dictionary's bytes since Init; 0 before.
  size_t DictionaryBufferSize() const;

 private:
  friend int LzmaDecodeProperties(DecoderState* state, const unsigned char* properties, unsigned size);
  friend int LzmaDecode(DecoderState* state, const unsigned char* input, size_t inputSize, size_t* inputUsed,
                        unsigned char* output, size_t outputSize, size_t* outputProduced);
  friend int LzmaDecodeInPlace(DecoderState* state, const unsigned char* input, size_t inputSize, size_t* inputUsed,
                               size_t outputLimit, const unsigned char** output, size_t* outputProduced);
  struct Sdk;
  std::unique_ptr<Sdk> m_sdk;
};

// Reads the property bytes into the state; allocates nothing. kUnsupported for fewer than
// 5 bytes or a properties byte of 225 or more (the state is then unchanged).
int LzmaDecodeProperties(DecoderState* state, const unsigned char* properties, unsigned size);

// Decodes up to `outputSize` bytes from the input: `*inputUsed` input bytes taken,
// `*outputProduced` bytes written, both set on every return. kOk also when the input ran
// out before the output was full (then fewer bytes, possibly none, are produced) and
// after an end marker; kDataError on corrupt data; kParamError before Init.
int LzmaDecode(DecoderState* state, const unsigned char* input, size_t inputSize, size_t* inputUsed,
               unsigned char* output, size_t outputSize, size_t* outputProduced);

// The same without the copy out: decodes up to `outputLimit` bytes into the state's
// dictionary and points `*output` at them (fewer when the dictionary's end comes first;
// the next call goes on at its start). The bytes stay valid until the next call.
int LzmaDecodeInPlace(DecoderState* state, const unsigned char* input, size_t inputSize, size_t* inputUsed,
                      size_t outputLimit, const unsigned char** output, size_t* outputProduced);

}  // namespace Lzma
