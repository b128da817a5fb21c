// The error state, File and the whole-file helpers on a fresh machine; bytes and
// modes judged by cmp(1) and stat(1).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cryptopp/cryptlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "VoRarEzu/exceptions.h"
#include "VoRarEzu/text/text_convert.h"
#include "testing/judges.h"
#include "winplat/testing.h"
#include "winwrap/file.h"
#include "winwrap/whole_file.h"
#include "zizer/os_version.h"

namespace file_test {

namespace {

namespace fs = std::filesystem;
using RUDuv::File;
using RUDuv::FileException;

// Runs the command line on the host and returns its output for comparison.
std::string Shell(const std::string& command) { return winplat::testing::RunCommandLine(command); }

// System messages end in a line break; trimming it lets them sit inside the expected exception
// texts.
std::string SystemText(DWORD code) {
  std::string text = winplat::testing::SystemText(code);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// Code page 1252 turns the wide texts into byte strings that compare with the expected literals.
std::string Narrow(const Utf16Text& text) {
  CodePageText out(1252);
  Utf16ToCodePage(text, out);
  return out.Str();
}

class FileTest : public ::testing::Test {
 protected:
  // Mask 022 makes a plainly created file show mode 644; the old mask returns in TearDown. The
  // version cache is reloaded for this test's machine.
  void SetUp() override {
    m_oldUmask = umask(022);
    *OsVersionCache::Instance() = OsVersion();
  }
  void TearDown() override { umask(m_oldUmask); }

  // 'x.txt' maps to <root>/drive_c/x.txt, the host file behind C:\x.txt.
  std::string Host(const std::string& rel) { return m_machine.Root() + "/drive_c/" + rel; }
  // Bytes tagged with the machine's ANSI code page, which selects Open's CodePageText form.
  static CodePageText A(const std::string& text) { return CodePageText(text.data(), text.size(), GetACP()); }
  static void WriteHost(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  // The message of the FileException that `action` throws.
  template <class Action>
  static std::string Thrown(Action action) {
    // Only FileException is caught; any other exception leaves the test, and a normal return gives
    // a text no case expects.
    try {
      action();
    } catch (const FileException& e) {
      return e.what();
    }
    return "(nothing thrown)";
  }

  // Each test gets a new fixture and so a new machine; no file carries over.
  winplat::testing::FreshMachine m_machine;
  mode_t m_oldUmask = 022;
};

// An error state of a source without a text.
class PlainState : public RUDuv::WinErrorInfo {
 public:
  explicit PlainState(DWORD code) : WinErrorInfo(code) {}
  // Only code 0 succeeds here, so 5 fails.
  bool Succeeded() const override { return m_code == 0; }
};
class TextlessWin32State : public RUDuv::Win32ErrorInfo {
 public:
  using Win32ErrorInfo::Win32ErrorInfo;
  // With no system text, the description ends after the code, as the 0xFFFFFFFF case expects.
  Utf16Text ErrorText() const override { return Utf16Text(); }
};

TEST_F(FileTest, ErrorStatesDescribeThemselves) {
  RUDuv::Win32ErrorInfo windows;
  PlainState plain(0);
  TextlessWin32State textless;
  struct Case {
    RUDuv::WinErrorInfo* state;
    const char16_t* call;
    DWORD code;
    std::string text;
  } cases[] = {
      {&windows, u"ReadFile()", 0, "ReadFile() succeeded."},
      {&windows, u"CreateFileA()", 2, "CreateFileA() failed: Windows error: 2: " + SystemText(2)},
      {&windows, u"CreateFileA()", 80, "CreateFileA() failed: Windows error: 80: A file of that name exists already."},
      {&plain, u"RegOpenKeyEx()", 5, "RegOpenKeyEx() failed: error code: 5."},
      {&plain, u"RegOpenKeyEx()", 0, "RegOpenKeyEx() succeeded."},
      {&textless, u"ReadFile()", 0xFFFFFFFF, "ReadFile() failed: Windows error: 4294967295."},
  };
  // Each state is reused, so SetState overwrites its call and code case by case; Description and
  // Text must match, and a nonzero code must fail.
  for (const Case& c : cases) {
    c.state->SetState(Utf16Text(c.call), c.code);
    EXPECT_EQ(Narrow(c.state->Description()), c.text);
    EXPECT_EQ(Narrow(c.state->Text()), c.text);
    EXPECT_EQ(c.state->Failed(), c.code != 0);
  }
  // windows last took CreateFileA() with 80; Assign and the exception's constructor must both
  // carry that call and code over.
  RUDuv::Win32ErrorInfo copy;
  copy.Assign(windows);
  EXPECT_EQ(Narrow(copy.CallName()), "CreateFileA()");
  EXPECT_EQ(copy.GetCode(), 80u);
  RUDuv::BaseExceptionEx<unsigned long> e(windows);
  EXPECT_EQ(e.GetCode(), 80ul);
  EXPECT_EQ(Narrow(e.CallName()), "CreateFileA()");
  EXPECT_EQ(Narrow(e.WideText()), "CreateFileA() failed: Windows error: 80: A file of that name exists already.");
}

TEST_F(FileTest, ReadWholeFile2Failures) {
  fs::create_directory(Host("dir"));
  // Each case names the code its open fails with: a missing file 2, a missing folder 3, a
  // directory 5.
  struct Case {
    const char* path;
    DWORD code;
  } cases[] = {
      {"C:\\missing.key", 2},
      {"C:\\nowhere\\missing.key", 3},
      {"C:\\dir", 5},
  };
  for (const Case& c : cases) {
    std::string expected = "CreateFileA() failed: Windows error: " + std::to_string(c.code) + ": " + SystemText(c.code);
    // The message joins call, code and system text; the repeated read below checks those parts one
    // by one on the exception.
    EXPECT_EQ(Thrown([&] { ReadWholeFile2(A(c.path), 0x40000, true); }), expected) << c.path;
    try {
      ReadWholeFile2(A(c.path), 0x40000, true);
    } catch (const FileException& e) {
      EXPECT_EQ(e.GetCode(), c.code);
      EXPECT_EQ(Narrow(e.CallName()), "CreateFileA()");
      EXPECT_EQ(Narrow(e.ErrorText()), SystemText(c.code));
    }
  }
}

TEST_F(FileTest, ReadWholeFile2Limits) {
  const DWORD limit = 0x40000;
  std::string big(limit + 1, '\0');
  // Bytes vary with their index, so a shifted or cut read fails the comparison.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31 + 7);
  WriteHost(Host("empty.key"), "");
  WriteHost(Host("exact.key"), big.substr(0, limit));
  WriteHost(Host("big.key"), big);

  // An empty file gives an empty block, not an error.
  EXPECT_EQ(ReadWholeFile2(A("C:\\empty.key"), limit, true).size(), 0u);
  CryptoPP::SecByteBlock exact = ReadWholeFile2(A("C:\\exact.key"), limit, true);
  ASSERT_EQ(exact.size(), limit);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(exact.data()), exact.size()), big.substr(0, limit));
  // One byte over the limit: with the third argument true the read throws InvalidDataFormat, and
  // with false it returns the first limit bytes.
  try {
    ReadWholeFile2(A("C:\\big.key"), limit, true);
    ADD_FAILURE() << "nothing thrown";
  } catch (const CryptoPP::InvalidDataFormat& e) {
    EXPECT_EQ(std::string(e.what()), "the file is too big");
  }
  CryptoPP::SecByteBlock cut = ReadWholeFile2(A("C:\\big.key"), limit, false);
  ASSERT_EQ(cut.size(), limit);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(cut.data()), cut.size()), big.substr(0, limit));
}

TEST_F(FileTest, WriteWholeFile) {
  const std::string first = "first contents\n";
  const std::string second(5000, 'z');
  auto write = [&](const char* path, const std::string& bytes, bool overwrite, bool ownerOnly = false) {
    WriteWholeFile(A(path), reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(), overwrite, ownerOnly);
  };
  // A first write creates the file; without overwrite, the second write fails with 80.
  write("C:\\x.txt", first, false);
  EXPECT_TRUE(fs::exists(Host("x.txt")));
  EXPECT_EQ(Shell("stat -c %a " + qtest::Quote(Host("x.txt"))), "644");
  EXPECT_EQ(Thrown([&] { write("C:\\x.txt", second, false); }),
            "CreateFileA() failed: Windows error: 80: A file of that name exists already.");
  // The upper-case name reaches the same file, so overwriting replaces x.txt and no X.TXT appears;
  // cmp checks all 5000 bytes.
  write("C:\\X.TXT", second, true);
  WriteHost(Host("expected.txt"), second);
  EXPECT_EQ(Shell("cmp " + qtest::Quote(Host("x.txt")) + " " + qtest::Quote(Host("expected.txt")) + " && echo same"),
            "same");
  EXPECT_FALSE(fs::exists(Host("X.TXT")));

  // Owner-only protection shows as mode 600, both for a new file and for an overwritten one.
  write("C:\\private.key", first, false, true);
  write("C:\\x.txt", first, true, true);
  EXPECT_EQ(Shell("stat -c %a " + qtest::Quote(Host("private.key")) + " " + qtest::Quote(Host("x.txt"))), "600\n600");

  fs::create_directory(Host("folder"));
  // A directory as the target fails with 5.
  EXPECT_EQ(Thrown([&] { write("C:\\folder", first, true); }),
            "CreateFileA() failed: Windows error: 5: " + SystemText(5));
  EXPECT_EQ(SystemText(5), "Access is denied.");
  // Zero bytes still make a file, of size 0.
  write("C:\\empty.bin", "", true);
  EXPECT_EQ(fs::file_size(Host("empty.bin")), 0u);
}

TEST_F(FileTest, WholeFileOptions) {
  const std::string bytes = "secret\n";
  WholeFileOptions options;
  options.trustees = kCurrentUserOnly;
  options.shareMode = 0;
  options.attributes = FILE_ATTRIBUTE_ARCHIVE;
  // Current-user-only trustees also show as mode 600.
  WriteWholeFile(A("C:\\store.bin"), reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(), options);
  EXPECT_EQ(Shell("stat -c %a " + qtest::Quote(Host("store.bin"))), "600");
  EXPECT_EQ(Shell("cat " + qtest::Quote(Host("store.bin"))), "secret");

  // A protection that cannot be built makes no file.
  winplat::Faults().Add("SetEntriesInAclA", ERROR_INVALID_PARAMETER, 1);
  // The rule fails one SetEntriesInAclA call with 87; the message names it 'SetEntriesInAcl()'.
  try {
    WriteWholeFile(A("C:\\none.bin"), reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(), options);
    ADD_FAILURE() << "nothing thrown";
  } catch (const WException& e) {
    EXPECT_EQ(Narrow(e.WideText()), "SetEntriesInAcl() failed: Windows error 87: A parameter is not valid.");
  }
  EXPECT_FALSE(fs::exists(Host("none.bin")));

  // The reader's sharing reaches the open: a file another handle writes cannot be
  // opened without sharing.
  HANDLE writer = CreateFileA("C:\\store.bin", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  // Default sharing admits the open writer, so all 7 bytes are read; the same read with share mode
  // 0 fails with 32.
  EXPECT_EQ(ReadWholeFile2(A("C:\\store.bin"), 100, true).size(), bytes.size());
  EXPECT_EQ(Thrown([&] { ReadWholeFile2(A("C:\\store.bin"), 100, true, 0); }),
            "CreateFileA() failed: Windows error: 32: The file is in use by another process.");
  CloseHandle(writer);
}

TEST_F(FileTest, InjectedFailures) {
  // One WriteFile call fails with 112, reported as 'WriteFile()'.
  winplat::Faults().Add("WriteFile", 112, 1);
  try {
    WriteWholeFile(A("C:\\short.bin"), reinterpret_cast<const BYTE*>("abcdef"), 6, true);
    ADD_FAILURE() << "nothing thrown";
  } catch (const FileException& e) {
    EXPECT_EQ(e.GetCode(), 112u);
    EXPECT_EQ(Narrow(e.CallName()), "WriteFile()");
  }
  // A failed read leaves the buffer and the count as they were.
  WriteHost(Host("read.bin"), "0123");
  File file;
  file.Open(A("C:\\read.bin"), GENERIC_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, FILE_SHARE_READ, nullptr);
  // The next ReadFile fails with access denied, so Read throws and the object records
  // 'ReadFile()'.
  winplat::Faults().Add("ReadFile", ERROR_ACCESS_DENIED, 1);
  char buffer[4] = {'x', 'x', 'x', 'x'};
  DWORD count = sizeof buffer;
  LONGLONG offset = 0;
  EXPECT_THROW(file.Read(buffer, count, offset, FILE_CURRENT, true), FileException);
  EXPECT_EQ(std::string(buffer, 4), "xxxx");
  EXPECT_EQ(count, 4u);
  EXPECT_EQ(Narrow(file.CallName()), "ReadFile()");
  // Opens of the locked file fail with 32; the name in capitals still matches it.
  winplat::Faults().LockFile("C:\\locked.bin");
  EXPECT_EQ(Thrown([&] { ReadWholeFile2(A("C:\\LOCKED.BIN"), 10, true); }),
            "CreateFileA() failed: Windows error: 32: The file is in use by another process.");
}

TEST_F(FileTest, ReadsWithoutAdvancingAndSharedCopies) {
  WriteHost(Host("data.bin"), "0123456789");
  File file;
  file.Open(A("C:\\Data.BIN"), GENERIC_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, FILE_SHARE_READ, nullptr);
  char a[4], b[4];
  DWORD n = sizeof a;
  LONGLONG offset = 0;
  // Without advancing, the position stays 0, so both reads give '0123'; Read returns false while
  // no failure is held.
  EXPECT_FALSE(file.Read(a, n, offset, FILE_CURRENT, false));
  n = sizeof b;
  EXPECT_FALSE(file.Read(b, n, offset, FILE_CURRENT, false));
  EXPECT_EQ(std::string(a, 4), "0123");
  EXPECT_EQ(std::string(b, 4), "0123");

  LONGLONG at6 = 6;
  n = 2;
  // FILE_BEGIN with 6 reads '67' and, advancing, leaves the shared position at 8.
  file.Read(a, n, at6, FILE_BEGIN, true);
  EXPECT_EQ(std::string(a, 2), "67");
  HANDLE handle = file.Handle();
  {
    // The copy shares the handle, its counter and so the position, but starts with a clean error
    // state.
    File copy(file);
    n = 2;
    copy.Read(b, n, offset, FILE_CURRENT, true);  // continues where the original stopped
    EXPECT_EQ(std::string(b, 2), "89");
    ULONGLONG size = 0;
    // GetSize ignores the position: 10 bytes, whatever was read.
    copy.GetSize(size);
    EXPECT_EQ(size, 10u);
  }
  EXPECT_EQ(GetFileSize(handle, nullptr), 10u);  // a copy's end leaves the handle open
  // The position is 10 after the copy's read; 20 back lands before the start, so SetFilePointer
  // fails with ERROR_NEGATIVE_SEEK and Seek throws.
  LONGLONG back = -20;
  try {
    file.Seek(back, FILE_CURRENT);
    ADD_FAILURE() << "nothing thrown";
  } catch (const FileException& e) {
    EXPECT_EQ(e.GetCode(), static_cast<unsigned long>(ERROR_NEGATIVE_SEEK));
    EXPECT_EQ(Narrow(e.CallName()), "SetFilePointer()");
  }
  // A failed object does nothing more: Read returns true at once.
  n = 2;
  EXPECT_TRUE(file.Read(a, n, offset, FILE_CURRENT, true));
}

TEST_F(FileTest, TheLastCopyClosesAnOwnedHandle) {
  WriteHost(Host("h.bin"), "x");
  // Two handles to one file: owned goes to two sharing Files with owns true, kept to one File with
  // owns false.
  HANDLE owned = CreateFileA("C:\\h.bin", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  HANDLE kept = CreateFileA("C:\\h.bin", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  {
    File first(owned, true);
    File second(first);
    File other(kept, false);
  }
  // A second close of owned fails, so the last copy closed it; kept was not closed and still
  // closes.
  EXPECT_FALSE(CloseHandle(owned));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_TRUE(CloseHandle(kept));
}

TEST_F(FileTest, WideNamesFollowThePlatform) {
  // The name holds a character outside the ANSI code page.
  const std::u16string name = u"C:\\wide \u65E5.txt";
  struct Case {
    const char* profile;
    const char* hostName;  // where the file lands; none when the name is refused
    unsigned long error;   // what the first CreateFileA() failure reports
  } cases[] = {
      {"xp-admin", "wide \xE6\x97\xA5.txt", ERROR_ACCESS_DENIED},
      // The name made ANSI is "C:\wide ?.txt", which Windows 98 refuses as a name.
      {"win98", nullptr, ERROR_INVALID_NAME},
  };
  for (const Case& c : cases) {
    // Each profile gets its own machine, and the version cache is reloaded so Open takes that
    // platform's path.
    winplat::testing::FreshMachine machine(c.profile);
    *OsVersionCache::Instance() = OsVersion();
    // On NT the call goes to CreateFileW, which this rule makes fail once.
    winplat::Faults().Add("CreateFileW", ERROR_ACCESS_DENIED, 1);
    File file;
    unsigned long error = 0;
    // Both profiles report the call as 'CreateFileA()': on xp-admin it is the injected CreateFileW
    // failure with access denied, on win98 the refused name.
    try {
      file.Open(Utf16Text(name), GENERIC_WRITE, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, 0, nullptr);
    } catch (const FileException& e) {
      error = e.GetCode();
      EXPECT_EQ(Narrow(e.CallName()), "CreateFileA()");
    }
    EXPECT_EQ(error, c.error) << c.profile;
    // With the single fault spent, a second Open on the NT profile creates the file under the
    // case's host name.
    if (c.hostName) {
      File again;
      again.Open(Utf16Text(name), GENERIC_WRITE, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, 0, nullptr);
      EXPECT_TRUE(fs::exists(machine.Root() + "/drive_c/" + c.hostName)) << c.profile;
    } else {
      // Windows 98 leaves no file under the converted name.
      EXPECT_FALSE(fs::exists(machine.Root() + "/drive_c/wide ?.txt")) << c.profile;
    }
  }
  *OsVersionCache::Instance() = OsVersion();
}

}  // namespace

}  // namespace file_test
