// Shortcuts as the installers make them: the shell link object's fields saved through
// IPersistFile, judged by lnkinfo and read back by the testing API.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "testing/judges.h"
#include "testing/process.h"
#include "testing/temp_dir.h"
#include "win/win.h"
#include "winplat/paths.h"
#include "winplat/testing.h"

namespace shell_link_test {

namespace {

using winplat::ShortcutFile;
using winplat::testing::FreshMachine;

// A shell link from CoCreateInstance, released at the end.
class Link {
 public:
  Link() {
    // Each Link initialises COM on its thread, and its destructor undoes this. It then gets
    // IShellLinkA and, from the same object, IPersistFile.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                               reinterpret_cast<void**>(&m_link)),
              S_OK);
    EXPECT_EQ(m_link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&m_file)), S_OK);
  }
  ~Link() {
    // Both interfaces are released before CoUninitialize, in the reverse order from how they were
    // obtained.
    m_file->Release();
    m_link->Release();
    CoUninitialize();
  }
  // Sets the fields the way the installers do: the optional texts only when not empty.
  void Set(const ShortcutFile& s) {
    // The target is always set, while the other texts are set only when they are not empty.
    m_link->SetPath(s.target.c_str());
    if (!s.arguments.empty()) m_link->SetArguments(s.arguments.c_str());
    if (!s.workingDirectory.empty()) m_link->SetWorkingDirectory(s.workingDirectory.c_str());
    if (!s.description.empty()) m_link->SetDescription(s.description.c_str());
    if (!s.iconLocation.empty()) m_link->SetIconLocation(s.iconLocation.c_str(), s.iconIndex);
  }
  // IPersistFile takes a wide name, so the ANSI path is converted first. TRUE makes the saved file
  // the object's current file.
  HRESULT Save(const std::string& path) { return m_file->Save(winplat::AnsiToWide(path.c_str()).c_str(), TRUE); }
  // Gives the tests direct access to the IShellLinkA getters and setters.
  IShellLinkA* operator->() { return m_link; }

 private:
  IShellLinkA* m_link = nullptr;
  IPersistFile* m_file = nullptr;
};

// lnkinfo's "name : value" lines.
std::map<std::string, std::string> Lnkinfo(const std::string& hostPath) {
  // windows-1252 makes lnkinfo decode the ANSI texts in the link to the same characters that Utf8
  // produces.
  qtest::Outcome outcome = qtest::Run("lnkinfo -c windows-1252 " + qtest::Quote(hostPath));
  EXPECT_EQ(outcome.status, 0) << outcome.out;
  std::map<std::string, std::string> fields;
  std::istringstream lines(outcome.out);
  std::string line;
  // Trace: "  Local path   : C:\x" gives the name "Local path" and the value "C:\x". Lines without
  // a colon are skipped, and a later line with the same name overwrites the earlier one.
  while (std::getline(lines, line)) {
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    size_t start = line.find_first_not_of(" \t");
    size_t end = line.find_last_not_of(" \t", colon - 1);
    // The value starts after ": ". A line that ends at the colon or one character after it gives
    // "".
    std::string value = colon + 2 <= line.size() ? line.substr(colon + 2) : "";
    fields[line.substr(start, end - start + 1)] = value;
  }
  return fields;
}

// A text of the ANSI code page as lnkinfo prints it.
std::string Utf8(const std::string& ansi) { return winplat::WideToHost(winplat::AnsiToWide(ansi.c_str())); }

TEST(ShellLink, LnkinfoReadsWhatSaveWrote) {
  FreshMachine machine;
  std::filesystem::create_directories(machine.Root() + "/drive_c/Program Files/Quarvel Halvern");
  // The target is made a real file on the machine.
  qtest::WriteFile(machine.Root() + "/drive_c/Program Files/Quarvel Halvern/Halvern.exe", "program");
  const std::string dir = "C:\\Program Files\\Quarvel Halvern";
  const std::string links = "C:\\Documents and Settings\\Administrator\\Start Menu\\Programs\\";
  // The "\xE9" "es" strings are split so that the hex escape stops at E9. Otherwise the 'e' of
  // "es" would be read as a further hex digit.
  struct Case {
    std::string link;
    ShortcutFile fields;
  } cases[] = {
      {links + "Halvern.lnk",
       {dir + "\\Halvern.exe", "-service \"x y\"", dir, "Caf\xE9 settings of the server", dir + "\\HalvernCfgManip.dll",
        3}},
      {links + "Plain.lnk", {dir + "\\Halvern.exe", "", "", "", dir + "\\Halvern.exe", 0}},
      {links + "Donn\xE9"
               "es.lnk",
       {"C:\\Donn\xE9"
        "es\\lire.txt",
        "",
        "C:\\Donn\xE9"
        "es",
        "", "", 0}},
      {links + "Share.lnk", {"\\\\srv\\share\\d\\f.exe", "-x", "", "On a share", "\\\\srv\\share\\d\\f.exe", 1}},
  };
  for (const Case& c : cases) {
    Link link;
    link.Set(c.fields);
    ASSERT_EQ(link.Save(c.link), S_OK) << c.link;
    const std::string host = winplat::MapToHost(winplat::AnsiToWide(c.link.c_str())).path;
    std::map<std::string, std::string> shown = Lnkinfo(host);
    // A target starting with "\\" is a share, and lnkinfo shows it under "Network path" instead of
    // "Local path".
    const bool share = c.fields.target.rfind("\\\\", 0) == 0;
    struct Field {
      const char* name;
      std::string value;  // empty: not shown
    } fields[] = {
        {share ? "Network path" : "Local path", c.fields.target},
        {"Description", c.fields.description},
        {"Working directory", c.fields.workingDirectory},
        {"Command line arguments", c.fields.arguments},
        {"Icon location", c.fields.iconLocation},
        {"Icon index", std::to_string(c.fields.iconIndex)},
    };
    for (const Field& f : fields) {
      auto it = shown.find(f.name);
      // A field that lnkinfo does not print compares as "", which matches a text that was never
      // set.
      EXPECT_EQ(it == shown.end() ? "" : it->second, Utf8(f.value)) << c.link << ": " << f.name;
    }
    // lnkinfo of this version shows the file size as the show command: read the header.
    qtest::Outcome show = qtest::Run(
        "/usr/bin/python3 -c \"import struct, sys; "
        "print(struct.unpack_from('<i', open(sys.argv[1], 'rb').read(), 60)[0])\" " +
        qtest::Quote(host));
    EXPECT_EQ(show.out, "1\n") << c.link;

    // The testing API reads back each field. The show command is SW_SHOWNORMAL even though the
    // test never sets one.
    std::optional<ShortcutFile> back = winplat::testing::ReadShortcut(c.link);
    ASSERT_TRUE(back) << c.link;
    EXPECT_EQ(back->target, c.fields.target);
    EXPECT_EQ(back->arguments, c.fields.arguments);
    EXPECT_EQ(back->workingDirectory, c.fields.workingDirectory);
    EXPECT_EQ(back->description, c.fields.description);
    EXPECT_EQ(back->iconLocation, c.fields.iconLocation);
    EXPECT_EQ(back->iconIndex, c.fields.iconIndex);
    EXPECT_EQ(back->showCommand, SW_SHOWNORMAL);
  }
}

TEST(ShellLink, SaveFailuresAreWindowsErrorsAsHresults) {
  FreshMachine machine;
  const std::string links = "C:\\Documents and Settings\\Administrator\\Start Menu\\Programs\\";
  // A file someone holds open: it cannot be replaced.
  qtest::WriteFile(machine.Root() + "/drive_c/Documents and Settings/Administrator/Start Menu/Programs/Locked.lnk",
                   "held");
  winplat::Faults().LockFile(links + "Locked.lnk");
  // The fault is filtered to names matching "Refused.lnk" and has count 1. It carries E_FAIL's
  // value, which Save passes through as given.
  winplat::Faults().Add("IPersistFile::Save", 0x80004005u, 1, "Refused.lnk");
  // The other three results have the 0x8007 form, with a Windows error carried in the low 16 bits.
  struct Case {
    std::string link;
    HRESULT result;
  } cases[] = {
      {links + "No such folder\\x.lnk", static_cast<HRESULT>(0x80070003u)},
      {links + "Locked.lnk", static_cast<HRESULT>(0x80070020u)},
      {links + "Refused.lnk", E_FAIL},
      {links, static_cast<HRESULT>(0x80070005u)},  // a folder
  };
  for (const Case& c : cases) {
    Link link;
    link.Set({"C:\\x.exe", "", "", "", "", 0});
    EXPECT_EQ(link.Save(c.link), c.result) << c.link;
    // No failed save leaves a readable shortcut behind.
    EXPECT_FALSE(winplat::testing::ReadShortcut(c.link)) << c.link;
  }
  Link link;
  // The same name now saves, because the fault has been used up.
  EXPECT_EQ(link.Save(links + "Refused.lnk"), S_OK);  // the fault was used up
  EXPECT_TRUE(winplat::testing::ReadShortcut(links + "Refused.lnk"));
}

// A save that fails part way, on a full disk or at a name it may not replace, leaves
// the name as it was (missing, or the earlier link byte for byte) and no other file.
TEST(ShellLink, SaveIsWholeOrNothing) {
  FreshMachine machine;
  const std::string folder = "C:\\Links";
  const std::string hostFolder = machine.Root() + "/drive_c/Links";
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
  const std::string name = folder + "\\Halvern Control Panel.lnk";
  const std::string host = hostFolder + "/Halvern Control Panel.lnk";
  const ShortcutFile fields{"C:\\Program Files\\Quarvel Halvern\\pelmoth.exe", "", "", "Control Panel", "", 0};
  {
    // Scoped so that this Link releases its interfaces and COM before the loop starts.
    Link first;
    first.Set(fields);
    ASSERT_EQ(first.Save(name), S_OK);
  }
  // The earlier bytes are kept both for comparison and for restoring the link after each round.
  const std::string earlier = qtest::ReadFile(host);
  // Lists the host folder directly, so any temporary file left by a save would show up.
  const auto names = [&] {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(hostFolder))
      found.push_back(entry.path().filename().string());
    return found;
  };
  for (const bool existing : {false, true}) {
    // The rooms are 0 bytes, 40 bytes, and one byte short of the old link. The new fields are
    // longer, so every room is too small and each save must fail.
    for (const uint64_t room : {uint64_t{0}, uint64_t{40}, uint64_t{earlier.size() - 1}}) {
      SCOPED_TRACE(std::to_string(room) + (existing ? " bytes free, over a link" : " bytes free"));
      // When existing is false the name is absent before the save, and it must still be absent
      // afterwards.
      if (!existing) std::filesystem::remove(host);
      winplat::Faults().LimitDiskRoom(room);
      Link attempt;
      attempt.Set({fields.target, "-x", "C:\\T", "A longer description than before", "", 0});
      EXPECT_EQ(attempt.Save(name), static_cast<HRESULT>(0x80070070u));
      // Faults are cleared before the checks, so that reading and restoring are not limited by the
      // room.
      winplat::Faults().Clear();
      if (existing) {
        EXPECT_EQ(qtest::ReadFile(host), earlier);
        EXPECT_EQ(names(), std::vector<std::string>{"Halvern Control Panel.lnk"});
      } else {
        EXPECT_EQ(names(), std::vector<std::string>{});
      }
      // Restores the earlier link for the next round. When existing is false, the top of the loop
      // removes it again.
      qtest::WriteFile(host, earlier);
    }
  }
  // A name that may not be replaced keeps its link too.
  winplat::Faults().LockFile(name);
  Link locked;
  locked.Set(fields);
  // Saving over a locked name fails, and the old link and the folder's contents stay as they were.
  EXPECT_EQ(locked.Save(name), static_cast<HRESULT>(0x80070020u));
  EXPECT_EQ(qtest::ReadFile(host), earlier);
  EXPECT_EQ(names(), std::vector<std::string>{"Halvern Control Panel.lnk"});
}

// A save killed part way leaves its temporary "<link>~<pid>-<n>.tmp"; the next save of
// the link removes those of processes that no longer run, and no others.
TEST(ShellLink, KilledSavesTemporariesGoWithTheNextSave) {
  FreshMachine machine;
  const std::string hostFolder = machine.Root() + "/drive_c/Links";
  ASSERT_TRUE(CreateDirectoryA("C:\\Links", nullptr));
  // This process is killed and waited for, so its pid no longer runs. 128 + SIGKILL is the status
  // of a process killed by that signal.
  qtest::Process killed({"sleep", "60"}, "", "", "");
  const std::string dead = std::to_string(killed.Pid());
  killed.Signal(SIGKILL);
  ASSERT_EQ(killed.Wait(10), 128 + SIGKILL);
  // This process is still running when the save happens, so its temporary file must stay.
  qtest::Process running({"sleep", "60"}, "", "", "");
  const std::string live = std::to_string(running.Pid());
  // Removed: temporaries of this link with the dead pid and a "-n" number, whatever that number
  // is.
  const std::vector<std::string> gone = {"x.lnk~" + dead + "-1.tmp", "x.lnk~" + dead + "-27.tmp"};
  // Kept: the live pid's temporary, another link's temporary, a name with no number, and a name
  // with an extra suffix.
  std::vector<std::string> kept = {"x.lnk~" + live + "-1.tmp", "y.lnk~" + dead + "-1.tmp", "x.lnk~" + dead + ".tmp",
                                   "x.lnk~" + dead + "-1.tmp.bak"};
  for (const auto& names : {gone, kept})
    for (const std::string& name : names) qtest::WriteFile(hostFolder + "/" + name, "left");
  Link link;
  link.Set({"C:\\T\\pelmoth.exe", "", "", "", "", 0});
  EXPECT_EQ(link.Save("C:\\Links\\x.lnk"), S_OK);
  kept.push_back("x.lnk");
  // Both lists are sorted because directory iteration order is unspecified.
  std::sort(kept.begin(), kept.end());
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(hostFolder))
    found.push_back(entry.path().filename().string());
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, kept);
}

TEST(ShellLink, GettersGiveTheFieldsBack) {
  FreshMachine machine;
  // A relative target is taken from the working folder, C:\T here.
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::create_directory(machine.Root() + "/drive_c/T");
  std::filesystem::current_path(machine.Root() + "/drive_c/T");
  Link link;
  link.Set({"bin\\tool.exe", "-a", "C:\\work", "Tool", "C:\\icons.dll", -2});
  char text[MAX_PATH];
  int index = 0;
  EXPECT_EQ(link->GetPath(text, sizeof text, nullptr, 0), S_OK);
  // Restored only after GetPath, so whichever call resolves the relative target does it while C:\T
  // is current.
  std::filesystem::current_path(before);
  EXPECT_STREQ(text, "C:\\T\\bin\\tool.exe");
  EXPECT_EQ(link->GetIconLocation(text, sizeof text, &index), S_OK);
  EXPECT_STREQ(text, "C:\\icons.dll");
  // A negative icon index comes back unchanged.
  EXPECT_EQ(index, -2);
  // A length of 3 gives "To": two characters and the terminator, still with S_OK.
  EXPECT_EQ(link->GetDescription(text, 3), S_OK);
  EXPECT_STREQ(text, "To");
  EXPECT_EQ(link->GetArguments(text, sizeof text), S_OK);
  EXPECT_STREQ(text, "-a");
  EXPECT_EQ(link->GetWorkingDirectory(text, sizeof text), S_OK);
  EXPECT_STREQ(text, "C:\\work");
  int show = 0;
  EXPECT_EQ(link->GetShowCmd(&show), S_OK);
  EXPECT_EQ(show, SW_SHOWNORMAL);
  // A null description is rejected with E_INVALIDARG.
  EXPECT_EQ(link->SetDescription(nullptr), E_INVALIDARG);
}

}  // namespace

}  // namespace shell_link_test
