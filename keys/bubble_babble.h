#pragma once
// The Bubble-Babble encoding of bytes, as a Crypto++ filter.

#include <cryptopp/filters.h>

// Encodes the bytes put into it and passes the characters on. May be fed in
// chunks; the message end closes the text and starts a new one. Honours the
// blocking protocol: a blocked output is resumed on the next call.
class BubbleBabbleEncoder : public CryptoPP::Unflushable<CryptoPP::Filter> {
 public:
  explicit BubbleBabbleEncoder(CryptoPP::BufferedTransformation* attachment = nullptr);

  void IsolatedInitialize(const CryptoPP::NameValuePairs& parameters) override;
  size_t Put2(const CryptoPP::byte* inString, size_t length, int messageEnd, bool blocking) override;

 private:
  void Reset();

  unsigned m_checksum;
  int m_pending;  // the first byte of an unfinished pair, or -1
  bool m_started;
  CryptoPP::byte m_out[6];
  size_t m_outLength;
};
