// Volume roots, flags and file-system names on systems with and without
// GetVolumePathNameA, and the failures they throw.
#include <gtest/gtest.h>

#include <string>

#include "VoRarEzu/exceptions.h"
#include "VoRarEzu/win_error_message.h"
#include "testing/child_case.h"
#include "win/win.h"
#include "winplat/testing.h"
#include "zizer/volume_paths.h"

namespace volume_paths_test {

namespace {

using winplat::testing::FreshMachine;

const char* const kProfiles[] = {"nt4-sp6-admin+with-fat-d", "xp-admin+with-fat-d"};

std::string Narrow(const WString& text) { return std::string(text.begin(), text.end()); }
WString Wide(const std::string& text) { return WString(text.begin(), text.end()); }

// The running Windows version is cached for the life of a process, so each profile
// runs in a child of its own.
CHILD_TEST(VolumePathsOn, Roots) {
  const std::string longShare(300, 's');
  struct Case {
    std::string path;
    std::string root;
    bool olderOnly;  // a path only the full-path rule takes
  } cases[] = {
      {"C:\\Program Files\\Halvern\\Halvern.exe", "C:\\", false},
      {"c:\\", "C:\\", true},
      {"D:\\data\\x.txt", "D:\\", false},
      {"\\\\server\\share\\dir\\file.txt", "\\\\server\\share\\", false},
      {"\\\\server\\share", "\\\\server\\share\\", false},
      // A full path longer than the first buffer comes back whole.
      {"\\\\srv\\" + longShare, "\\\\srv\\" + longShare + "\\", true},
  };
  {
    const std::string profile = qtest::ChildRole();
    FreshMachine machine(profile);
    const bool older = profile.rfind("nt4", 0) == 0;
    for (const Case& c : cases) {
      if (c.olderOnly && !older) continue;
      SCOPED_TRACE(std::string(profile) + " " + c.path.substr(0, 40));
      EXPECT_EQ(GetVolumePath(c.path.c_str()), c.root);
      EXPECT_EQ(Narrow(GetVolumePathW(Wide(c.path).c_str())), c.root);
    }
    // No path is the working folder's volume, the host drive here.
    EXPECT_EQ(GetVolumePath(nullptr), "Z:\\");
    EXPECT_EQ(Narrow(GetVolumePathW(nullptr)), "Z:\\");
  }
}

CHILD_TEST(VolumePathsOn, DoubleByteShareNames) {
  FreshMachine machine(qtest::ChildRole());
  machine.SetCodePages(932);
  // The server name's second character ends in the byte 0x5C.
  EXPECT_EQ(GetVolumePath("\\\\s\x95\x5C\\share\\f.txt"), "\\\\s\x95\x5C\\share\\");
}

CHILD_TEST(VolumePathsOn, FlagsAndNames) {
  struct Case {
    const char* path;
    bool acls;
    const char* name;
  } cases[] = {
      {"C:\\Program Files", true, "NTFS"},
      {"D:\\Data\\Halvern", false, "FAT32"},
  };
  {
    FreshMachine machine(qtest::ChildRole());
    for (const Case& c : cases) {
      SCOPED_TRACE(c.path);
      EXPECT_EQ((GetVolumeFileSystemFlags(c.path) & FS_PERSISTENT_ACLS) != 0, c.acls);
      EXPECT_EQ((GetVolumeFileSystemFlagsW(Wide(c.path).c_str()) & FS_PERSISTENT_ACLS) != 0, c.acls);
      EXPECT_EQ(GetVolumeFileSystemName(c.path), c.name);
      EXPECT_EQ(Narrow(GetVolumeFileSystemNameW(Wide(c.path).c_str())), c.name);
    }
  }
}

// The message of the SystemError `call` throws; "" when it throws none.
template <class Call>
std::string Thrown(Call call) {
  try {
    call();
  } catch (const SystemError& e) {
    return e.what();
  }
  return "";
}

std::string Failed(const char* call, DWORD code) {
  return std::string(call) + " failed: " + FormatWindowsError(code).Str();
}

CHILD_TEST(VolumePathsOn, Failures) {
  if (qtest::ChildRole() == "xp-admin") {
    FreshMachine machine("xp-admin");
    winplat::Faults().Add("GetVolumeInformationA", ERROR_NOT_READY);
    winplat::Faults().Add("GetVolumeInformationW", ERROR_NOT_READY);
    winplat::Faults().Add("GetVolumePathNameA", ERROR_ACCESS_DENIED, 0, "denied");
    EXPECT_EQ(Thrown([] { GetVolumeFileSystemFlags("C:\\x"); }), Failed("GetVolumeInformationA()", ERROR_NOT_READY));
    EXPECT_EQ(Thrown([] { GetVolumeFileSystemName("C:\\x"); }), Failed("GetVolumeInformationA()", ERROR_NOT_READY));
    EXPECT_EQ(Thrown([] { GetVolumeFileSystemFlagsW(u"C:\\x"); }), Failed("GetVolumeInformationW()", ERROR_NOT_READY));
    EXPECT_EQ(Thrown([] { GetVolumePath("C:\\denied"); }), Failed("GetVolumePathNameA()", ERROR_ACCESS_DENIED));
  }
  if (qtest::ChildRole() == "nt4-sp6-admin") {
    FreshMachine machine("nt4-sp6-admin");
    // A drive the machine lacks has no volume information.
    EXPECT_EQ(GetVolumePath("Q:\\x"), "Q:\\");
    EXPECT_EQ(Thrown([] { GetVolumeFileSystemFlags("Q:\\x"); }),
              Failed("GetVolumeInformationA()", ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(Thrown([] { GetVolumePath(""); }), Failed("GetFullPathNameA()", ERROR_INVALID_NAME));
    EXPECT_EQ(Thrown([] { GetVolumePathW(u""); }), Failed("GetFullPathNameW()", ERROR_INVALID_NAME));
  }
}

TEST(VolumePaths, OnSystemsWithAndWithoutVolumePathNames) {
  for (const char* profile : kProfiles) {
    EXPECT_EQ(qtest::RunChild("VolumePathsOn.Roots", profile), 0) << profile;
    EXPECT_EQ(qtest::RunChild("VolumePathsOn.FlagsAndNames", profile), 0) << profile;
  }
  EXPECT_EQ(qtest::RunChild("VolumePathsOn.DoubleByteShareNames", "nt4-sp6-admin"), 0);
  EXPECT_EQ(qtest::RunChild("VolumePathsOn.Failures", "xp-admin"), 0);
  EXPECT_EQ(qtest::RunChild("VolumePathsOn.Failures", "nt4-sp6-admin"), 0);
}

}  // namespace

}  // namespace volume_paths_test
