// The Bubble-Babble encoder against the published vectors.
#include "keys/bubble_babble.h"

#include <gtest/gtest.h>

namespace bubble_babble_tests {

namespace {

struct Vector {
  std::string in, out;
};

// Input and expected encoding; even the empty input gives the five characters xexax.
const Vector kVectors[] = {
    {"", "xexax"},
    {"1234567890", "xesef-disof-gytuf-katof-movif-baxux"},
    {"Pineapple", "xigak-nyryk-humil-bosek-sonax"},
};

std::string EncodeWhole(const std::string& in) {
  std::string out;
  CryptoPP::StringSource(in, true, new BubbleBabbleEncoder(new CryptoPP::StringSink(out)));
  return out;
}

}  // namespace

TEST(BubbleBabble, PublishedVectors) {
  for (const Vector& v : kVectors) EXPECT_EQ(EncodeWhole(v.in), v.out) << v.in;
}

TEST(BubbleBabble, FedOneByteAtATimeAndReused) {
  std::string out;
  BubbleBabbleEncoder encoder(new CryptoPP::StringSink(out));
  for (const Vector& v : kVectors) {
    out.clear();
    for (char c : v.in) encoder.Put(reinterpret_cast<const CryptoPP::byte*>(&c), 1);
    encoder.MessageEnd();
    EXPECT_EQ(out, v.out) << v.in;  // the checksum restarts with each message
  }
}

TEST(BubbleBabble, DigestShape) {
  std::string out = EncodeWhole(std::string(20, '\xA5'));
  // 20 bytes make 11 groups of five letters joined by 10 dashes: 55 + 10 = 65.
  ASSERT_EQ(out.size(), 65u);
  EXPECT_EQ(out.front(), 'x');
  EXPECT_EQ(out.back(), 'x');
  // A dash follows each five-letter group, at 5, 11, 17 and so on.
  for (std::size_t i = 5; i < out.size(); i += 6) EXPECT_EQ(out[i], '-') << i;
}

namespace {

// A sink that refuses every other non-blocking output, taking nothing.
class StutteringSink : public CryptoPP::Bufferless<CryptoPP::Sink> {
 public:
  size_t Put2(const CryptoPP::byte* in, size_t length, int, bool blocking) override {
    // Every second non-blocking call is refused by returning a nonzero count of bytes left, at
    // least 1 even for an empty put, so the caller must retry; blocking calls take everything.
    if (!blocking && (m_refuse = !m_refuse)) return length ? length : 1;
    m_out.append(reinterpret_cast<const char*>(in), length);
    return 0;
  }
  std::string m_out;
  bool m_refuse = false;
};

}  // namespace

TEST(BubbleBabble, ResumesAfterABlockedOutput) {
  for (const Vector& v : kVectors) {
    StutteringSink* sink = new StutteringSink;
    // The encoder owns the sink; the raw pointer reads its output while the encoder lives.
    BubbleBabbleEncoder encoder(sink);
    const auto* data = reinterpret_cast<const CryptoPP::byte*>(v.in.data());
    int calls = 0;
    // A blocked filter is called again with the same input until it is done.
    while (encoder.Put2(data, v.in.size(), 1, false) != 0) ASSERT_LT(++calls, 100) << v.in;
    // At least one refused put shows the retry path ran.
    EXPECT_GT(calls, 0) << v.in;
    EXPECT_EQ(sink->m_out, v.out) << v.in;
  }
}

}  // namespace bubble_babble_tests
