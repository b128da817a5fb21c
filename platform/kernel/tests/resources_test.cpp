// The program's resources: the table winplat-rc made from tests/data/resources.list.in
// (a 20 MB archive taken in whole, a text, an empty one), the folder that overrides it,
// and the codes of each failure.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "testing/judges.h"
#include "testing/source_tree.h"
#include "testing/temp_dir.h"
#include "win/win.h"
#include "winplat/testing.h"

namespace resources_test {

namespace {

using winplat::testing::FreshMachine;

// The four calls in the order programs make them; the failing call's name and code.
struct Loaded {
  std::string bytes;
  // Empty when all four calls returned something; otherwise the name of the first call that did
  // not.
  std::string failed;
  // Taken from GetLastError only where a call returned null; it stays 0 when only the size was 0.
  DWORD error = 0;
};

// Runs the four calls in turn and stops at the first null result, returning that call's name and
// code. A size of 0 does not stop it: it only sets failed and leaves bytes empty.
Loaded Load(HMODULE module, LPCSTR name, LPCSTR type) {
  Loaded out;
  HRSRC found = FindResourceA(module, name, type);
  if (!found) return {"", "FindResourceA", GetLastError()};
  HGLOBAL data = LoadResource(module, found);
  if (!data) return {"", "LoadResource", GetLastError()};
  const void* bytes = LockResource(data);
  if (!bytes) return {"", "LockResource", GetLastError()};
  DWORD size = SizeofResource(module, found);
  // No error code is read here, so the empty resource's case expects error 0.
  if (size == 0) out.failed = "SizeofResource";
  out.bytes.assign(static_cast<const char*>(bytes), size);
  return out;
}

class Resources : public ::testing::Test {
 protected:
  FreshMachine m_machine;
  // Scratch folder for the byte copies and, in the override test, the override folder itself.
  qtest::TempDir m_dir{"resources"};
};

// Names are given as MAKEINTRESOURCE ids or as "#130". Types are given by name, without regard to
// case, or by number, and "#10" and RT_RCDATA are the same type. Each case's bytes are written to
// a file and compared byte for byte by cmp, whose status 0 means identical.
TEST_F(Resources, TheTableGivesBackTheFilesWhole) {
  const std::string large = qtest::BuildFile("platform/kernel/large_resource.bin");
  const std::string notice = qtest::SourceFile("platform/kernel/tests/data/notice.rtf");
  const std::string manifest = qtest::SourceFile("platform/kernel/tests/data/manifest.xml");
  struct Case {
    LPCSTR name;
    LPCSTR type;
    std::string file;
  } cases[] = {
      {MAKEINTRESOURCE(130), "BINARY", large}, {"#130", "binary", large},
      {MAKEINTRESOURCE(129), "RTF", notice},   {MAKEINTRESOURCE(7), RT_RCDATA, notice},
      {MAKEINTRESOURCE(7), "#10", notice},     {MAKEINTRESOURCE(1), RT_MANIFEST, manifest},
  };
  for (const Case& c : cases) {
    Loaded loaded = Load(GetModuleHandleA(nullptr), c.name, c.type);
    // Stops the test before an empty copy is compared.
    ASSERT_EQ(loaded.failed, "") << c.file;
    const std::string copy = m_dir.Write("copy", loaded.bytes);
    EXPECT_EQ(qtest::Run("cmp " + qtest::Quote(copy) + " " + qtest::Quote(c.file)).status, 0) << c.file;
  }
  // 20u << 20 is 20 × 1,048,576 = 20,971,520 bytes. A null module is the program itself, as with
  // GetModuleHandleA(nullptr).
  EXPECT_EQ(Load(nullptr, MAKEINTRESOURCE(130), "BINARY").bytes.size(), 20u << 20);

  // The same resource twice is the same bytes, which stay where they are.
  HRSRC first = FindResourceA(nullptr, MAKEINTRESOURCE(129), "RTF");
  EXPECT_EQ(FindResourceA(nullptr, MAKEINTRESOURCE(129), "RTF"), first);
  // Two loads of the same resource lock to the same address.
  EXPECT_EQ(LockResource(LoadResource(nullptr, first)), LockResource(LoadResource(nullptr, first)));
}

// Id 130 exists, yet under the type ICONS it fails as a type. A known type with an unknown id,
// numeric or string, fails on the name. kernel32's module holds no such data at all.
TEST_F(Resources, FailuresAndTheirCodes) {
  struct Case {
    HMODULE module;
    LPCSTR name;
    LPCSTR type;
    std::string failed;
    DWORD error;
  } cases[] = {
      {nullptr, MAKEINTRESOURCE(130), "ICONS", "FindResourceA", ERROR_RESOURCE_TYPE_NOT_FOUND},
      {nullptr, MAKEINTRESOURCE(999), "BINARY", "FindResourceA", ERROR_RESOURCE_NAME_NOT_FOUND},
      {nullptr, "ARCHIVE", "BINARY", "FindResourceA", ERROR_RESOURCE_NAME_NOT_FOUND},
      {nullptr, MAKEINTRESOURCE(129), RT_DIALOG, "FindResourceA", ERROR_RESOURCE_TYPE_NOT_FOUND},
      {GetModuleHandleA("kernel32.dll"), MAKEINTRESOURCE(130), "BINARY", "FindResourceA",
       ERROR_RESOURCE_DATA_NOT_FOUND},
      // An empty resource is found and locked; only its size is 0.
      {nullptr, MAKEINTRESOURCE(131), "BINARY", "SizeofResource", 0},
  };
  for (const Case& c : cases) {
    // Cleared so a code left by an earlier case cannot pass as this one's.
    SetLastError(0);
    Loaded loaded = Load(c.module, c.name, c.type);
    EXPECT_EQ(loaded.failed, c.failed) << c.failed << " " << c.error;
    EXPECT_EQ(loaded.error, c.error) << c.failed << " " << c.error;
  }

  // The address of a fixture member is no resource handle. LoadResource and SizeofResource reject
  // it with ERROR_INVALID_HANDLE, and LockResource returns null.
  HRSRC bogus = reinterpret_cast<HRSRC>(&m_dir);
  EXPECT_EQ(LoadResource(nullptr, bogus), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(LockResource(reinterpret_cast<HGLOBAL>(bogus)), nullptr);
  EXPECT_EQ(SizeofResource(nullptr, bogus), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

  for (const char* call : {"FindResourceA", "LoadResource", "LockResource", "SizeofResource"}) {
    // One of the four calls gets a fault, so Load must stop exactly at that call; for
    // SizeofResource the failure shows up as a size of 0.
    winplat::Faults().Add(call, ERROR_NOT_ENOUGH_MEMORY, 1);
    Loaded loaded = Load(nullptr, MAKEINTRESOURCE(129), "RTF");
    EXPECT_EQ(loaded.failed, call);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY)) << call;
  }
}

TEST_F(Resources, TheOverrideFolderWins) {
  // The folder holds one subfolder per type, "10" for the numeric type, and one file per id.
  for (const char* type : {"BINARY", "RTF", "10"}) std::filesystem::create_directory(m_dir.File(type));
  m_dir.Write("BINARY/130", "a small archive");
  m_dir.Write("RTF/7", "only here");
  m_dir.Write("10/7", "numeric type");
  setenv("WINPLAT_RESOURCE_DIR", m_dir.Path().c_str(), 1);
  struct Case {
    LPCSTR name;
    LPCSTR type;
    std::string bytes;
  } cases[] = {
      {MAKEINTRESOURCE(130), "Binary", "a small archive"},
      {MAKEINTRESOURCE(7), "RTF", "only here"},
      {MAKEINTRESOURCE(7), RT_RCDATA, "numeric type"},
      {MAKEINTRESOURCE(129), "RTF", qtest::ReadFile(qtest::SourceFile("platform/kernel/tests/data/notice.rtf"))},
  };
  // "Binary" finds the BINARY folder regardless of case, and RT_RCDATA finds "10". Id 129 has no
  // file there, so it comes from the built-in table.
  for (const Case& c : cases) EXPECT_EQ(Load(nullptr, c.name, c.type).bytes, c.bytes) << c.bytes;

  // A changed file is read again; the bytes handed out before stay valid.
  const void* before = LockResource(LoadResource(nullptr, FindResourceA(nullptr, MAKEINTRESOURCE(130), "BINARY")));
  m_dir.Write("BINARY/130", "a changed archive, longer");
  EXPECT_EQ(Load(nullptr, MAKEINTRESOURCE(130), "BINARY").bytes, "a changed archive, longer");
  // The 15 bytes handed out before the rewrite still read "a small archive".
  EXPECT_EQ(std::string(static_cast<const char*>(before), 15), "a small archive");
  // Removing the variable brings back the built-in 20 MB archive and keeps it from reaching later
  // tests.
  unsetenv("WINPLAT_RESOURCE_DIR");
  EXPECT_EQ(Load(nullptr, MAKEINTRESOURCE(130), "BINARY").bytes.size(), 20u << 20);
}

}  // namespace

}  // namespace resources_test
