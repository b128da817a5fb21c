// Name tables, name lists, the line reader and the small text helpers.
#include "SSH2/quassh/line_text.h"
#include "SSH2/quassh/name_lists.h"
#include "SSH2/quassh/name_tables.h"
#include "testing/hex.h"

#include <cryptopp/queue.h>

#include <gtest/gtest.h>

#include <map>

namespace names_tests {

namespace {

// Copies the bytes into a fresh ByteQueue, since the reader takes its input from a queue.
CryptoPP::ByteQueue Queue(const std::string& bytes) {
  CryptoPP::ByteQueue q;
  q.Put(reinterpret_cast<const CryptoPP::byte*>(bytes.data()), bytes.size());
  return q;
}

// Drains whatever the reader left behind, to show how far it consumed.
std::string Rest(CryptoPP::ByteQueue& q) {
  std::string out(static_cast<std::size_t>(q.MaxRetrievable()), '\0');
  q.Get(reinterpret_cast<CryptoPP::byte*>(&out[0]), out.size());
  return out;
}

}  // namespace

// Every byte value is checked. The 26 listed numbers have their own names. Numbers 30–49 and 60–79
// get a generic KEX or USERAUTH name with the number, e.g. 31 gives "SSH_MSG_KEX_31". Anything
// else, e.g. 7, gives "7 (unrecognized)".
TEST(SshNames, MessageNamesOfEveryByte) {
  // RFC 4250, 4.1.
  const std::map<int, std::string> known = {{1, "SSH_MSG_DISCONNECT"},
                                            {2, "SSH_MSG_IGNORE"},
                                            {3, "SSH_MSG_UNIMPLEMENTED"},
                                            {4, "SSH_MSG_DEBUG"},
                                            {5, "SSH_MSG_SERVICE_REQUEST"},
                                            {6, "SSH_MSG_SERVICE_ACCEPT"},
                                            {20, "SSH_MSG_KEXINIT"},
                                            {21, "SSH_MSG_NEWKEYS"},
                                            {50, "SSH_MSG_USERAUTH_REQUEST"},
                                            {51, "SSH_MSG_USERAUTH_FAILURE"},
                                            {52, "SSH_MSG_USERAUTH_SUCCESS"},
                                            {53, "SSH_MSG_USERAUTH_BANNER"},
                                            {80, "SSH_MSG_GLOBAL_REQUEST"},
                                            {81, "SSH_MSG_REQUEST_SUCCESS"},
                                            {82, "SSH_MSG_REQUEST_FAILURE"},
                                            {90, "SSH_MSG_CHANNEL_OPEN"},
                                            {91, "SSH_MSG_CHANNEL_OPEN_CONFIRMATION"},
                                            {92, "SSH_MSG_CHANNEL_OPEN_FAILURE"},
                                            {93, "SSH_MSG_CHANNEL_WINDOW_ADJUST"},
                                            {94, "SSH_MSG_CHANNEL_DATA"},
                                            {95, "SSH_MSG_CHANNEL_EXTENDED_DATA"},
                                            {96, "SSH_MSG_CHANNEL_EOF"},
                                            {97, "SSH_MSG_CHANNEL_CLOSE"},
                                            {98, "SSH_MSG_CHANNEL_REQUEST"},
                                            {99, "SSH_MSG_CHANNEL_SUCCESS"},
                                            {100, "SSH_MSG_CHANNEL_FAILURE"}};
  for (int n = 0; n < 256; ++n) {
    std::string expected;
    // The known table is consulted first, so a named number never falls into a generic range.
    if (known.count(n))
      expected = known.at(n);
    else if (n >= 30 && n <= 49)
      expected = "SSH_MSG_KEX_" + std::to_string(n);
    else if (n >= 60 && n <= 79)
      expected = "SSH_MSG_USERAUTH_" + std::to_string(n);
    else
      expected = std::to_string(n) + " (unrecognized)";
    // Streaming n names the failing byte in the failure message.
    EXPECT_EQ(SSH::MessageName(static_cast<std::uint8_t>(n)), expected) << n;
  }
}

TEST(SshNames, DisconnectReasonsAndOpenFailures) {
  // RFC 4253, 11.1 and RFC 4254, 5.1.
  const char* reasons[] = {"SSH_DISCONNECT_HOST_NOT_ALLOWED_TO_CONNECT",
                           "SSH_DISCONNECT_PROTOCOL_ERROR",
                           "SSH_DISCONNECT_KEY_EXCHANGE_FAILED",
                           "SSH_DISCONNECT_RESERVED",
                           "SSH_DISCONNECT_MAC_ERROR",
                           "SSH_DISCONNECT_COMPRESSION_ERROR",
                           "SSH_DISCONNECT_SERVICE_NOT_AVAILABLE",
                           "SSH_DISCONNECT_PROTOCOL_VERSION_NOT_SUPPORTED",
                           "SSH_DISCONNECT_HOST_KEY_NOT_VERIFIABLE",
                           "SSH_DISCONNECT_CONNECTION_LOST",
                           "SSH_DISCONNECT_BY_APPLICATION",
                           "SSH_DISCONNECT_TOO_MANY_CONNECTIONS",
                           "SSH_DISCONNECT_AUTH_CANCELLED_BY_USER",
                           "SSH_DISCONNECT_NO_MORE_AUTH_METHODS_AVAILABLE",
                           "SSH_DISCONNECT_ILLEGAL_USER_NAME"};
  // Reason codes start at 1, so entry i stands for code i+1. The reserved name belongs to code 4.
  for (std::uint32_t i = 0; i < 15; ++i) EXPECT_EQ(SSH::DisconnectReasonName(i + 1), reasons[i]);
  const char* failures[] = {"SSH_OPEN_ADMINISTRATIVELY_PROHIBITED", "SSH_OPEN_CONNECT_FAILED",
                            "SSH_OPEN_UNKNOWN_CHANNEL_TYPE", "SSH_OPEN_RESOURCE_SHORTAGE"};
  for (std::uint32_t i = 0; i < 4; ++i) EXPECT_EQ(SSH::ChannelOpenFailureName(i + 1), failures[i]);
  // Codes 0 and 16 lie just outside the 1–15 table, and the largest 32-bit value checks the top
  // end. All of them come back as the number with "(unrecognized)". Open-failure codes likewise
  // cover 1–4 only.
  for (std::uint32_t code : {0u, 16u, 4294967295u})
    EXPECT_EQ(SSH::DisconnectReasonName(code), std::to_string(code) + " (unrecognized)");
  for (std::uint32_t code : {0u, 5u, 256u})
    EXPECT_EQ(SSH::ChannelOpenFailureName(code), std::to_string(code) + " (unrecognized)");
}

TEST(SshNameLists, Operations) {
  // Each pair is checked four ways: whether the second string is one whole name of the list,
  // whether every name of the list is in the other, the list after merging the other into it, and
  // their intersection.
  struct Case {
    const char* list;
    const char* other;
    bool contains;
    bool subset;
    const char* merged;
    const char* intersect;
  };
  // contains: list contains other as one name
  const Case cases[] = {
      {"a,b,c", "c,a", false, false, "a,b,c", "a,c"},
      {"c,a", "a,b,c", false, true, "c,a,b", "c,a"},
      {"a,b,c", "", false, false, "a,b,c", ""},
      {"", "a,b", false, false, "a,b", ""},
      {"a", "b,a,b", false, true, "a,b", "a"},
      {"a,,b", "a,b", false, false, "a,,b", "a,b"},
      {"a,b", "a", true, false, "a,b", "a"},
      {"x,", "x", true, true, "x,", "x"},
      {"A", "a", false, false, "A,a", ""},
      {"zlib,none", "none,zlib,zlib@openssh.com", false, true, "zlib,none,zlib@openssh.com", "zlib,none"},
  };
  // Merging "a,b,c" into "c,a" keeps "c,a" and appends only the missing "b", and merging "b,a,b"
  // into "a" adds "b" once. Intersection keeps the first list's order, so "a,b,c" with "c,a" gives
  // "a,c". Names compare case-sensitively, so "A" and "a" merge to "A,a" and share nothing. An
  // empty list is not a subset even of "a,b", while "x," is a subset of "x".
  for (const Case& c : cases) {
    EXPECT_EQ(SSH::NameListContains(c.list, c.other), c.contains) << c.list << " / " << c.other;
    EXPECT_EQ(SSH::NameListIsSubset(c.list, c.other), c.subset) << c.list << " / " << c.other;
    // Merge works in place, so it is given a copy of the list.
    std::string merged = c.list;
    SSH::NameListMerge(merged, c.other);
    EXPECT_EQ(merged, c.merged) << c.list << " / " << c.other;
    EXPECT_EQ(SSH::NameListIntersect(c.list, c.other), c.intersect) << c.list << " / " << c.other;
  }
  // Empty names count: a leading comma starts with one, a trailing comma adds none.
  EXPECT_TRUE(SSH::NameListContains(",a", ""));
  EXPECT_TRUE(SSH::NameListContains("a,,b", ""));
  EXPECT_FALSE(SSH::NameListContains("a,", ""));
  // An empty list holds no names at all, not one empty name.
  EXPECT_FALSE(SSH::NameListContains("", ""));
}

TEST(SshLineReader, Lines) {
  struct Case {
    const char* input;
    // max is the line-length limit handed to the reader.
    std::size_t max;
    const char* line;
    const char* rest;
  };
  const std::string longLine(300, 'x');
  const Case cases[] = {
      {"abc\r\nrest", 100, "abc\r", "rest"},
      {"abc", 100, "abc", ""},
      {"\n\n", 100, "", "\n"},
      {"", 100, "", ""},
  };
  for (const Case& c : cases) {
    CryptoPP::ByteQueue q = Queue(c.input);
    // Starting from "old" shows that the reader replaces the line rather than appending to it,
    // even on empty input.
    std::string line = "old";
    // Reads through the first '\n', which is consumed but not stored. A '\r' before it stays in
    // the line. With no '\n' at all, everything queued becomes the line. For "\n\n" the line is
    // empty and one "\n" is left.
    SSH::ReadLine(line, q, '\n', c.max);
    EXPECT_EQ(line, c.line) << c.input;
    EXPECT_EQ(Rest(q), c.rest) << c.input;
  }
  {
    // The length is tested only after a whole chunk without the delimiter.
    CryptoPP::ByteQueue q = Queue(longLine + "\nz");
    std::string line;
    // The 300-byte line exceeds the 257 limit, yet it comes back whole and only "z" remains.
    SSH::ReadLine(line, q, '\n', 257);
    EXPECT_EQ(line, longLine);
    EXPECT_EQ(Rest(q), "z");
  }
  {
    CryptoPP::ByteQueue q = Queue(longLine + "\n");
    std::string line;
    try {
      // The same line under a limit of 200 throws instead of returning.
      SSH::ReadLine(line, q, '\n', 200);
      FAIL() << "no exception";
    } catch (const CryptoPP::InvalidDataFormat& e) {
      EXPECT_STREQ(e.what(), "line too long");
    }
  }
  {
    CryptoPP::ByteQueue q;
    std::string line;
    try {
      // On an empty queue the checked reader throws, whereas ReadLine just yields an empty line.
      SSH::ReadLineChecked(line, q, '\n', 100);
      FAIL() << "no exception";
    } catch (const CryptoPP::InvalidDataFormat& e) {
      EXPECT_STREQ(e.what(), "premature end of data");
    }
    CryptoPP::ByteQueue one = Queue("ok\n");
    SSH::ReadLineChecked(line, one, '\n', 100);
    EXPECT_EQ(line, "ok");
  }
}

TEST(SshText, ToDecimalAndTrimRight) {
  EXPECT_EQ(SSH::ToDecimal(0), "0");
  EXPECT_EQ(SSH::ToDecimal(7), "7");
  // 2^32 and the largest 64-bit value show that numbers past 32 bits print in full.
  EXPECT_EQ(SSH::ToDecimal(4294967296ull), "4294967296");
  EXPECT_EQ(SSH::ToDecimal(18446744073709551615ull), "18446744073709551615");
  struct Case {
    std::string in, out;
  } cases[] = {{" a \t\r\n", " a"}, {" \t\r\n", ""}, {"", ""}, {"a b", "a b"}, {"a\v", "a\v"}};
  // Hex output makes the control characters visible on failure.
  for (const Case& c : cases) EXPECT_EQ(SSH::TrimRight(c.in), c.out) << qtest::Hex(c.in);
}

}  // namespace names_tests
