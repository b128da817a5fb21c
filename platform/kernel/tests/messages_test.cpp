/*
 * Checks FormatMessageA's system texts, refusals and added texts, and LocalAlloc/LocalFree, each
 * test on its own FreshMachine. Format calls FormatMessageA so that it allocates the buffer,
 * records the length, text and last error, then frees the buffer with LocalFree, which ties the
 * two halves together. The last FormatMessage test shows that a fault rule and an added text are
 * gone once the machine that had them ends.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "testing/source_tree.h"
#include "win/win.h"
#include "winplat/testing.h"

namespace messages_test {

namespace {

using winplat::testing::FreshMachine;

// The Failures cases show both FORMAT_MESSAGE_ALLOCATE_BUFFER and FORMAT_MESSAGE_IGNORE_INSERTS
// are required: without either, code 2 fails with ERROR_INVALID_PARAMETER.
const DWORD kSystemFlags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM;
const DWORD kLanguage = MAKELANGID(LANG_NEUTRAL, SUBLANG_SYS_DEFAULT);

// FormatMessageA's result, text and last error for a code.
struct Formatted {
  DWORD result;
  std::string text;
  DWORD error;
};

Formatted Format(DWORD code, DWORD flags = kSystemFlags) {
  LPSTR text = nullptr;
  // Cleared first so that `error` is this call's own code, or 0 if the call leaves it unset, and
  // never one left by an earlier call.
  SetLastError(0);
  DWORD n = FormatMessageA(flags, nullptr, code, kLanguage, reinterpret_cast<LPSTR>(&text), 0, nullptr);
  // On failure `text` stays null and is taken as an empty string.
  Formatted f{n, text ? std::string(text) : "", GetLastError()};
  if (text) {
    // The buffer was allocated for FORMAT_MESSAGE_ALLOCATE_BUFFER, so it goes back through
    // LocalFree, whose null result means success.
    EXPECT_EQ(LocalFree(reinterpret_cast<HLOCAL>(text)), nullptr);
  }
  return f;
}

TEST(FormatMessage, SystemTextsEndInCrLf) {
  FreshMachine machine;
  struct Case {
    DWORD code;
    std::string text;
  } cases[] = {
      {1, "Incorrect function.\r\n"},
      {2, "The system cannot find the file specified.\r\n"},
      {2245,
       "The password does not meet the password policy requirements. Check the minimum password length, "
       "password complexity and password history requirements.\r\n"},
      {10048, "Only one usage of each socket address (protocol/network address/port is normally permitted.\r\n"},
      {11001, "No such host is known.\r\n"},
  };
  for (const Case& c : cases) {
    Formatted f = Format(c.code);
    EXPECT_EQ(f.text, c.text) << c.code;
    // The result counts characters without the terminator: "Incorrect function.\r\n" is 19
    // characters plus CR and LF, so 21.
    EXPECT_EQ(f.result, c.text.size()) << c.code;
    EXPECT_EQ(winplat::testing::SystemText(c.code), c.text) << c.code;
  }
}

std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every ERROR_ code named in the layer's sources (outside its tests) has a text, so a
// failure the layer reports never reads as a bare number.
TEST(FormatMessage, EveryCodeOfTheLayerHasAText) {
  FreshMachine machine;
  namespace fs = std::filesystem;
  const fs::path platform = fs::path(qtest::SourceFile("platform"));
  std::map<std::string, DWORD> values;
  // Reads definitions of the form "#define ERROR_NAME 123L" from the headers in include/win into a
  // name-to-value map.
  const std::regex define(R"(#define (ERROR_[A-Z_]+) (\d+)L)");
  for (const auto& entry : fs::directory_iterator(platform / "include" / "win")) {
    const std::string text = FileText(entry.path());
    for (std::sregex_iterator it(text.begin(), text.end(), define), end; it != end; ++it)
      values[(*it)[1]] = static_cast<DWORD>(std::stoul((*it)[2]));
  }
  std::set<std::string> named;
  const std::regex name(R"(\bERROR_[A-Z_]+)");
  for (const auto& entry : fs::recursive_directory_iterator(platform)) {
    const std::string path = entry.path().string();
    // Only .cpp files outside any /tests/ folder count as uses, so the test's own lists of codes
    // add nothing.
    if (entry.path().extension() != ".cpp" || path.find("/tests/") != std::string::npos) continue;
    const std::string text = FileText(entry.path());
    for (std::sregex_iterator it(text.begin(), text.end(), name), end; it != end; ++it) named.insert(it->str());
  }
  // Guards against a path or pattern that matches nothing, which would let the loop below pass
  // with no checks at all.
  ASSERT_GT(named.size(), 20u);
  for (const std::string& code : named) {
    // Skipped because code 0 has no text; the Failures case "code 0" gets ERROR_MR_MID_NOT_FOUND.
    if (code == "ERROR_SUCCESS") continue;
    // A name used in the sources but not matched by the define pattern stops the test here, before
    // values[code] would add a 0.
    ASSERT_TRUE(values.count(code)) << code;
    EXPECT_NE(winplat::testing::SystemText(values[code]), "") << code << " " << values[code];
  }
  // The codes the host's errors become.
  for (DWORD code :
       {ERROR_DISK_FULL, ERROR_WRITE_PROTECT, ERROR_MORE_DATA, ERROR_FILE_TOO_LARGE, ERROR_REGISTRY_CORRUPT})
    EXPECT_NE(Format(code).text, "") << code;
  EXPECT_EQ(Format(ERROR_DISK_FULL).text, "The disk is full, or the user's disk quota is used up.\r\n");
}

TEST(FormatMessage, Failures) {
  FreshMachine machine;
  struct Case {
    const char* name;
    DWORD code;
    DWORD flags;
    DWORD error;
  } cases[] = {
      {"code without a text", 1804, kSystemFlags, ERROR_MR_MID_NOT_FOUND},
      {"code 0", 0, kSystemFlags, ERROR_MR_MID_NOT_FOUND},
      {"code 7", 7, kSystemFlags, ERROR_MR_MID_NOT_FOUND},
      {"caller's buffer", 2, FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM, ERROR_INVALID_PARAMETER},
      {"inserts", 2, FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    Formatted f = Format(c.code, c.flags);
    EXPECT_EQ(f.result, 0u) << c.name;
    EXPECT_EQ(f.text, "") << c.name;
    EXPECT_EQ(f.error, c.error) << c.name;
  }
  // With the allocate flag, a null place for the buffer pointer is refused rather than written
  // through.
  EXPECT_EQ(FormatMessageA(kSystemFlags, nullptr, 2, kLanguage, nullptr, 0, nullptr), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(FormatMessage, FaultRuleAndAddedTextLastForOneMachine) {
  {
    FreshMachine machine;
    // The rule's count is 1: only the first call fails, and the next one on the line below gets
    // its text.
    winplat::Faults().Add("FormatMessageA", ERROR_NOT_ENOUGH_MEMORY, 1);
    EXPECT_EQ(Format(2).error, static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_EQ(Format(2).text, "The system cannot find the file specified.\r\n");
    winplat::testing::AddSystemText(5000, "Several line ends.\r\n\r\n");
    EXPECT_EQ(Format(5000).text, "Several line ends.\r\n\r\n");
  }
  FreshMachine machine;
  // Text 5000 was added on the machine that has ended, so a fresh machine again has no text for
  // it.
  EXPECT_EQ(Format(5000).error, static_cast<DWORD>(ERROR_MR_MID_NOT_FOUND));
}

TEST(LocalMemory, AllocateAndFree) {
  FreshMachine machine;
  HLOCAL zeroed = LocalAlloc(LPTR, 64);
  ASSERT_NE(zeroed, nullptr);
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(zeroed);
  // LPTR hands back zeroed memory, checked byte by byte.
  for (int i = 0; i < 64; ++i) EXPECT_EQ(bytes[i], 0) << i;
  HLOCAL empty = LocalAlloc(LMEM_FIXED, 0);
  EXPECT_NE(empty, nullptr);
  EXPECT_EQ(LocalFree(empty), nullptr);
  EXPECT_EQ(LocalFree(zeroed), nullptr);
  // Freeing null succeeds with a null result, as a free of a real block does.
  EXPECT_EQ(LocalFree(nullptr), nullptr);
}

TEST(LocalMemory, Failures) {
  FreshMachine machine;
  HLOCAL block = LocalAlloc(LMEM_FIXED, 8);
  ASSERT_NE(block, nullptr);
  ASSERT_EQ(LocalFree(block), nullptr);
  // A second free, or a pointer LocalAlloc never gave, is refused.
  EXPECT_EQ(LocalFree(block), block);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  int onStack = 0;
  EXPECT_EQ(LocalFree(reinterpret_cast<HLOCAL>(&onStack)), reinterpret_cast<HLOCAL>(&onStack));

  // A moveable block is refused with ERROR_INVALID_PARAMETER; only fixed blocks are handed out.
  const UINT kMoveable = 0x0002;
  EXPECT_EQ(LocalAlloc(kMoveable, 8), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  // With a count of 1 only the next allocation fails; the one after succeeds and is freed.
  winplat::Faults().Add("LocalAlloc", ERROR_NOT_ENOUGH_MEMORY, 1);
  EXPECT_EQ(LocalAlloc(LPTR, 8), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  block = LocalAlloc(LPTR, 8);
  EXPECT_NE(block, nullptr);
  EXPECT_EQ(LocalFree(block), nullptr);
}

}  // namespace

}  // namespace messages_test
