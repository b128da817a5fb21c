// The installer's resources: looked up, read whole, and inflated into files. Packed
// data comes from the build (the uninstaller stand-in) or from Python's zlib.
#include <cryptopp/cryptlib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "failure_texts.h"
#include "installer/resources.h"
#include "testing/judges.h"
#include "testing/sample_data.h"
#include "testing/source_tree.h"
#include "testing/temp_dir.h"
#include "win/win.h"
#include "winplat/faults.h"
#include "winplat/testing.h"

namespace resources_test {

namespace {

using winplat::testing::FreshMachine;

// Packed resources of the test, BINARY/<id> files of a WINPLAT_RESOURCE_DIR folder.
class PackedResources {
 public:
  // Lookups of a resource type and id read the file <type>/<id> under WINPLAT_RESOURCE_DIR; the
  // destructor unsets the variable whatever it held before.
  PackedResources() : m_dir("resources") {
    qtest::Shell("mkdir -p " + qtest::Quote(m_dir.File("BINARY")));
    setenv("WINPLAT_RESOURCE_DIR", m_dir.Path().c_str(), 1);
  }
  ~PackedResources() { unsetenv("WINPLAT_RESOURCE_DIR"); }

  // Python's zlib packs the bytes as BINARY/<id>; the packed bytes.
  std::string Add(int id, const std::string& bytes) {
    // The bytes go to a plain file, and the Python tool deflates it into BINARY/<id>; the packed
    // bytes are returned so a test can damage them and put them back with Replace, which writes
    // without packing.
    const std::string plain = m_dir.Write("plain", bytes), packed = m_dir.File("BINARY/" + std::to_string(id));
    qtest::Shell(qtest::PythonCommand("zlib_tool.py") + " deflate " + qtest::Quote(plain) + " " + qtest::Quote(packed));
    return qtest::ReadFile(packed);
  }
  void Replace(int id, const std::string& packed) { m_dir.Write("BINARY/" + std::to_string(id), packed); }

 private:
  qtest::TempDir m_dir;
};

std::string CFile(const std::string& relative) { return winplat::RootFile("drive_c/" + relative); }

// "<call> failed: Windows error: N: <text>", as the file wrapper reports a failure.
std::string FileFailure(const char* call, DWORD code) {
  return std::string(call) + " failed: Windows error: " + std::to_string(code) + ": " +
         GetWindowsErrorTextA(code).Str();
}

// Id 999 does not exist, and 129 exists only as another type, so each failure reports the name or
// the type not found; with id 110, the fault makes the named call fail with error 8.
TEST(Resources, FailuresOfTheLookup) {
  struct Case {
    int id;
    const char* type;
    const char* fault;  // a call that fails with 8
    std::string text;
  } cases[] = {
      {999, "BINARY", nullptr, FailedText("FindResourceA()", ERROR_RESOURCE_NAME_NOT_FOUND)},
      {129, "BINARY", nullptr, FailedText("FindResourceA()", ERROR_RESOURCE_NAME_NOT_FOUND)},
      {129, "HTML", nullptr, FailedText("FindResourceA()", ERROR_RESOURCE_TYPE_NOT_FOUND)},
      {110, "BINARY", "LoadResource", FailedText("LoadResource()", ERROR_NOT_ENOUGH_MEMORY)},
      {110, "BINARY", "LockResource", FailedText("LockResource()", ERROR_NOT_ENOUGH_MEMORY)},
      {110, "BINARY", "SizeofResource", FailedText("SizeofResource()", ERROR_NOT_ENOUGH_MEMORY)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    FreshMachine machine;
    if (c.fault) winplat::Faults().Add(c.fault, ERROR_NOT_ENOUGH_MEMORY);
    DWORD size = 0;
    EXPECT_EQ(InstallFailure([&] { LoadResourceData(c.id, c.type, size); }), c.text);
  }
  EXPECT_EQ(FailedText("FindResourceA()", 1814),
            "FindResourceA() failed: Windows error 1814: " + GetWindowsErrorTextA(1814).Str());
}

TEST(Resources, AnEmptyResourceIsAFailure) {
  FreshMachine machine;
  DWORD size = 0;
  // Resource 131 is empty: SizeofResource's zero is reported as a failure, and WriteResourceToFile
  // fails the same way before any file is created.
  const std::string text = InstallFailure([&] { LoadResourceData(131, "BINARY", size); });
  EXPECT_EQ(text.rfind("SizeofResource() failed: ", 0), 0u) << text;
  EXPECT_EQ(InstallFailure([] { WriteResourceToFile("C:\\empty.bin", 131); }), text);
  EXPECT_FALSE(std::filesystem::exists(CFile("empty.bin")));
}

TEST(Resources, TextsComeWhole) {
  FreshMachine machine;
  EXPECT_EQ(LoadResourceText(129), qtest::ReadFile(qtest::SourceFile("installer/main/licence.rtf")));
  // Zero bytes do not end the text.
  qtest::TempDir dir("resources");
  qtest::Shell("mkdir -p " + qtest::Quote(dir.File("RTF")));
  const std::string withZero = std::string("{\\rtf1 a\0b}", 11);
  dir.Write("RTF/140", withZero);
  // The RTF resource is read from a file, so a zero byte inside it stays in the returned text.
  setenv("WINPLAT_RESOURCE_DIR", dir.Path().c_str(), 1);
  EXPECT_EQ(LoadResourceText(140), withZero);
  unsetenv("WINPLAT_RESOURCE_DIR");
}

TEST(Resources, PackedFilesInflateIntoTheirTargets) {
  FreshMachine machine;
  PackedResources resources;
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"one byte", "x"},
      {"text", qtest::SampleText(300 * 1000)},
      {"random", qtest::RandomBytes(500 * 1000, 110)},
  };
  int id = 140;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    resources.Add(id, c.bytes);
    // An earlier, longer file at the name is replaced.
    qtest::WriteFile(CFile("target.bin"), std::string(3 * 1000 * 1000, 'o'));
    // The old file holds 3,000,000 bytes, more than any payload, so an equal read shows the file
    // was truncated, not overwritten in place.
    WriteResourceToFile("C:\\target.bin", id);
    // EXPECT_TRUE on == keeps a failure from printing strings of hundreds of kilobytes.
    EXPECT_TRUE(qtest::ReadFile(CFile("target.bin")) == c.bytes);
    ++id;
  }
  // The stand-in packed by the build comes out as it was built.
  WriteResourceToFile("C:\\uninst.exe", kUninstallerResource);
  EXPECT_TRUE(qtest::ReadFile(CFile("uninst.exe")) ==
              qtest::ReadFile(qtest::BuildFile("platform/standins/standin-uninstaller")));
}

// Crypto++'s text of what the inflater threw; "" when it threw nothing.
std::string ZlibFailure(const std::string& path, int id) {
  try {
    WriteResourceToFile(path, id);
  } catch (const CryptoPP::Exception& e) {
    return e.what();
  }
  return "";
}

TEST(Resources, DamagedDataLeavesAsTheInflatersException) {
  FreshMachine machine;
  PackedResources resources;
  const std::string bytes = qtest::SampleText(100 * 1000);
  std::string packed = resources.Add(140, bytes);
  packed.back() ^= 1;  // the last byte of the Adler-32
  resources.Replace(140, packed);
  // The inflater's Crypto++ exception passes through unchanged rather than as an InstallError.
  EXPECT_EQ(ZlibFailure("C:\\target.bin", 140), "ZlibDecompressor: ADLER32 check error");
  // What was inflated before the check stays.
  EXPECT_TRUE(qtest::ReadFile(CFile("target.bin")) == bytes);

  // Data that is not zlib at all is checked only by the prefix of its text.
  resources.Replace(141, "not zlib data");
  EXPECT_EQ(ZlibFailure("C:\\other.bin", 141).rfind("ZlibDecompressor: ", 0), 0u);
}

// A locked target and a missing folder fail in CreateFileA; leaving 4096 bytes of room makes the
// uninstaller resource fail in WriteFile.
TEST(Resources, FileFailuresAreInstallErrors) {
  struct Case {
    const char* what;
    const char* path;
    std::string text;
  } cases[] = {
      {"locked", "C:\\uninst.exe", FileFailure("CreateFileA()", ERROR_SHARING_VIOLATION)},
      {"no folder", "C:\\Missing\\uninst.exe", FileFailure("CreateFileA()", ERROR_PATH_NOT_FOUND)},
      {"disk full", "C:\\uninst.exe", FileFailure("WriteFile()", ERROR_DISK_FULL)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FreshMachine machine;
    qtest::WriteFile(CFile("uninst.exe"), "running");
    if (std::string(c.what) == "locked") winplat::Faults().LockFile("C:\\uninst.exe");
    if (std::string(c.what) == "disk full") winplat::Faults().LimitDiskRoom(4096);
    EXPECT_EQ(InstallFailure([&] { WriteResourceToFile(c.path, kUninstallerResource); }), c.text);
  }
  EXPECT_EQ(FileFailure("CreateFileA()", 32),
            "CreateFileA() failed: Windows error: 32: " + GetWindowsErrorTextA(32).Str());
}

}  // namespace

}  // namespace resources_test
