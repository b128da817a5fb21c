/*
 * Checks the comma-separated algorithm name lists of AlgorithmSettings: the defaults, and their
 * order after switches are turned on and off. Instructions are run through a Driver, either on one
 * section or on the whole settings with section-prefixed names. The tests also show that
 * SetDefaults called directly leaves a list stale until OnMembersChanged rebuilds it, while
 * SetDefaults run through the driver rebuilds it at once. They also show that the lists are not
 * readable members, and that the GSS suffix matches the one openssl computes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/sections/algorithm_settings.h"
#include "config_test_util.h"
#include "testing/judges.h"
#include "winplat/testing.h"

namespace algorithm_settings_test {

namespace {

using cfgtest::Driver;
using winplat::testing::FreshMachine;

// Both GSS names share this suffix, which the last test derives with openssl.
const char kGss1[] = "gss-group1-sha1-toWM5Slw5Ew8Mqkay+al2g==";
const char kGssGex[] = "gss-gex-sha1-toWM5Slw5Ew8Mqkay+al2g==";

// By default every switch is on except the encryption and MAC "none" entries. Each list follows a
// fixed order rather than alphabetical, and the GSS names are kept in a list of their own.
TEST(AlgorithmSettings, DefaultNameLists) {
  AlgorithmSettings algs;
  EXPECT_EQ(algs.kex.nameList,
            "diffie-hellman-group1-sha1,diffie-hellman-group14-sha1,diffie-hellman-group-exchange-sha1");
  EXPECT_EQ(algs.kex.gssNameList, std::string(kGss1) + "," + kGssGex);
  EXPECT_EQ(algs.encr.nameList,
            "aes256-cbc,twofish256-cbc,twofish-cbc,aes128-cbc,twofish128-cbc,blowfish-cbc,3des-cbc,arcfour,"
            "cast128-cbc");
  EXPECT_EQ(algs.mac.nameList, "hmac-sha1,hmac-md5,hmac-sha1-96,hmac-md5-96");
  EXPECT_EQ(algs.cmpr.nameList, "zlib,none");
  EXPECT_STREQ(KexNameDhGroup1Sha1(), "diffie-hellman-group1-sha1");
  EXPECT_STREQ(KexNameDhGroup14Sha1(), "diffie-hellman-group14-sha1");
  EXPECT_STREQ(KexNameDhGexSha1(), "diffie-hellman-group-exchange-sha1");
  EXPECT_STREQ(KexNameGssGroup1Sha1Krb5(), kGss1);
  EXPECT_STREQ(KexNameGssGexSha1Krb5(), kGssGex);
}

// The name lists follow the switches after each instruction, through the section or
// through "algs".
TEST(AlgorithmSettings, NameListsFollowInstructions) {
  // Each case lists its instructions and the five lists expected afterwards. The last instruction
  // serves as the failure label.
  struct Case {
    std::vector<std::string> instructions;  // on "algs"
    std::string kex, gss, encr, mac, cmpr;
  };
  const std::string allEncr =
      "aes256-cbc,twofish256-cbc,twofish-cbc,aes128-cbc,twofish128-cbc,blowfish-cbc,3des-cbc,arcfour,cast128-cbc";
  const std::string allMac = "hmac-sha1,hmac-md5,hmac-sha1-96,hmac-md5-96";
  const std::string allKex =
      "diffie-hellman-group1-sha1,diffie-hellman-group14-sha1,diffie-hellman-group-exchange-sha1";
  const std::string allGss = std::string(kGss1) + "," + kGssGex;
  // This turns off every encryption switch except none. twofish-cbc has no switch of its own here
  // yet still disappears, because it follows twofish256-cbc.
  const std::vector<std::string> encrOff = {
      "encr.aes256-cbc false",   "encr.twofish256-cbc false", "encr.aes128-cbc false", "encr.twofish128-cbc false",
      "encr.blowfish-cbc false", "encr.3des-cbc false",       "encr.arcfour false",    "encr.cast128-cbc false"};
  // Both vectors are taken by value, so each case gets its own combined copy.
  auto plus = [](std::vector<std::string> a, std::vector<std::string> b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // Turning a "none" switch on appends "none" at the end of its list. Turning off every
  // key-exchange switch except gssGexSha1 empties the main list and leaves only that name in the
  // GSS list. SetDefaults through the driver restores all switches and rebuilds every list.
  const std::vector<Case> cases = {
      {encrOff, allKex, allGss, "", allMac, "zlib,none"},
      {plus(encrOff, {"encr.none true"}), allKex, allGss, "none", allMac, "zlib,none"},
      {plus(encrOff, {"encr.twofish256-cbc true"}), allKex, allGss, "twofish256-cbc,twofish-cbc", allMac, "zlib,none"},
      {{"kex.dhG1Sha1 false", "kex.dhG14Sha1 false"},
       "diffie-hellman-group-exchange-sha1",
       allGss,
       allEncr,
       allMac,
       "zlib,none"},
      {{"kex.dhG1Sha1 false", "kex.dhG14Sha1 false", "kex.dhGexSha1 false", "kex.gssG1Sha1Krb5 false"},
       "",
       kGssGex,
       allEncr,
       allMac,
       "zlib,none"},
      {{"mac.none true", "mac.hmac-sha1 false"},
       allKex,
       allGss,
       allEncr,
       "hmac-md5,hmac-sha1-96,hmac-md5-96,none",
       "zlib,none"},
      {{"cmpr.zlib false"}, allKex, allGss, allEncr, allMac, "none"},
      {{"cmpr.zlib false", "cmpr.none false"}, allKex, allGss, allEncr, allMac, ""},
      {{"cmpr.zlib false", "encr.none true", "kex.dhGexSha1 false", "SetDefaults"},
       allKex,
       allGss,
       allEncr,
       allMac,
       "zlib,none"},
  };
  // One FreshMachine covers every case. Each case builds its own settings and driver so that no
  // switch carries over between cases.
  FreshMachine machine;
  for (const Case& c : cases) {
    AlgorithmSettings algs;
    Driver driver(algs);
    for (const std::string& line : c.instructions) driver.Run(line);
    const std::string label = c.instructions.back();
    EXPECT_EQ(algs.kex.nameList, c.kex) << label;
    EXPECT_EQ(algs.kex.gssNameList, c.gss) << label;
    EXPECT_EQ(algs.encr.nameList, c.encr) << label;
    EXPECT_EQ(algs.mac.nameList, c.mac) << label;
    EXPECT_EQ(algs.cmpr.nameList, c.cmpr) << label;
  }
}

// Changes made through the driver rebuild the list at once. A direct SetDefaults(true) brings zlib
// back to 1 but leaves the list at "none" until OnMembersChanged runs. SetDefaults through the
// driver rebuilds the list even after "none false".
TEST(AlgorithmSettings, BareSetDefaultsLeavesTheListsAndTheHookRebuildsThem) {
  FreshMachine machine;
  CompressionAlgorithms cmpr;
  Driver driver(cmpr);
  driver.Run("zlib false");
  EXPECT_EQ(cmpr.nameList, "none");
  cmpr.SetDefaults(true);
  EXPECT_EQ(cmpr.zlib, 1);
  EXPECT_EQ(cmpr.nameList, "none");
  cmpr.OnMembersChanged();
  EXPECT_EQ(cmpr.nameList, "zlib,none");
  driver.Run("none false");
  driver.Run("SetDefaults");
  EXPECT_EQ(cmpr.nameList, "zlib,none");

  // The switches are the members; the lists are not.
  AlgorithmSettings algs;
  // Asking for nameList fails with the evaluator's no-member error, while the switches read back
  // as "true" or "false".
  Driver algsDriver(algs);
  EXPECT_EQ(algsDriver.AskError("encr.nameList"),
            "MemberMapEvaluator: Input 'nameList': No member named 'nameList' was found");
  EXPECT_EQ(algsDriver.Text("encr.3des-cbc"), "true");
  EXPECT_EQ(algsDriver.Text("encr.none"), "false");
  EXPECT_EQ(algsDriver.Text("cmpr.none"), "true");
}

// The GSS method suffix is Base64(MD5(DER of the Kerberos 5 OID)), as openssl makes it.
TEST(AlgorithmSettings, GssSuffixMatchesOpenssl) {
  // The pipeline produces the DER bytes of the OID, takes their binary MD5 and Base64-encodes the
  // result. A 16-byte digest always encodes to 24 characters with padding, so the assert stops the
  // test before comparing if openssl produced anything else.
  const std::string output =
      qtest::Chomp(qtest::Shell("openssl asn1parse -genstr OID:1.2.840.113554.1.2.2 -noout -out /dev/stdout | "
                                "openssl dgst -md5 -binary | base64"));
  ASSERT_EQ(output.size(), 24u);
  EXPECT_EQ(std::string(KexNameGssGroup1Sha1Krb5()), "gss-group1-sha1-" + output);
  EXPECT_EQ(std::string(KexNameGssGexSha1Krb5()), "gss-gex-sha1-" + output);
}

}  // namespace

}  // namespace algorithm_settings_test
