/*
 * Encodes bytes as Bubble Babble text in a resumable Crypto++ filter. Bytes are taken in pairs,
 * and each pair gives five letters and a dash while a running checksum feeds the vowels. Put2
 * keeps the odd byte of a pair in m_pending across calls and writes the closing letters at the
 * message end, after which Reset prepares the next message.
 */
#include "keys/bubble_babble.h"

#include <cryptopp/fltrimpl.h>

namespace {

const char kVowels[] = "aeiouy";
const char kConsonants[] = "bcdfghklmnprstvzx";

}  // namespace

BubbleBabbleEncoder::BubbleBabbleEncoder(CryptoPP::BufferedTransformation* attachment) {
  Detach(attachment);
  Reset();
}

void BubbleBabbleEncoder::IsolatedInitialize(const CryptoPP::NameValuePairs&) { Reset(); }

void BubbleBabbleEncoder::Reset() {
  m_checksum = 1;
  m_pending = -1;
  m_started = false;
  m_outLength = 0;
}

// The resumable-filter macros jump into the middle of the function.
using CryptoPP::DEFAULT_CHANNEL;
using CryptoPP::STDMAX;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wunused-value"

size_t BubbleBabbleEncoder::Put2(const CryptoPP::byte* inString, size_t length, int messageEnd, bool blocking) {
  FILTER_BEGIN;
  if (length != 0 && !m_started) {
    m_started = true;
    m_out[0] = 'x';
    FILTER_OUTPUT(1, m_out, 1, 0);
  }
  while (m_inputPosition < length) {
    {
      // a and b live in an inner block so that resuming at output point 2 jumps past no
      // initialisation; m_out is a member, so it keeps the six letters for that resume.
      unsigned b = inString[m_inputPosition++];
      if (m_pending < 0) {
        m_pending = static_cast<int>(b);
        continue;
      }
      unsigned a = static_cast<unsigned>(m_pending);
      m_pending = -1;
      // Example: a=0x41 and b=0x42 at checksum 1 give "ibeg-d" and a new checksum of (5 + 455 +
      // 66) % 36 = 22.
      m_out[0] = kVowels[(((a >> 6) & 3) + m_checksum) % 6];
      m_out[1] = kConsonants[(a >> 2) & 15];
      m_out[2] = kVowels[((a & 3) + m_checksum / 6) % 6];
      m_out[3] = kConsonants[(b >> 4) & 15];
      m_out[4] = '-';
      m_out[5] = kConsonants[b & 15];
      m_checksum = (m_checksum * 5 + a * 7 + b) % 36;
    }
    FILTER_OUTPUT(2, m_out, 6, 0);
  }
  if (messageEnd) {
    m_outLength = 0;
    if (!m_started) m_out[m_outLength++] = 'x';
    if (m_pending >= 0) {
      unsigned b = static_cast<unsigned>(m_pending);
      m_out[m_outLength++] = kVowels[(((b >> 6) & 3) + m_checksum) % 6];
      m_out[m_outLength++] = kConsonants[(b >> 2) & 15];
      m_out[m_outLength++] = kVowels[((b & 3) + m_checksum / 6) % 6];
    } else {
      // With no odd byte the end is vowel, x, vowel, so an empty message gives "xexax".
      m_out[m_outLength++] = kVowels[m_checksum % 6];
      m_out[m_outLength++] = 'x';
      m_out[m_outLength++] = kVowels[m_checksum / 6];
    }
    m_out[m_outLength++] = 'x';
    FILTER_OUTPUT(3, m_out, m_outLength, messageEnd);
    Reset();
  }
  FILTER_END_NO_MESSAGE_END;
}

#pragma GCC diagnostic pop
