/*
 * Wraps the LZMA SDK's decoder behind DecoderState, whose private Sdk holds the SDK decoder, the
 * decoded properties, their raw bytes and two flags. LzmaDecodeProperties stores properties and
 * clears readiness; Init allocates from the stored bytes, perhaps with a smaller dictionary, and
 * sets ready; both decode functions give kParamError until then. LzmaDecode copies into the
 * caller's buffer, while LzmaDecodeInPlace leaves the bytes in the SDK's dictionary.
 */
#include "installer/lzma/lzma_decoder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

#include <lzma/LzmaDec.h>

namespace Lzma {

namespace {

// Heap hooks given to the SDK for every allocation and free; the allocator pointer argument is
// unused.
void* Allocate(void*, size_t size) { return std::malloc(size); }
void Free(void*, void* address) { std::free(address); }
ISzAlloc g_heap = {Allocate, Free};

}  // namespace

struct DecoderState::Sdk {
  CLzmaDec dec;
  CLzmaProps props{};
  Byte propertyBytes[LZMA_PROPS_SIZE] = {};
  bool hasProperties = false;
  bool ready = false;

  // Construct only clears the SDK's pointers; nothing is allocated until Init, and Free releases
  // what Init allocated.
  Sdk() { LzmaDec_Construct(&dec); }
  ~Sdk() { LzmaDec_Free(&dec, &g_heap); }
};

DecoderState::DecoderState() : m_sdk(std::make_unique<Sdk>()) {}
DecoderState::~DecoderState() = default;

unsigned DecoderState::LiteralContextBits() const { return m_sdk->props.lc; }
unsigned DecoderState::LiteralPositionBits() const { return m_sdk->props.lp; }
unsigned DecoderState::PositionBits() const { return m_sdk->props.pb; }
uint32_t DecoderState::DictionarySize() const { return m_sdk->props.dicSize; }
size_t DecoderState::DictionaryBufferSize() const { return m_sdk->dec.dic ? m_sdk->dec.dicBufSize : 0; }

void DecoderState::Init(uint64_t outputSize) {
  if (!m_sdk->hasProperties) throw std::logic_error("Lzma::DecoderState::Init() without properties");
  // Cleared first, so an Init that throws leaves the state not ready.
  m_sdk->ready = false;
  Byte properties[LZMA_PROPS_SIZE];
  std::memcpy(properties, m_sdk->propertyBytes, LZMA_PROPS_SIZE);
  // The output size clamped into [4096, UINT32_MAX]: output 20 gives 4096, output 102400 gives
  // 102400, so an 8 MiB header dictionary becomes a 102400-byte one.
  const uint32_t needed = static_cast<uint32_t>(std::max<uint64_t>(std::min<uint64_t>(outputSize, UINT32_MAX), 4096));
  // Only the copy handed to the SDK is patched, little-endian into bytes 1 to 4; props and
  // propertyBytes keep the header's size, so DictionarySize() is unchanged and a later Init can
  // use another output size.
  if (needed < m_sdk->props.dicSize)
    for (int i = 0; i < 4; ++i) properties[1 + i] = static_cast<Byte>(needed >> (8 * i));
  const SRes result = LzmaDec_Allocate(&m_sdk->dec, properties, LZMA_PROPS_SIZE, &g_heap);
  if (result == SZ_ERROR_MEM) throw std::bad_alloc();
  if (result != SZ_OK) throw std::logic_error("Lzma::DecoderState::Init(): properties refused");
  LzmaDec_Init(&m_sdk->dec);
  m_sdk->ready = true;
}

int LzmaDecodeProperties(DecoderState* state, const unsigned char* properties, unsigned size) {
  CLzmaProps props;
  const SRes result = LzmaProps_Decode(&props, properties, size);
  if (result != SZ_OK) return result;
  DecoderState::Sdk& sdk = *state->m_sdk;
  sdk.props = props;
  std::memcpy(sdk.propertyBytes, properties, LZMA_PROPS_SIZE);
  sdk.hasProperties = true;
  sdk.ready = false;
  return SZ_OK;
}

int LzmaDecode(DecoderState* state, const unsigned char* input, size_t inputSize, size_t* inputUsed,
               unsigned char* output, size_t outputSize, size_t* outputProduced) {
  *inputUsed = 0;
  *outputProduced = 0;
  DecoderState::Sdk& sdk = *state->m_sdk;
  if (!sdk.ready) return kParamError;
  SizeT used = inputSize;
  SizeT produced = outputSize;
  ELzmaStatus status;
  const SRes result = LzmaDec_DecodeToBuf(&sdk.dec, output, &produced, input, &used, LZMA_FINISH_ANY, &status);
  *inputUsed = used;
  *outputProduced = produced;
  return result;
}

int LzmaDecodeInPlace(DecoderState* state, const unsigned char* input, size_t inputSize, size_t* inputUsed,
                      size_t outputLimit, const unsigned char** output, size_t* outputProduced) {
  *inputUsed = 0;
  *outputProduced = 0;
  DecoderState::Sdk& sdk = *state->m_sdk;
  *output = sdk.dec.dic;
  if (!sdk.ready) return kParamError;
  CLzmaDec& dec = sdk.dec;
  // A full dictionary restarts at position 0, as the SDK's circular dictionary is reused; the
  // older bytes stay there for matches.
  if (dec.dicPos == dec.dicBufSize) dec.dicPos = 0;
  const SizeT start = dec.dicPos;
  // The limit never passes the buffer's end: dicBufSize 4096, start 4000, outputLimit 200 gives
  // limit 4096, so at most 96 bytes come.
  const SizeT limit = outputLimit < dec.dicBufSize - start ? start + outputLimit : dec.dicBufSize;
  SizeT used = inputSize;
  ELzmaStatus status;
  const SRes result = LzmaDec_DecodeToDic(&dec, limit, input, &used, LZMA_FINISH_ANY, &status);
  *inputUsed = used;
  *output = dec.dic + start;
  *outputProduced = dec.dicPos - start;
  return result;
}

}  // namespace Lzma
