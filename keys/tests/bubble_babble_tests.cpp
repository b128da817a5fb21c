// The Bubble-Babble encoder against the published vectors.
#include "keys/bubble_babble.h"

#include <gtest/gtest.h>

namespace {

struct Vector { std::string in, out; };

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
    for (const Vector& v : kVectors)
        EXPECT_EQ(EncodeWhole(v.in), v.out) << v.in;
}

TEST(BubbleBabble, FedOneByteAtATimeAndReused) {
    std::string out;
    BubbleBabbleEncoder encoder(new CryptoPP::StringSink(out));
    for (const Vector& v : kVectors) {
        out.clear();
        for (char c : v.in)
            encoder.Put(reinterpret_cast<const CryptoPP::byte*>(&c), 1);
        encoder.MessageEnd();
        EXPECT_EQ(out, v.out) << v.in;  // the checksum restarts with each message
    }
}

TEST(BubbleBabble, DigestShape) {
    std::string out = EncodeWhole(std::string(20, '\xA5'));
    ASSERT_EQ(out.size(), 65u);
    EXPECT_EQ(out.front(), 'x');
    EXPECT_EQ(out.back(), 'x');
    for (std::size_t i = 5; i < out.size(); i += 6)
        EXPECT_EQ(out[i], '-') << i;
}
