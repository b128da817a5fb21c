// The Oakley groups against their formulas and openssl; the group choice and
// the peer classification.
#include "SSH2/quassh/dh_group.h"
#include "SSH2/quassh/peer_version.h"
#include "testing/judges.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace dh_group_tests {

namespace {

std::string UpperHex(const CryptoPP::Integer& value) {
  std::ostringstream out;
  out << std::hex << std::uppercase << value;
  std::string text = out.str();
  // Crypto++ writes a hex Integer with a trailing 'h', so the last character is dropped before
  // comparing.
  text.pop_back();  // the 'h' suffix
  return text;
}

}  // namespace

TEST(OakleyGroups, PrimesEqualTheirFormulas) {
  // The script prints group 2's prime on the first line and group 14's on the second, both
  // computed from their formulas.
  std::istringstream lines(qtest::Shell(qtest::PythonCommand("oakley_primes.py")));
  std::string group2, group14;
  std::getline(lines, group2);
  std::getline(lines, group14);
  EXPECT_EQ(UpperHex(SSH::OakleyGroup2().m_p), group2);
  EXPECT_EQ(UpperHex(SSH::OakleyGroup14().m_p), group14);
  EXPECT_EQ(SSH::OakleyGroup2().m_p.BitCount(), 1024u);
  EXPECT_EQ(SSH::OakleyGroup14().m_p.BitCount(), 2048u);
  EXPECT_EQ(SSH::OakleyGroup2().m_g, CryptoPP::Integer(2));
  EXPECT_EQ(SSH::OakleyGroup14().m_g, CryptoPP::Integer(2));
}

TEST(OakleyGroups, Group14EqualsOpenssl) {
  std::string dump =
      qtest::Shell("openssl genpkey -genparam -algorithm DH -pkeyopt group:modp_2048 | openssl asn1parse");
  // The first INTEGER line is p, the second g.
  std::istringstream lines(dump);
  std::string line;
  std::vector<std::string> integers;
  // Each INTEGER line's value follows its last ':'. Chomp strips the line end, and the comparison
  // relies on openssl printing upper-case hex.
  while (std::getline(lines, line))
    if (line.find("INTEGER") != std::string::npos) integers.push_back(qtest::Chomp(line.substr(line.rfind(':') + 1)));
  ASSERT_GE(integers.size(), 2u) << dump;
  EXPECT_EQ(UpperHex(SSH::OakleyGroup14().m_p), integers[0]);
  EXPECT_EQ(integers[1], "02");
}

TEST(OakleyGroups, GroupForSize) {
  struct Case {
    std::uint32_t bits;
    const DhGroup* group;
  } cases[] = {{0, &SSH::OakleyGroup2()},          {512, &SSH::OakleyGroup2()},   {1024, &SSH::OakleyGroup2()},
               {1025, &SSH::OakleyGroup14()},      {2048, &SSH::OakleyGroup14()}, {8192, &SSH::OakleyGroup14()},
               {0xFFFFFFFF, &SSH::OakleyGroup14()}};
  // Sizes up to 1024 choose group 2, and anything larger chooses group 14, including the extremes
  // 0 and 0xFFFFFFFF.
  for (const Case& c : cases) EXPECT_EQ(&SSH::OakleyGroupForSize(c.bits), c.group) << c.bits;
}

TEST(OakleyGroups, CopiesAreIndependent) {
  DhGroup empty;
  EXPECT_TRUE(empty.m_p.IsZero());
  DhGroup copy = SSH::OakleyGroup2();
  // Changing the copy must leave the shared group's g at 2, and assigning group 14 afterwards
  // replaces p as well.
  copy.m_g = 5;
  EXPECT_EQ(copy.m_p, SSH::OakleyGroup2().m_p);
  EXPECT_EQ(SSH::OakleyGroup2().m_g, CryptoPP::Integer(2));
  copy = SSH::OakleyGroup14();
  EXPECT_EQ(copy.m_p, SSH::OakleyGroup14().m_p);
}

TEST(PeerVersion, IsWindowsPeer) {
  struct Case {
    const char* version;
    bool windows;
  } cases[] = {{"SSH-2.0-OpenSSH_9.2p1 Debian-2", false},
               {"SSH-2.0-Halvern_5.1 (X-Windows)", true},
               {"SSH-2.0-halvern xwindows", true},
               {"SSH-2.0-Foo X-WINDOWS", false},
               {"SSH-2.0-Foo x-Windows windows", false},
               {"SSH-2.0-Foo XWindows", false},
               {"SSH-2.0-Foo WINDOWS", true},
               {"SSH-2.0-Foo_for_Windows", true},
               {"SSH-2.0-HALVERN", true},
               {"", false},
               {"window", false}};
  // The cases fix which spellings and letter cases count as a Windows peer. An empty string and a
  // bare "window" do not.
  for (const Case& c : cases) EXPECT_EQ(SSH::IsWindowsPeer(c.version), c.windows) << c.version;
}

}  // namespace dh_group_tests
