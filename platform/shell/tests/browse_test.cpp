// The folder browser: its callback, the first selection, the answers from the test and
// the script, and the item lists with the shell's allocator.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/temp_dir.h"
#include "win/win.h"
#include "winplat/com.h"
#include "winplat/machine.h"
#include "winplat/testing.h"
#include "winplat/transcript.h"
#include "winplat/ui.h"

namespace browse_test {

namespace {

using winplat::testing::FreshMachine;

// Filled by RecordCalls through the callback's data argument. It keeps each message the browser
// sends and the window that came with it, so the test can check that window after the browser has
// returned.
struct CallbackLog {
  std::vector<UINT> messages;
  HWND window = nullptr;
};

// Sends the data as the first selection, as an installer's callback does.
int CALLBACK SelectOnInit(HWND window, UINT message, LPARAM, LPARAM data) {
  // Acts only when the caller passed a start path. On BFFM_INITIALIZED it sends that path back as
  // the first selection, and TRUE marks lParam as a path string rather than an item list. It
  // ignores every other message and always returns 0.
  if (message == BFFM_INITIALIZED && data != 0) SendMessageA(window, BFFM_SETSELECTIONA, TRUE, data);
  return 0;
}

// Browses with "C:\X" as the first selection; the path chosen, or "cancel".
std::string Browse(const std::string& title, std::string* displayName = nullptr) {
  // "unset" stays when the browser writes no display name, and that is how a cancel looks to the
  // tests.
  char name[MAX_PATH] = "unset";
  const char* start = "C:\\X";
  BROWSEINFOA info{};
  info.lpszTitle = title.c_str();
  info.pszDisplayName = name;
  info.lpfn = SelectOnInit;
  // The callback gets this pointer as its data, so every browse made through this helper is
  // recorded with selection "C:\X".
  info.lParam = reinterpret_cast<LPARAM>(start);
  LPITEMIDLIST list = SHBrowseForFolderA(&info);
  // The name is copied before the cancel check, so a test can see that a cancelled browse left the
  // buffer alone.
  if (displayName) *displayName = name;
  if (list == nullptr) return "cancel";
  char path[MAX_PATH];
  // A list that cannot be turned into a path gives "no path", which tests can tell apart from
  // "cancel".
  std::string result = SHGetPathFromIDListA(list, path) ? path : "no path";
  IMalloc* allocator = nullptr;
  // The list goes back through the shell's allocator. EXPECT is used rather than ASSERT because
  // gtest's fatal assertions only work in functions that return void.
  EXPECT_EQ(SHGetMalloc(&allocator), S_OK);
  allocator->Free(list);
  allocator->Release();
  return result;
}

// The two answers the test queues come before the script's lines. A script line with a title waits
// for a browse with that title, while an untitled line serves any title. Trace: "Other title"
// skips the "Pick" line and takes "browse: cancel", and the next "Pick" then takes "D:\Other". The
// display name is the last folder of the path, or the root itself for "C:\".
TEST(Browse, AnswersFromTheTestThenTheScriptElseCancel) {
  FreshMachine machine;
  winplat::Ui().AnswerBrowse(std::string("C:\\Data\\Sub\\"));
  winplat::Ui().AnswerBrowse(std::nullopt);
  // The script is read from a file under the machine's root. A line that names no folder, such as
  // "somewhere", becomes a cancel that is recorded with its reason.
  qtest::WriteFile(winplat::RootFile("ui-script.txt"),
                   "browse \"Pick\": \"D:\\Other\"\nbrowse: cancel\nbrowse: somewhere\nbrowse \"Pick\": \"C:\\\"\n");
  std::string name;
  EXPECT_EQ(Browse("Pick", &name), "C:\\Data\\Sub\\");
  EXPECT_EQ(name, "Sub");
  EXPECT_EQ(Browse("Pick"), "cancel");
  EXPECT_EQ(Browse("Other title"), "cancel");  // the file's first line is for "Pick"
  EXPECT_EQ(Browse("Pick", &name), "D:\\Other");
  EXPECT_EQ(name, "Other");
  EXPECT_EQ(Browse("Pick"), "cancel");  // "somewhere" names no folder
  EXPECT_EQ(Browse("Pick", &name), "C:\\");
  EXPECT_EQ(name, "C:\\");
  EXPECT_EQ(Browse("Pick", &name), "cancel");  // nothing left
  EXPECT_EQ(name, "unset");
  // Each transcript line gives the title, the selection the callback set, the result and where it
  // came from: queued, scripted or unscripted.
  EXPECT_EQ(winplat::Transcript().Texts("Browse"),
            (std::vector<std::string>{
                "\"Pick\" selection \"C:\\X\" -> \"C:\\Data\\Sub\\\" queued",
                "\"Pick\" selection \"C:\\X\" -> cancel queued",
                "\"Other title\" selection \"C:\\X\" -> cancel scripted",
                "\"Pick\" selection \"C:\\X\" -> \"D:\\Other\" scripted",
                "\"Pick\" selection \"C:\\X\" -> cancel unscripted: the script's \"somewhere\" names no folder",
                "\"Pick\" selection \"C:\\X\" -> \"C:\\\" scripted",
                "\"Pick\" selection \"C:\\X\" -> cancel unscripted",
            }));
}

// Checks each call it gets. Its data is the CallbackLog, and lParam must be 0 for the message it
// expects. The window must exist but must not yet be visible while the callback runs.
int CALLBACK RecordCalls(HWND window, UINT message, LPARAM lParam, LPARAM data) {
  auto* log = reinterpret_cast<CallbackLog*>(data);
  log->messages.push_back(message);
  log->window = window;
  EXPECT_EQ(lParam, 0);
  EXPECT_TRUE(IsWindow(window));
  EXPECT_FALSE(IsWindowVisible(window));
  return 0;
}

TEST(Browse, CallbackOnceWithTheBrowserWindowAndNoSelection) {
  FreshMachine machine;
  CallbackLog log;
  BROWSEINFOA info{};
  info.lpszTitle = "Please Select Halvern Install Directory";
  info.lpfn = RecordCalls;
  info.lParam = reinterpret_cast<LPARAM>(&log);
  winplat::Ui().AnswerBrowse(std::string("C:\\Data"));
  LPITEMIDLIST list = SHBrowseForFolderA(&info);
  ASSERT_NE(list, nullptr);
  // The callback runs exactly once, with BFFM_INITIALIZED. No further message follows, even though
  // an answer is chosen.
  EXPECT_EQ(log.messages, (std::vector<UINT>{BFFM_INITIALIZED}));
  EXPECT_FALSE(IsWindow(log.window));  // gone with the browser
  // The line reads "selection none" because this callback never sets a selection.
  EXPECT_EQ(winplat::Transcript().Texts("Browse").back(),
            "\"Please Select Halvern Install Directory\" selection none -> \"C:\\Data\" queued");
  IMalloc* allocator = nullptr;
  ASSERT_EQ(SHGetMalloc(&allocator), S_OK);
  allocator->Free(list);
  // Freeing null through the allocator must be accepted without failing.
  allocator->Free(nullptr);
}

TEST(Browse, FlagsAreRecordedAndCoTaskMemFreeFreesTheList) {
  FreshMachine machine;
  char name[MAX_PATH + 1] = "";
  BROWSEINFOA info{};
  info.pszDisplayName = name;
  info.lpszTitle = "Banner folder";
  // The flag shows up in the transcript as eight hex digits, after the title and before the
  // selection.
  info.ulFlags = BIF_NEWDIALOGSTYLE;
  winplat::Ui().AnswerBrowse(std::string("C:\\Data"));
  winplat::Ui().AnswerBrowse(std::nullopt);
  winplat::Ui().AnswerBrowse(std::string("C:\\Kept"));
  LPITEMIDLIST list = SHBrowseForFolderA(&info);
  ASSERT_NE(list, nullptr);
  // TaskBlocksInUse counts the task-allocator blocks still held. The returned list is the only
  // one.
  EXPECT_EQ(winplat::TaskBlocksInUse(), 1u);
  // CoTaskMemFree frees the list just as IMalloc::Free does, because both use the same task
  // allocator.
  CoTaskMemFree(list);
  EXPECT_EQ(winplat::TaskBlocksInUse(), 0u);
  // The queued nullopt gives a cancel: null is returned and no block is held.
  EXPECT_EQ(SHBrowseForFolderA(&info), nullptr);
  EXPECT_EQ(winplat::TaskBlocksInUse(), 0u);
  // This list stays held, so the count is 1 when the test checks it.
  list = SHBrowseForFolderA(&info);  // never freed: the test sees it
  EXPECT_EQ(winplat::TaskBlocksInUse(), 1u);
  EXPECT_EQ(winplat::Transcript().Texts("Browse"),
            (std::vector<std::string>{"\"Banner folder\" flags 0x00000040 selection none -> \"C:\\Data\" queued",
                                      "\"Banner folder\" flags 0x00000040 selection none -> cancel queued",
                                      "\"Banner folder\" flags 0x00000040 selection none -> \"C:\\Kept\" queued"}));
}

TEST(Browse, ItemListsAndTheAllocatorFail) {
  FreshMachine machine;
  char path[MAX_PATH] = "old";
  EXPECT_FALSE(SHGetPathFromIDListA(nullptr, path));
  // A failing conversion empties the buffer rather than leaving "old" in it.
  EXPECT_STREQ(path, "");
  // A null BROWSEINFOA fails with ERROR_INVALID_PARAMETER, and nothing is recorded or allocated.
  EXPECT_EQ(SHBrowseForFolderA(nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // The fault hits only the next call (count 1), so the second SHGetMalloc below succeeds.
  winplat::Faults().Add("SHGetMalloc", ERROR_NOT_ENOUGH_MEMORY, 1);
  // The pointer is prefilled with a non-null value, so the check proves that the failing call sets
  // it to null.
  IMalloc* allocator = reinterpret_cast<IMalloc*>(1);
  EXPECT_TRUE(FAILED(SHGetMalloc(&allocator)));
  EXPECT_EQ(allocator, nullptr);
  EXPECT_EQ(SHGetMalloc(&allocator), S_OK);
  // A null out-pointer gives E_POINTER rather than the fault's error.
  EXPECT_EQ(SHGetMalloc(nullptr), E_POINTER);
}

int CALLBACK SelectWideOnInit(HWND window, UINT message, LPARAM, LPARAM data) {
  // Same as SelectOnInit, but it sends BFFM_SETSELECTIONW, so data must point to a UTF-16 path.
  // The message number alone picks the wide form, even though it goes through SendMessageA.
  if (message == BFFM_INITIALIZED && data != 0) SendMessageA(window, BFFM_SETSELECTIONW, TRUE, data);
  return 0;
}

// The wide browser: the title and a wide first selection taken, the folder's name and
// path given back in UTF-16.
TEST(Browse, WideCallGivesUtf16Texts) {
  FreshMachine machine;
  // The answer is given as ANSI bytes, and the wide browser hands back their UTF-16 form for both
  // the name and the path.
  winplat::Ui().AnswerBrowse(std::string("D:\\Gr\xFC\xDF\\"));
  WCHAR name[MAX_PATH] = u"unset";
  const WCHAR* start = u"C:\\Start";
  BROWSEINFOW info{};
  info.lpszTitle = u"Folder";
  info.pszDisplayName = name;
  info.lpfn = SelectWideOnInit;
  info.lParam = reinterpret_cast<LPARAM>(start);
  // The transcript is cleared so that the one line checked below belongs to this call.
  winplat::Transcript().Clear();
  LPITEMIDLIST list = SHBrowseForFolderW(&info);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(std::u16string(name), u"Gr\xFC\xDF");
  WCHAR path[MAX_PATH] = u"";
  ASSERT_TRUE(SHGetPathFromIDListW(list, path));
  EXPECT_EQ(std::u16string(path), u"D:\\Gr\xFC\xDF\\");
  CoTaskMemFree(list);
  const std::vector<std::string> lines = winplat::Transcript().Texts("Browse");
  ASSERT_EQ(lines.size(), 1u);
  // rfind at position 0 is a prefix test. The wide title and selection appear as narrow text, and
  // the rest of the line is not checked.
  EXPECT_EQ(lines[0].rfind("\"Folder\" selection \"C:\\Start\"", 0), 0u) << lines[0];
  EXPECT_FALSE(SHGetPathFromIDListW(nullptr, path));
  // As with the ANSI form, a null list fails and empties the buffer.
  EXPECT_EQ(path[0], u'\0');
}

}  // namespace

}  // namespace browse_test
