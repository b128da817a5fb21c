// SSH exceptions, the byte-order word helpers and hex text.
#include "SSH2/quassh/byte_words.h"
#include "SSH2/quassh/bytes_to_hex.h"
#include "SSH2/quassh/ssh_err.h"
#include "testing/hex.h"

#include <gtest/gtest.h>

namespace err_words_tests {

using qtest::Hex;
using qtest::Unhex;

// Err keeps the given error type and prefixes "SSH: " to its message in what().
TEST(SshErr, TextsAndCopies) {
  SSH::Err err(CryptoPP::Exception::INVALID_DATA_FORMAT, "bad thing");
  EXPECT_STREQ(err.what(), "SSH: bad thing");
  EXPECT_EQ(err.GetErrorType(), CryptoPP::Exception::INVALID_DATA_FORMAT);

  // CauseToDisconnect adds "cause to disconnect: " after that prefix and reports OTHER_ERROR,
  // while reason 3 stays in ReasonCode.
  SSH::CauseToDisconnect cause(3, "invalid DH value", "en");
  EXPECT_STREQ(cause.what(), "SSH: cause to disconnect: invalid DH value");
  EXPECT_EQ(cause.GetErrorType(), CryptoPP::Exception::OTHER_ERROR);

  SSH::CauseToDisconnect copy(cause);
  EXPECT_EQ(copy.ReasonCode(), 3u);
  EXPECT_EQ(copy.Description(), "invalid DH value");
  EXPECT_EQ(copy.Language(), "en");
  EXPECT_STREQ(copy.what(), cause.what());

  // Assignment replaces the reason and language, here 1 and "de", with those of cause.
  SSH::CauseToDisconnect assigned(1, "x", "de");
  assigned = cause;
  EXPECT_EQ(assigned.ReasonCode(), 3u);
  EXPECT_EQ(assigned.Language(), "en");

  // Thrown through a base reference, the derived object is caught whole.
  try {
    throw SSH::CauseToDisconnect(2, "d", "en");
  } catch (const SSH::Err& e) {
    const auto* c = dynamic_cast<const SSH::CauseToDisconnect*>(&e);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->ReasonCode(), 2u);
  }
}

TEST(ByteWords, BothOrders) {
  struct Case {
    std::uint32_t value;
    CryptoPP::ByteOrder order;
    const char* bytes;
  } cases[] = {
      {0x01020304u, CryptoPP::BIG_ENDIAN_ORDER, "01020304"},
      {0x01020304u, CryptoPP::LITTLE_ENDIAN_ORDER, "04030201"},
      {0xFFFFFFFEu, CryptoPP::BIG_ENDIAN_ORDER, "fffffffe"},
      {0, CryptoPP::LITTLE_ENDIAN_ORDER, "00000000"},
  };
  for (const Case& c : cases) {
    std::string text = "p";
    // AppendUInt32 returns the string it appended to, and the leading "p" shows the bytes go after
    // existing text.
    EXPECT_EQ(&AppendUInt32(text, c.value, c.order), &text);
    EXPECT_EQ(Hex(text), Hex("p" + Unhex(c.bytes))) << c.bytes;
    EXPECT_EQ(ReadUInt32(Unhex(c.bytes), c.order), c.value) << c.bytes;
  }
  // Short texts read as if zeros followed.
  EXPECT_EQ(ReadUInt32(Unhex("0102"), CryptoPP::BIG_ENDIAN_ORDER), 0x01020000u);
  EXPECT_EQ(ReadUInt32(Unhex("0102"), CryptoPP::LITTLE_ENDIAN_ORDER), 0x0201u);
  EXPECT_EQ(ReadUInt32("", CryptoPP::BIG_ENDIAN_ORDER), 0u);
  EXPECT_EQ(ReadUInt32("", CryptoPP::LITTLE_ENDIAN_ORDER), 0u);
  // Only the first four bytes count.
  EXPECT_EQ(ReadUInt32(Unhex("0102030405"), CryptoPP::BIG_ENDIAN_ORDER), 0x01020304u);

  // The SSH:: versions take no order and write big-endian, as a0b0c0d0 shows.
  std::string text;
  SSH::AppendUInt32(text, 0xA0B0C0D0u);
  EXPECT_EQ(Hex(text), "a0b0c0d0");
  EXPECT_EQ(SSH::ReadUInt32(text), 0xA0B0C0D0u);
}

TEST(SshErr, RemoteDisconnectCatchesNotResponding) {
  bool caught = false;
  try {
    throw SSH::RemoteNotResponding();
  } catch (const SSH::RemoteDisconnect& e) {
    caught = dynamic_cast<const SSH::RemoteNotResponding*>(&e) != nullptr;
    // Neither exception adds text: what() is the same as that of a plain std::exception.
    EXPECT_STREQ(e.what(), std::exception().what());
  }
  EXPECT_TRUE(caught);
  SSH::RemoteNotResponding original;
  SSH::RemoteNotResponding copy(original);
  EXPECT_STREQ(copy.what(), original.what());
}

TEST(BytesToHexText, AlphabetAndSeparator) {
  struct Case {
    const char* bytes;
    const char* alphabet;
    const char* text;
  } cases[] = {
      {"0fa0", kUpperHexAlphabet, "0FA0"}, {"", kUpperHexAlphabet, ""},   {"00ff7e", "0123456789abcdef:", "00:ff:7e"},
      {"ab", "0123456789abcdef:", "ab"},   {"", "0123456789abcdef:", ""},
  };
  for (const Case& c : cases) {
    // out starts with text, so the cases show it is replaced, not appended to; empty input leaves
    // it empty.
    std::string out = "old text";
    // The character after the sixteen digits, ":" here, goes between bytes but not after the last,
    // so one byte gets no separator.
    BytesToHex(Unhex(c.bytes), out, c.alphabet);
    EXPECT_EQ(out, c.text) << c.bytes << " " << c.alphabet;
  }
}

}  // namespace err_words_tests
