/*
 * Connects the list encoders' reserve-then-commit calls to a Crypto++ filter chain. Reserve hands
 * out a scratch vector that only grows, Commit sends a prefix of it to the attached output, and
 * Put2 passes filter input straight through. A Reserve pointer stays valid until a later Reserve
 * must enlarge the vector.
 */
#include "config/stream/settings_encoder_sink.h"

#include <new>

SettingsEncoderSink::SettingsEncoderSink(CryptoPP::BufferedTransformation* output) { Detach(output); }

SettingsEncoderSink::~SettingsEncoderSink() = default;

uint8_t* SettingsEncoderSink::Reserve(uint32_t n) {
  // The vector is never shrunk, so a smaller request reuses the existing room untouched;
  // allocation failures become a null return instead of an exception.
  if (m_scratch.size() < n) {
    try {
      m_scratch.resize(n);
    } catch (const std::bad_alloc&) {
      return nullptr;
    } catch (const std::length_error&) {
      return nullptr;
    }
  }
  // A zero-byte room still needs a valid address.
  if (m_scratch.empty()) {
    try {
      m_scratch.resize(1);
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }
  return m_scratch.data();
}

void SettingsEncoderSink::Commit(uint32_t n) {
  if (n == 0) return;
  // A count beyond the room is cut to the room's size, e.g. Commit(10) after Reserve(4) sends 4
  // bytes.
  if (n > m_scratch.size()) n = static_cast<uint32_t>(m_scratch.size());
  Output(0, m_scratch.data(), n, 0, true);
}

size_t SettingsEncoderSink::Put2(const CryptoPP::byte* inString, size_t length, int messageEnd, bool blocking) {
  return Output(1, inString, length, messageEnd, blocking);
}
