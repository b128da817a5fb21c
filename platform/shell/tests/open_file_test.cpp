// The open-file dialog: the two structure sizes, the answers from the test and the
// script, the buffers, the existence checks and what the transcript records.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "win/win.h"
#include "winplat/testing.h"
#include "winplat/ui.h"

namespace open_file_test {

namespace {

using winplat::testing::FreshMachine;

// What a call gave back: its result, the extended error and the two buffers.
struct Outcome {
  BOOL result = FALSE;
  DWORD error = 0;
  // Filled with strnlen, so a buffer that was left without a terminator is never read past its 261
  // bytes.
  std::string file;
  std::string title;
};

// Asks as the settings editor's browse link does: a 261-byte path buffer and a
// 257-byte title buffer, no filter.
Outcome Ask(DWORD flags, DWORD size = sizeof(OPENFILENAMEA), DWORD maxFile = 260, DWORD maxTitle = 256,
            HWND owner = nullptr) {
  // The buffers are one byte larger than the default maxFile of 260 and maxTitle of 256, so the
  // dialog is told about less room than it really has.
  char file[261] = "";
  // "unset" shows that the title buffer was not written, as on a cancel or refusal.
  char title[257] = "unset";
  OPENFILENAMEA ofn{};
  ofn.lStructSize = size;
  ofn.hwndOwner = owner;
  ofn.lpstrFile = file;
  ofn.nMaxFile = maxFile;
  ofn.lpstrFileTitle = title;
  ofn.nMaxFileTitle = maxTitle;
  ofn.Flags = flags;
  Outcome out;
  out.result = GetOpenFileNameA(&ofn);
  // Read right after the call, because the next dialog call sets it again.
  out.error = CommDlgExtendedError();
  out.file.assign(file, strnlen(file, sizeof file));
  out.title = title;
  return out;
}

// Creates or empties a file. The ASSERT here ends only this helper, not the calling test.
void MakeFile(const char* path) {
  HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
}

TEST(OpenFile, TakesItsOwnSizeAndTheNt4SizeAndRefusesOthers) {
  FreshMachine machine;
  // 32-bit code knows the two sizes as 88 and 76; here the structure holds 64-bit
  // pointers, so those numbers are wrong sizes too.
  struct Case {
    size_t size;
    bool taken;
  } cases[] = {{sizeof(OPENFILENAMEA), true},
               {OPENFILENAME_SIZE_VERSION_400A, true},
               {0, false},
               {sizeof(OPENFILENAMEA) + 4, false},
               {OPENFILENAME_SIZE_VERSION_400A - 8, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    winplat::Transcript().Clear();
    winplat::Ui().AnswerOpenFile(std::string("C:\\a.txt"));
    const Outcome out = Ask(0, static_cast<DWORD>(c.size));
    EXPECT_EQ(out.result, c.taken ? TRUE : FALSE);
    EXPECT_EQ(out.error, c.taken ? 0u : static_cast<DWORD>(CDERR_STRUCTSIZE));
    EXPECT_EQ(out.file, c.taken ? "C:\\a.txt" : "");
    EXPECT_EQ(winplat::Transcript().Texts("OpenFile").size(), c.taken ? 1u : 0u);
    // A refused call does not use the queued answer, so Ask(0) takes it and the next case starts
    // with an empty queue.
    if (!c.taken) Ask(0);  // the refused call left the answer queued
  }
  // Only on 64-bit builds, where 76 and 88 match neither accepted size.
  if constexpr (sizeof(void*) == 8) {
    for (DWORD size : {76u, 88u}) {
      EXPECT_FALSE(Ask(0, size).result);
      EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_STRUCTSIZE));
    }
  }
  // A null structure gives CDERR_INITIALIZATION rather than CDERR_STRUCTSIZE.
  EXPECT_FALSE(GetOpenFileNameA(nullptr));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_INITIALIZATION));
}

TEST(OpenFile, AnswersFromTheTestThenTheScriptElseCancel) {
  FreshMachine machine;
  // A real owner window makes the transcript show a non-null owner. It is destroyed at the end.
  HWND owner = CreateWindowExA(0, "Static", "page", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  winplat::Ui().AnswerOpenFile(std::string("C:\\Data\\banner.txt"));
  winplat::Ui().AnswerOpenFile(std::nullopt);
  // RunScript takes the lines directly, in place of the script file the browser test writes.
  winplat::Ui().RunScript(
      "openfile \"Other\": \"C:\\x\"\nopenfile: \"D:\\logs\\b.log\"\nopenfile: cancel\nopenfile: b.log\n");
  const DWORD flags = OFN_ENABLESIZING;
  Outcome out = Ask(flags, sizeof(OPENFILENAMEA), 260, 256, owner);
  EXPECT_TRUE(out.result);
  EXPECT_EQ(out.file, "C:\\Data\\banner.txt");
  EXPECT_EQ(out.title, "banner.txt");
  // The second queued answer, nullopt, is a cancel. The extended error is 0 because a cancel is
  // not an error, and the title buffer is left untouched.
  out = Ask(flags, OPENFILENAME_SIZE_VERSION_400A);
  EXPECT_FALSE(out.result);
  EXPECT_EQ(out.error, 0u);
  EXPECT_EQ(out.title, "unset");
  out = Ask(flags);
  EXPECT_EQ(out.file, "D:\\logs\\b.log");  // the "Other" line is for another title
  EXPECT_EQ(out.title, "b.log");
  for (int i = 0; i < 3; ++i) {  // cancel; a line naming no path; nothing left
    out = Ask(flags);
    EXPECT_FALSE(out.result);
    EXPECT_EQ(out.error, 0u);
  }
  char ownerText[16];
  // Formats the owner the way the transcript does: "0x" followed by eight uppercase hex digits of
  // the handle's value.
  std::snprintf(ownerText, sizeof ownerText, "0x%08lX", static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(owner)));
  // The flags appear as eight hex digits and the size as the decimal lStructSize that was passed,
  // so the NT4-sized call can be told apart.
  const std::string full = " flags 0x00800000 size " + std::to_string(sizeof(OPENFILENAMEA));
  const std::string nt4 = " flags 0x00800000 size " + std::to_string(OPENFILENAME_SIZE_VERSION_400A);
  EXPECT_EQ(winplat::Transcript().Texts("OpenFile"),
            (std::vector<std::string>{
                "\"Open\" owner " + std::string(ownerText) + full + " -> \"C:\\Data\\banner.txt\" queued",
                "\"Open\" owner 0x00000000" + nt4 + " -> cancel queued",
                "\"Open\" owner 0x00000000" + full + " -> \"D:\\logs\\b.log\" scripted",
                "\"Open\" owner 0x00000000" + full + " -> cancel scripted",
                "\"Open\" owner 0x00000000" + full + " -> cancel unscripted: the script's \"b.log\" names no file",
                "\"Open\" owner 0x00000000" + full + " -> cancel unscripted",
            }));
  DestroyWindow(owner);
}

TEST(OpenFile, APathThatDoesNotFitGivesTheSizeItNeeds) {
  FreshMachine machine;
  const std::string path = "C:\\Data\\banner.txt";  // 18 characters and the terminator
  struct Case {
    DWORD maxFile;
    DWORD maxTitle;
    BOOL result;
    std::string title;
  } cases[] = {
      {19, 256, TRUE, "banner.txt"}, {18, 256, FALSE, "unset"}, {19, 7, TRUE, "banner"}, {19, 0, TRUE, "unset"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.maxFile);
    winplat::Ui().AnswerOpenFile(path);
    char file[261];
    // Filling the buffer with 'x' shows exactly which bytes the call writes.
    std::memset(file, 'x', sizeof file);
    char title[257] = "unset";
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.lpstrFile = file;
    ofn.nMaxFile = c.maxFile;
    ofn.lpstrFileTitle = title;
    ofn.nMaxFileTitle = c.maxTitle;
    EXPECT_EQ(GetOpenFileNameA(&ofn), c.result);
    EXPECT_EQ(title, c.title);
    if (c.result) {
      EXPECT_EQ(std::string(file), path);
      EXPECT_EQ(CommDlgExtendedError(), 0u);
    } else {
      EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
      WORD needed = 0;
      // On a too-small buffer, the first two bytes hold the size needed as a WORD, here 19. memcpy
      // avoids an unaligned read.
      std::memcpy(&needed, file, sizeof needed);
      EXPECT_EQ(needed, path.size() + 1);
      // Only those two bytes are written, so the third is still 'x'.
      EXPECT_EQ(file[2], 'x');
    }
  }
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  // A structure with no path buffer fails with CDERR_INITIALIZATION.
  EXPECT_FALSE(GetOpenFileNameA(&ofn));  // no path buffer
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_INITIALIZATION));
}

TEST(OpenFile, TheExistenceFlagsTurnMissingFilesDownUntilAnAnswerFits) {
  FreshMachine machine;
  ASSERT_TRUE(CreateDirectoryA("C:\\Data", nullptr));
  MakeFile("C:\\Data\\banner.txt");
  // Each case queues all four answers. The existence flags turn answers down until one passes.
  const std::vector<std::string> answers = {"C:\\Missing\\a.txt", "C:\\Data\\new.txt", "C:\\Data",
                                            "C:\\Data\\BANNER.TXT"};
  struct Case {
    DWORD flags;
    std::string chosen;
  } cases[] = {{0, "C:\\Missing\\a.txt"},
               {OFN_PATHMUSTEXIST, "C:\\Data\\new.txt"},
               {OFN_FILEMUSTEXIST, "C:\\Data\\BANNER.TXT"},
               {OFN_ENABLESIZING | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST, "C:\\Data\\BANNER.TXT"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    for (const std::string& answer : answers) winplat::Ui().AnswerOpenFile(answer);
    EXPECT_EQ(Ask(c.flags).file, c.chosen);
    // Ask(0) accepts any answer, so this loop takes what is left until a cancel shows the queue is
    // empty.
    while (Ask(0).result) {
    }  // what is left of the queue
  }
  winplat::Transcript().Clear();
  winplat::Ui().AnswerOpenFile(std::string("C:\\Data\\gone.txt"));
  const Outcome out = Ask(OFN_FILEMUSTEXIST);  // turned down, then nothing left: cancel
  EXPECT_FALSE(out.result);
  EXPECT_EQ(out.error, 0u);
  // OFN_FILEMUSTEXIST shows as 0x00001000. A turned-down answer and the cancel that follows are
  // recorded as separate lines.
  const std::string call = "\"Open\" owner 0x00000000 flags 0x00001000 size " + std::to_string(sizeof(OPENFILENAMEA));
  EXPECT_EQ(winplat::Transcript().Texts("OpenFile"),
            (std::vector<std::string>{call + " -> \"C:\\Data\\gone.txt\" queued, turned down: no such file",
                                      call + " -> cancel unscripted"}));
}

// The wide dialog: the same answers, the path and title in UTF-16 (an ANSI path's
// characters beyond ASCII included), its own two sizes, a path that does not fit.
TEST(OpenFile, WideCallGivesUtf16Texts) {
  FreshMachine machine;
  // This ANSI answer includes bytes above ASCII. The wide dialog gives back their UTF-16 form in
  // both the path and the title.
  winplat::Ui().AnswerOpenFile(std::string("C:\\Daten\\gr\xFC\xDF.txt"));
  winplat::Ui().AnswerOpenFile(std::string("C:\\a.txt"));
  winplat::Ui().AnswerOpenFile(std::string("C:\\long\\name.txt"));
  WCHAR file[261] = u"";
  WCHAR title[257] = u"unset";
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof(OPENFILENAMEW);
  ofn.lpstrFile = file;
  ofn.nMaxFile = 260;
  ofn.lpstrFileTitle = title;
  ofn.nMaxFileTitle = 256;
  ofn.lpstrTitle = u"Pick";
  ASSERT_TRUE(GetOpenFileNameW(&ofn));
  EXPECT_EQ(std::u16string(file), u"C:\\Daten\\gr\xFC\xDF.txt");
  EXPECT_EQ(std::u16string(title), u"gr\xFC\xDF.txt");
  // A size four bytes over the wide structure is refused, as in the ANSI form.
  ofn.lStructSize = sizeof(OPENFILENAMEW) + 4;
  EXPECT_FALSE(GetOpenFileNameW(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_STRUCTSIZE));
  // The NT4 wide size is accepted, and a null title buffer is allowed.
  ofn.lStructSize = OPENFILENAME_SIZE_VERSION_400W;
  ofn.lpstrFileTitle = nullptr;
  ASSERT_TRUE(GetOpenFileNameW(&ofn));
  EXPECT_EQ(std::u16string(file), u"C:\\a.txt");
  // "C:\long\name.txt" has 16 characters, so 5 is too small, and the first WCHAR then holds 17.
  ofn.nMaxFile = 5;
  EXPECT_FALSE(GetOpenFileNameW(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
  EXPECT_EQ(file[0], 17) << "the characters needed, the terminator included";
}

}  // namespace

}  // namespace open_file_test
