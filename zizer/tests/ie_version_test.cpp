// The browser version and the product options from the registry.
#include <gtest/gtest.h>

#include "testing/temp_dir.h"
#include "win/win.h"
#include "winplat/testing.h"
#include "zizer/ie_version.h"

namespace ie_version_test {

namespace {

using winplat::testing::FreshMachine;

// The key that IeVersion reads. Each case deletes and recreates it so that values from earlier
// cases cannot leak in.
const char kIe[] = "HKLM\\Software\\Microsoft\\Internet Explorer";

// When "Version" is present, its first three dotted numbers are the answer. Without it, "IVer"
// picks the first two numbers (103 gives 4.70, 101 and 102 give 4.40) and "Build" supplies the
// third. When "Build" is missing or not a number, each IVer has its own fallback, and an unknown
// IVer such as 104 gives all zeros.
TEST(IeVersion, FromTheRegistry) {
  FreshMachine machine;
  struct Case {
    const char* version;  // nullptr: no "Version"
    const char* iver;
    const char* build;
    VersionTriple expected;
  } cases[] = {
      {"6.0.2900.2180", nullptr, nullptr, {6, 0, 2900}},
      {nullptr, "103", "1300", {4, 70, 1300}},
      {nullptr, "103", nullptr, {4, 70, 1155}},
      {nullptr, "101", nullptr, {4, 40, 308}},
      {nullptr, "102", "x", {4, 40, 520}},
      {nullptr, "104", "1300", {0, 0, 0}},
  };
  for (const Case& c : cases) {
    winplat::Registry().DeleteKey(kIe);
    winplat::Registry().CreateKey(kIe);
    if (c.version) winplat::Registry().SetString(kIe, "Version", c.version);
    if (c.iver) winplat::Registry().SetString(kIe, "IVer", c.iver);
    if (c.build) winplat::Registry().SetString(kIe, "Build", c.build);
    IeVersion ie;
    EXPECT_EQ(ie.Get(), c.expected) << (c.version ? c.version : c.iver);
  }
}

// A missing key gives zeros and is not cached, so a later Get reads again. Once a version has been
// found it is kept, even after the registry changes.
TEST(IeVersion, MissingKeyIsAskedAgain) {
  FreshMachine machine;
  ASSERT_TRUE(winplat::Registry().DeleteKey(kIe));
  IeVersion ie;
  EXPECT_EQ(ie.Get(), VersionTriple());
  winplat::Registry().SetString(kIe, "Version", "5.50.4807.2300");
  EXPECT_EQ(ie.Get(), VersionTriple(5, 50, 4807));
  // Once known, the answer stays.
  winplat::Registry().SetString(kIe, "Version", "6.0.0");
  EXPECT_EQ(ie.Get(), VersionTriple(5, 50, 4807));
}

// No key is no browser; a registry that cannot be read is a failure, and its code is kept.
TEST(IeVersion, FailuresAreToldFromNoBrowser) {
  // A missing key is not a failure: Failure stays ERROR_SUCCESS. A hive file overwritten with junk
  // makes the read fail, Failure reports ERROR_REGISTRY_CORRUPT, and Get still returns zeros.
  FreshMachine machine;
  IeVersion ie;
  ASSERT_TRUE(winplat::Registry().DeleteKey(kIe));
  EXPECT_EQ(ie.Get(), VersionTriple());
  EXPECT_EQ(ie.Failure(), ERROR_SUCCESS);
  qtest::WriteFile(machine.Root() + "/registry/HKLM.hive", "damaged");
  EXPECT_EQ(ie.Get(), VersionTriple());
  EXPECT_EQ(ie.Failure(), ERROR_REGISTRY_CORRUPT);
}

// The profile refuses the extended version structure, so OsVersion falls back to the
// ProductOptions key. The ProductType text is matched regardless of case ("winnt"), and unknown
// text gives 0. The suite mask comes only from the first ProductSuite string, and "Other" gives 0.
// The last case writes no suite, so the "Other" value from the case before stays in place.
TEST(ProductOptions, RegistryWhenTheExtendedStructureIsRefused) {
  FreshMachine machine;
  machine.SetProfileValue("os", "versionex", "0");
  const char kOptions[] = "HKLM\\SYSTEM\\CurrentControlSet\\Control\\ProductOptions";
  struct Case {
    const char* type;
    BYTE productType;
    const char* suite;  // first string of the multi-string value
    WORD suiteMask;
  } cases[] = {
      {"LanmanNT", 2, "Enterprise", 0x0002},
      {"winnt", 1, "Terminal Services", 0x0010},
      {"ServerNT", 3, "Other", 0},
      {"Nonsense", 0, nullptr, 0},
  };
  for (const Case& c : cases) {
    winplat::Registry().SetString(kOptions, "ProductType", c.type);
    if (c.suite) {
      // Each string has its own terminator and the list ends with one more zero. The second
      // string, "Enterprise", must not affect the mask.
      std::string multi = std::string(c.suite) + '\0' + "Enterprise" + '\0' + '\0';
      winplat::Registry().SetValue(kOptions, "ProductSuite", REG_MULTI_SZ,
                                   std::vector<BYTE>(multi.begin(), multi.end()));
    }
    OsVersion version;
    EXPECT_EQ(version.ProductType(), c.productType) << c.type;
    EXPECT_EQ(version.SuiteMask(), c.suiteMask) << c.type;
  }
  // With the extended structure the registry is not asked.
  machine.SetProfileValue("os", "versionex", "1");
  // With the extended structure allowed, the answers come from the profile, whatever the
  // ProductOptions values above say.
  OsVersion version;
  EXPECT_EQ(version.ProductType(), 1);
  EXPECT_EQ(version.SuiteMask(), 0x100);
}

}  // namespace

}  // namespace ie_version_test
