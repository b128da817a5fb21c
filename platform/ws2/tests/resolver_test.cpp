// gethostbyname and gethostbyaddr over the machine's hosts file.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "loopback.h"
#include "win/kernel.h"
#include "win/winsock.h"
#include "winplat/machine.h"

namespace resolver_test {

namespace {

using ws2test::Started;

// Relative to the machine root, resolved through winplat::RootFile.
const char* const kHosts = "drive_c/WINDOWS/system32/drivers/etc/hosts";

void WriteHosts(const std::string& text) {
  // Binary and truncating, so the text replaces the seeded file byte for byte with its line ends
  // kept.
  std::ofstream out(winplat::RootFile(kHosts), std::ios::binary | std::ios::trunc);
  out << text;
}

// "name | alias alias | address address", or "error N".
std::string Describe(const hostent* h) {
  // A failed lookup becomes "error" and the last error, so cases compare codes as text.
  if (h == nullptr) return "error " + std::to_string(WSAGetLastError());
  std::string out = h->h_name;
  out += " |";
  for (char** a = h->h_aliases; *a; ++a) out += std::string(" ") + *a;
  out += " |";
  for (char** a = h->h_addr_list; *a; ++a) {
    in_addr address;
    // Each address entry is copied 4 bytes at a time instead of being read in place as an in_addr.
    std::memcpy(&address.s_addr, *a, 4);
    out += std::string(" ") + inet_ntoa(address);
  }
  // Marks any result that is not a 4-byte AF_INET entry.
  if (h->h_addrtype != AF_INET || h->h_length != 4) out += " (bad type or length)";
  return out;
}

// CRLF and LF line ends, a comment line, a trailing comment, a tab separator, an IPv6 line, a name
// repeated in other case, an unparsable address and an address with no name.
const char* const kTestHosts =
    "# the test machine\r\n"
    "127.0.0.1       localhost\r\n"
    "10.0.0.1        twin twin-alias   # first line\r\n"
    "::1             localhost\r\n"
    "10.0.0.2\ttwin\r\n"
    "10.0.0.1        Twin\r\n"
    "192.168.1.5     other\n"
    "bogus           broken\n"
    "10.0.0.3\n";

TEST(Ws2Resolver, SeededHostsFileKnowsLocalhost) {
  Started started;
  // Names match without regard to case, and h_name is returned as the file spells it.
  EXPECT_EQ(Describe(gethostbyname("localhost")), "localhost | | 127.0.0.1");
  EXPECT_EQ(Describe(gethostbyname("LocalHost")), "localhost | | 127.0.0.1");
  in_addr loopback;
  loopback.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(Describe(gethostbyaddr(reinterpret_cast<const char*>(&loopback), 4, AF_INET)), "localhost | | 127.0.0.1");
}

TEST(Ws2Resolver, NamesByTheHostsFile) {
  Started started;
  WriteHosts(kTestHosts);
  struct Case {
    const char* name;
    const char* expected;
  } cases[] = {
      {"twin", "twin | twin-alias | 10.0.0.1 10.0.0.2"},
      {"TWIN", "twin | twin-alias | 10.0.0.1 10.0.0.2"},
      {"twin-alias", "twin | twin-alias | 10.0.0.1"},
      {"other", "other | | 192.168.1.5"},
      {"localhost", "localhost | | 127.0.0.1"},
      {"10.1.2.3", "10.1.2.3 | | 10.1.2.3"},
      {"broken", "error 11001"},
      {"nowhere.example", "error 11001"},
      {"", "error 11001"},
      {"twin ", "error 11001"},
  };
  for (const Case& c : cases) EXPECT_EQ(Describe(gethostbyname(c.name)), c.expected) << c.name;
  // A null name fails with a code of its own, apart from a name that is not found.
  EXPECT_EQ(Describe(gethostbyname(nullptr)), "error 10014");
}

TEST(Ws2Resolver, AddressesByTheHostsFile) {
  Started started;
  WriteHosts(kTestHosts);
  struct Case {
    const char* address;
    int length;
    int type;
    const char* expected;
  } cases[] = {
      {"10.0.0.1", 4, AF_INET, "twin | twin-alias | 10.0.0.1"},
      {"10.0.0.2", 4, AF_INET, "twin | | 10.0.0.2"},
      {"127.0.0.1", 4, AF_INET, "localhost | | 127.0.0.1"},
      {"10.9.9.9", 4, AF_INET, "error 11001"},
      {"10.0.0.1", 3, AF_INET, "error 10014"},
      {"10.0.0.1", 4, 23, "error 10047"},
  };
  for (const Case& c : cases) {
    // inet_addr yields the network-order value gethostbyaddr reads.
    const ULONG address = inet_addr(c.address);
    EXPECT_EQ(Describe(gethostbyaddr(reinterpret_cast<const char*>(&address), c.length, c.type)), c.expected)
        << c.address << " " << c.length << " " << c.type;
  }
}

TEST(Ws2Resolver, NetworkLookupsOnlyWhenTheProfileAllows) {
  Started started;
  // With localhost gone from the file, the lookup misses while network lookups are off.
  WriteHosts("10.0.0.1 somewhere\r\n");  // localhost is no longer listed
  EXPECT_EQ(Describe(gethostbyname("localhost")), "error 11001");
  // Lets names the hosts file lacks go to the host's resolver.
  winplat::SetProfileValue("winsock", "networklookups", "1");
  // The host's resolver answers localhost from its own files, never from DNS.
  const hostent* h = gethostbyname("localhost");
  ASSERT_NE(h, nullptr) << WSAGetLastError();
  in_addr first;
  std::memcpy(&first.s_addr, h->h_addr_list[0], 4);
  EXPECT_STREQ(inet_ntoa(first), "127.0.0.1");
}

TEST(Ws2Resolver, NeedsStartedSockets) {
  // A machine without WSAStartup.
  winplat::testing::FreshMachine machine;
  EXPECT_EQ(gethostbyname("localhost"), nullptr);
  EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
  const ULONG address = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(gethostbyaddr(reinterpret_cast<const char*>(&address), 4, AF_INET), nullptr);
  EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
}

}  // namespace

}  // namespace resolver_test
