// The client public-key record: encoding, decoding, hex form.
#include "key_fixtures.h"
#include "keys/client_public_key.h"
#include "testing/judges.h"

#include "winplat/clock.h"
#include "winplat/testing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace client_key_tests {

using namespace keytest;

namespace {

// DateTime counts microseconds from 1 January of year 1.
const std::uint64_t kDateTimeOfFileTimeZero = 584388ull * 86400ull * 1000000ull;

// Seconds become microseconds, then the Unix epoch's file time (100-ns units, hence divided by 10)
// and the file-time origin are added to give a DateTime value.
std::uint64_t DateTimeOfUnix(std::int64_t seconds) {
  return static_cast<std::uint64_t>(seconds) * 1000000ull + winplat::kUnixEpochFileTime / 10 + kDateTimeOfFileTimeZero;
}

// Most significant byte first: 0x0102 gives six zero bytes, then 01 and 02.
std::string Word64(std::uint64_t v) {
  std::string out;
  for (int shift = 56; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
  return out;
}

// The low four bytes of the 64-bit form, so any bits above 32 are lost.
std::string Word32(std::uint32_t v) { return Word64(v).substr(4); }

class ClientKey : public KeygenSuite {
 protected:
  // The keys are made once for the suite and shared by every test through these pointers.
  static void SetUpTestSuite() {
    s_rsa = &MakeKey("rsa", "rsa", 2048, "client");
    s_dsa = &MakeKey("dsa", "dsa", 1024, "other");
  }
  // Fixes the clock so a new record's insert time is DateTimeOfUnix(kNow).
  void SetUp() override { winplat::Clock().SetUnix(kNow); }

  // A record: version, level, time, comment, blob, then extra bytes.
  static std::string Record(const std::string& head, const std::string& blob, const std::string& extra = "",
                            const std::string& comment = "") {
    // head is hex text turned into bytes; both lengths are 32-bit and big-endian, and the time is
    // always kEarlier, so decoded records differ in time from new ones.
    return Unhex(head) + Word64(DateTimeOfUnix(kEarlier)) + Word32(comment.size()) + comment + Word32(blob.size()) +
           blob + extra;
  }

  static constexpr std::int64_t kNow = 1700000000;
  static constexpr std::int64_t kEarlier = 1600000000;
  winplat::testing::FreshMachine m_machine;
  static inline const GeneratedKey* s_rsa;
  static inline const GeneratedKey* s_dsa;
};

}  // namespace

TEST_F(ClientKey, EncodingOfANewRecord) {
  ClientPublicKey key(s_rsa->blob);
  EXPECT_EQ(key.GetFormatLevel(), 0);
  // A new record takes its insert time from the clock.
  EXPECT_EQ(key.GetInsertTime().Value(), static_cast<std::int64_t>(DateTimeOfUnix(kNow)));
  std::string encoded = Str(key.GetEncoded());
  std::string blob = Str(s_rsa->blob);
  // 2 head bytes, 8 for the time, 4 for the empty comment's length and 4 for the blob's length.
  EXPECT_EQ(encoded.size(), 2 + 8 + 4 + 4 + blob.size());
  EXPECT_EQ(Hex(encoded), Hex(Unhex("0000") + Word64(DateTimeOfUnix(kNow)) + Word32(0) + Word32(blob.size()) + blob));
  EXPECT_EQ(key.GetAlgorithmName().Str(), "ssh-rsa");
  EXPECT_EQ(key.GetComment().Str(), "");

  // The hex form is what basenc makes of the encoding.
  WriteFile(s_dir->File("encoded"), encoded);
  // basenc --base16 -w0 writes upper-case hex on a single line.
  EXPECT_EQ(key.GetEncodedHex(), Shell("basenc --base16 -w0 " + qtest::Quote(s_dir->File("encoded"))));
}

TEST_F(ClientKey, DecodingCases) {
  std::string blob = Str(s_dsa->blob);
  struct Case {
    const char* name;
    std::string encoded;
    const char* error;  // nullptr: accepted
    int level;
    std::string reencoded;  // when accepted
  } cases[] = {
      {"level 0 exact", Record("0000", blob), nullptr, 0, Record("0000", blob)},
      {"level 0 trailing byte", Record("0000", blob, "x"), "unexpected data", 0, ""},
      {"level 1 keeps extra", Record("0001", blob, "x"), nullptr, 1, Record("0001", blob, "x")},
      {"version 1 raises level", Record("0100", blob, "xy"), nullptr, 1, Record("0001", blob, "xy")},
      {"comment kept", Record("0000", blob, "", "hi"), nullptr, 0, Record("0000", blob, "", "hi")},
      {"ends inside blob", Record("0000", blob).substr(0, 30), "premature end of data", 0, ""},
      {"ends inside time", Unhex("0000 0102"), "premature end of data", 0, ""},
      {"empty", "", "premature end of data", 0, ""},
  };
  // Level 0 rejects trailing bytes while level 1 and above keep them; a nonzero version byte
  // (0100) decodes as level 1 and re-encodes as 0001; cut inputs fail with "premature end of
  // data".
  for (const Case& c : cases) {
    if (c.error) {
      // Each failing case must throw InvalidDataFormat with the given text.
      ExpectDataFormat([&] { ClientPublicKey(ClientPublicKey::kEncoded, Block(c.encoded)); }, c.error, c.name);
      continue;
    }
    ClientPublicKey key(ClientPublicKey::kEncoded, Block(c.encoded));
    EXPECT_EQ(key.GetFormatLevel(), c.level) << c.name;
    // The decoded insert time is the record's kEarlier, not the clock's kNow.
    EXPECT_EQ(key.GetInsertTime().Value(), static_cast<std::int64_t>(DateTimeOfUnix(kEarlier))) << c.name;
    EXPECT_EQ(Hex(Str(key.GetEncoded())), Hex(c.reencoded)) << c.name;
    EXPECT_EQ(key.GetAlgorithmName().Str(), "ssh-dss") << c.name;
  }
}

TEST_F(ClientKey, BlobsThatDoNotParse) {
  // "ssh-rsa" with e but no n.
  std::string truncated = Str(s_rsa->blob).substr(0, 11 + 4 + 3);
  // The truncated blob is the 11-byte name string (4-byte length and 7 letters) and 7 more bytes.
  ClientPublicKey key;
  // SetEncoded reports the blob as "invalid client key" yet keeps the fields it decoded, as the
  // next two checks show.
  ExpectDataFormat([&] { key.SetEncoded(Block(Record("0000", truncated, "", "c"))); }, "invalid client key",
                   "SetEncoded");
  EXPECT_EQ(Str(key.GetBlob()), truncated);  // the decoded fields stay
  EXPECT_EQ(key.GetComment().Str(), "c");

  try {
    // The blob constructor throws InvalidArgument, not InvalidDataFormat, for the same blob.
    ClientPublicKey bad(Block(truncated));
    ADD_FAILURE() << "no exception";
  } catch (const CryptoPP::InvalidArgument& e) {
    EXPECT_STREQ(e.what(), "invalid client key");
  }

  // SetBlob: the bad blob stays, the insert time does not move.
  ClientPublicKey good(s_dsa->blob);
  // The clock moves on by 60 seconds, so a changed insert time would show.
  winplat::Clock().SetUnix(kNow + 60);
  ExpectDataFormat([&] { good.SetBlob(Block(truncated)); }, "insufficient data for key blob", "SetBlob");
  EXPECT_EQ(Str(good.GetBlob()), truncated);
  EXPECT_EQ(good.GetInsertTime().Value(), static_cast<std::int64_t>(DateTimeOfUnix(kNow)));
  // A 3-byte name, abc, reads whole but names no supported algorithm.
  ExpectDataFormat([&] { good.SetBlob(Block(Unhex("00000003") + "abc")); }, "unsupported public key algorithm",
                   "SetBlob");
  good.SetBlob(s_rsa->blob);
  // A blob that parses takes the clock's current time as its insert time.
  EXPECT_EQ(good.GetInsertTime().Value(), static_cast<std::int64_t>(DateTimeOfUnix(kNow + 60)));
  EXPECT_EQ(good.GetAlgorithmName().Str(), "ssh-rsa");
}

TEST_F(ClientKey, CopiesCommentsAndFingerprints) {
  // Format level 2, with the extra bytes zz and the comment note.
  ClientPublicKey original(ClientPublicKey::kEncoded, Block(Record("0002", Str(s_rsa->blob), "zz", "note")));
  ClientPublicKey copy(original);
  // A copy encodes to the same bytes, extra bytes included.
  EXPECT_EQ(Hex(Str(copy.GetEncoded())), Hex(Str(original.GetEncoded())));
  EXPECT_EQ(copy.GetMd5Fingerprint().Str(), original.GetMd5Fingerprint().Str());

  ClientPublicKey other(s_dsa->blob);
  std::string dsaMd5 = other.GetMd5Fingerprint().Str();
  // Assignment carries the format level, comment and blob.
  other = original;
  EXPECT_EQ(other.GetFormatLevel(), 2);
  EXPECT_EQ(other.GetComment().Str(), "note");
  EXPECT_NE(other.GetMd5Fingerprint().Str(), dsaMd5);  // the cache follows the new blob
  EXPECT_EQ(other.GetMd5Fingerprint().Str(), original.GetMd5Fingerprint().Str());

  // The comment is set as UTF-8 and read back byte for byte, while the original keeps its own.
  other.SetComment(Utf8Text("r\xC3\xA9sum\xC3\xA9"));
  EXPECT_EQ(other.GetComment().Str(), "r\xC3\xA9sum\xC3\xA9");
  EXPECT_EQ(original.GetComment().Str(), "note");
  // Fingerprints of a client key are those of its record's blob.
  EXPECT_EQ(other.GetMd5Fingerprint().Str(), SshPublicKey(s_rsa->blob, Utf8Text()).GetMd5Fingerprint().Str());
}

}  // namespace client_key_tests
