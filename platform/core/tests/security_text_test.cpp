// The text form of key and file security, read from hive files and meta/fs.db: every
// length inside the ACL is checked before it is read, and a malformed one is refused.
#include <gtest/gtest.h>

#include <string>

#include "win/win.h"
#include "winplat/acl_bytes.h"
#include "winplat/hex.h"
#include "winplat/security.h"

namespace security_text_test {

namespace {

TEST(SecurityText, MalformedDescriptorsAreRefused) {
  const std::string sid = "0101000000000005120000000";  // S-1-5-18 but one digit short
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"an ACL of two bytes", "0004:0200"},
      {"an entry whose SID lies past it", "0004:0200100001000000000008000f000f00"},
      {"an ACL of seven bytes", "0004:02001000010000"},
      {"an ACL longer than its bytes", "0004:020010000000000000"},
      {"an ACL shorter than its bytes", "0004:0200080000000000ff"},
      {"an entry reaching past the ACL", "0004:0200140001000000000014000f000f00010100000000"},
      {"an entry shorter than its header", "0004:020010000100000000000400ffffffff"},
      {"a SID cut short", "0004:020018000100000000001000ffffffff0101000000000005"},
      {"a SID naming more parts than it holds",
       "0004:02001c0001000000000014003f000f000102000000000005"
       "12000000"},
      {"a SID of another revision",
       "0004:02001c0001000000000014003f000f000201000000000005"
       "12000000"},
      {"a count beyond the entries",
       "0004:02001c0002000000000014003f000f000101000000000005"
       "12000000"},
      {"an ACL of another revision",
       "0004:07001c0001000000000014003f000f000101000000000005"
       "12000000"},
      {"an odd number of digits", "0004:" + sid},
      {"no control", ":0200080000000000"},
      {"a control past 16 bits", "10004"},
  };
  for (const Case& c : cases) EXPECT_FALSE(winplat::ParseKeySecurity(c.text)) << c.name;
}

TEST(SecurityText, WellFormedDescriptorsReadBack) {
  winplat::KeySecurity security;
  security.control = SE_DACL_PRESENT | SE_DACL_PROTECTED;
  security.dacl = {{ACCESS_ALLOWED_ACE_TYPE, 3, 0x001F01FF, winplat::SidFromText("S-1-5-18")},
                   {ACCESS_DENIED_ACE_TYPE, 0, 0x00000002, winplat::SidFromText("S-1-5-21-1-2-3-500")}};
  winplat::KeySecurity empty;
  empty.control = SE_DACL_PRESENT;
  winplat::KeySecurity null;
  null.control = SE_DACL_PRESENT;
  null.nullDacl = true;
  for (const winplat::KeySecurity& s : {security, empty, null, winplat::KeySecurity()}) {
    const std::string text = winplat::FormatKeySecurity(s);
    EXPECT_EQ(winplat::ParseKeySecurity(text), s) << text;
  }
  EXPECT_EQ(winplat::FormatKeySecurity(empty), "0004:0200080000000000");
}

// An ACL in memory is bounded by its own size: an entry that claims more is refused,
// as is a SID that would reach past the entry.
TEST(SecurityText, AclsInMemoryAreBoundedByTheirSize) {
  auto bytes = winplat::Unhex("0200180001000000000010003f000f000101000000000005120000000000000000000000");
  ASSERT_TRUE(bytes);
  EXPECT_FALSE(winplat::ParseAclInMemory(bytes->data()));
  EXPECT_FALSE(winplat::ParseAclWithin(bytes->data(), 16));
  const std::vector<BYTE> good = winplat::BuildAcl({{ACCESS_ALLOWED_ACE_TYPE, 0, 1, winplat::SidFromText("S-1-5-18")}});
  EXPECT_TRUE(winplat::ParseAclInMemory(good.data()));
  EXPECT_FALSE(winplat::ParseAclWithin(good.data(), good.size() - 1));
  EXPECT_EQ(winplat::SidLengthWithin(winplat::SidFromText("S-1-5-18").data(), 11), 0u);
  EXPECT_EQ(winplat::SidLengthWithin(winplat::SidFromText("S-1-5-18").data(), 12), 12u);

  SECURITY_DESCRIPTOR descriptor;
  ASSERT_TRUE(InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION));
  ASSERT_TRUE(SetSecurityDescriptorDacl(&descriptor, TRUE, reinterpret_cast<PACL>(bytes->data()), FALSE));
  std::optional<winplat::KeySecurity> given;
  EXPECT_FALSE(winplat::SecurityOfDescriptor(&descriptor, given));
}

// A self-relative descriptor is read within its own bytes: one with a null or an empty
// DACL is shorter than the absolute form (the fuzz target fs_db found it read past).
TEST(SecurityText, SelfRelativeDescriptorsReadWithinTheirBytes) {
  for (const char* text : {"1404", "000c", "0004:0200080000000000"}) {
    SCOPED_TRACE(text);
    const auto security = winplat::ParseKeySecurity(text);
    ASSERT_TRUE(security);
    const std::vector<BYTE> descriptor = winplat::SelfRelativeDescriptor(*security);
    ASSERT_LT(descriptor.size(), sizeof(SECURITY_DESCRIPTOR));
    std::optional<winplat::KeySecurity> read;
    ASSERT_TRUE(winplat::SecurityOfDescriptor(descriptor.data(), read));
    ASSERT_TRUE(read);
    EXPECT_EQ(winplat::FormatKeySecurity(*read), winplat::FormatKeySecurity(*security));
  }
}

}  // namespace

}  // namespace security_text_test
