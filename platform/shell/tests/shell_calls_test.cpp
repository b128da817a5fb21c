// ShellExecuteA and SHChangeNotify: what they record, in this process's transcript and
// in the machine's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "win/win.h"
#include "winplat/testing.h"

namespace shell_calls_test {

namespace {

using winplat::testing::FreshMachine;

std::vector<std::string> MachineEntries(const std::string& kind) {
  // Filters the machine-wide transcript by kind and keeps its order. winplat::Transcript() covers
  // only this process.
  std::vector<std::string> texts;
  for (const auto& e : winplat::testing::MachineTranscript())
    if (e.kind == kind) texts.push_back(e.text);
  return texts;
}

TEST(ShellCalls, ShellExecuteRecordsAndSucceeds) {
  FreshMachine machine;
  // A null argument is recorded as null, parameters are quoted as given with their inner quotes
  // kept, and show is recorded in decimal. 42 stands for success, and a null file gives
  // ERROR_FILE_NOT_FOUND.
  struct Case {
    LPCSTR verb, file, parameters;
    INT show;
    ULONG_PTR result;
    std::string recorded;
  } cases[] = {
      {"open", "http://www.example.com/halvern", nullptr, SW_SHOWNORMAL, 42,
       "\"open\" \"http://www.example.com/halvern\" null 1"},
      {nullptr, "C:\\Program Files\\Quarvel Halvern\\readme.txt", "-x \"y\"", 3, 42,
       "null \"C:\\Program Files\\Quarvel Halvern\\readme.txt\" \"-x \"y\"\" 3"},
      {"open", nullptr, nullptr, SW_SHOWNORMAL, ERROR_FILE_NOT_FOUND, "\"open\" null null 1"},
  };
  for (const Case& c : cases) {
    HINSTANCE result = ShellExecuteA(nullptr, c.verb, c.file, c.parameters, nullptr, c.show);
    EXPECT_EQ(reinterpret_cast<ULONG_PTR>(result), c.result) << c.recorded;
    EXPECT_EQ(winplat::Transcript().Texts("ShellExecute").back(), c.recorded);
  }
  winplat::Faults().Add("ShellExecuteA", 31, 1);  // no application is associated
  EXPECT_EQ(reinterpret_cast<ULONG_PTR>(ShellExecuteA(nullptr, "open", "x.hsf", nullptr, nullptr, 1)), 31u);
  // Four entries: the three cases plus the faulted call, which is still recorded.
  EXPECT_EQ(MachineEntries("ShellExecute").size(), 4u);
}

TEST(ShellCalls, ChangeNotificationsAreRecorded) {
  FreshMachine machine;
  // The event is recorded as eight hex digits and the flags as four.
  SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
  SHChangeNotify(0x00000002, 0x0005, "C:\\x.txt", nullptr);  // an item deleted, by path
  EXPECT_EQ(MachineEntries("SHChangeNotify"),
            (std::vector<std::string>{"event=0x08000000 flags=0x0000", "event=0x00000002 flags=0x0005"}));
}

}  // namespace

}  // namespace shell_calls_test
