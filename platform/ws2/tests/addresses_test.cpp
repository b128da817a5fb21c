// inet_addr judged by the C library's reading of the same texts, inet_ntoa and the
// byte-order helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "testing/hex.h"
#include "testing/judges.h"
#include "win/winsock.h"
#include "winplat/testing.h"

namespace addresses_test {

namespace {

std::string AddressBytes(ULONG networkOrder) {
  unsigned char b[4];
  std::memcpy(b, &networkOrder, sizeof b);
  return qtest::Hex(std::string(reinterpret_cast<const char*>(b), 4));
}

TEST(Addresses, InetAddrReadsTextsAsTheHostLibraryDoes) {
  winplat::testing::FreshMachine machine;
  const std::vector<std::string> texts = {
      "127.0.0.1",    "10.1.2.3",   "0.0.0.0",    "1.2.3",      "1.2.65535",  "1.2.65536",
      "1.16777215",   "1.16777216", "3232235777", "4294967296", "0x7f.1",     "0X7F.0.0.1",
      "010.0.0.1",    "08.1.1.1",   "0",          "0x",         "00",         "1.2.3.4.",
      "1.2.3.4.5",    "1..2",       ".1.2.3",     "",           " 1.2.3.4",   "1.2.3.4 rest",
      "1.2.3.4\t",    "1.2.3.4x",   "256.1.1.1",  "1.256.1.1",  "1.2.3.256",  "abc",
      "localhost",    "-1",         "+1",         "1.2.3.-4",   "0xffffffff", "0x100000000",
      "037777777777", "0777.1.1.1",
  };
  std::vector<std::string> requests;
  // Texts go to the judge hex-encoded, so the empty text, spaces and tabs survive as requests.
  for (const std::string& t : texts) requests.push_back(qtest::Hex(t));
  int status = -1;
  std::vector<std::string> judged = qtest::Python("ipv4_text.py", requests, &status);
  // A nonzero status means the judge did not run cleanly, so its answers are not read.
  ASSERT_EQ(status, 0);
  for (size_t i = 0; i < texts.size(); ++i) {
    const ULONG ours = inet_addr(texts[i].c_str());
    if (judged[i] == "none" || judged[i] == "ffffffff")
      EXPECT_EQ(ours, INADDR_NONE) << '"' << texts[i] << '"';
    else
      EXPECT_EQ(AddressBytes(ours), judged[i]) << '"' << texts[i] << '"';
  }
}

TEST(Addresses, AllOnesAndNoTextAreNoAddress) {
  EXPECT_EQ(inet_addr("255.255.255.255"), INADDR_NONE);
  EXPECT_EQ(inet_addr(""), INADDR_NONE);
  EXPECT_EQ(inet_addr(nullptr), INADDR_NONE);
}

TEST(Addresses, InetNtoaAndByteOrder) {
  struct Case {
    const char* text;
    const char* back;
  } cases[] = {
      {"10.1.2.3", "10.1.2.3"}, {"127.1", "127.0.0.1"}, {"0.0.0.0", "0.0.0.0"}, {"255.255.255.254", "255.255.255.254"}};
  // 127.1 shows the two-part form: the last part fills the low three bytes, so it prints back as
  // 127.0.0.1.
  for (const Case& c : cases) {
    in_addr a;
    a.s_addr = inet_addr(c.text);
    // inet_ntoa's text is compared at once, before the next call can change it.
    EXPECT_STREQ(inet_ntoa(a), c.back);
  }
  // htons must put the high byte first in memory: 0x1F90 is stored as 1F, then 90.
  const USHORT port = htons(0x1F90);
  unsigned char b[2];
  std::memcpy(b, &port, 2);
  EXPECT_EQ(b[0], 0x1F);
  EXPECT_EQ(b[1], 0x90);
  EXPECT_EQ(ntohs(port), 0x1F90);
  EXPECT_EQ(AddressBytes(htonl(0x0A010203u)), "0a010203");
  EXPECT_EQ(ntohl(htonl(0xC0A80001u)), 0xC0A80001u);
  // Both sides are in network order, so the loopback constant and the parsed text must agree.
  EXPECT_EQ(htonl(INADDR_LOOPBACK), inet_addr("127.0.0.1"));
}

}  // namespace

}  // namespace addresses_test
