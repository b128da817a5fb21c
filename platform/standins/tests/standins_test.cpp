// The stand-ins as Linux children and in-process: the server program run by
// winplat-machine, the uninstaller's handshake, services, an uninstalled site and the
// in-process server module.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/standins/own_file.h"
#include "testing/judges.h"
#include "win/win.h"
#include "winplat/programs.h"
#include "winplat/registry.h"
#include "winplat/testing.h"

namespace standins_test {

namespace {

namespace fs = std::filesystem;
using winplat::testing::FreshMachine;

std::string BuildDir() {
  const char* dir = std::getenv("QUARVEL_BINARY_DIR");
  if (dir) return dir;
  return fs::canonical("/proc/self/exe").parent_path().parent_path().parent_path().string();
}

std::string StandIn(const std::string& kind) { return BuildDir() + "/platform/standins/standin-" + kind; }

// Places a stand-in program at a Windows path of the machine, without its execute bit.
void Install(const FreshMachine& machine, const std::string& kind, const std::string& relative) {
  fs::path target = machine.Root() + "/drive_c/" + relative;
  fs::create_directories(target.parent_path());
  fs::copy_file(StandIn(kind), target, fs::copy_options::overwrite_existing);
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

void WriteFile(const FreshMachine& machine, const std::string& relative, const std::string& bytes) {
  fs::path target = machine.Root() + "/drive_c/" + relative;
  fs::create_directories(target.parent_path());
  std::ofstream(target, std::ios::binary) << bytes;
}

std::vector<std::string> Recorded(const std::string& kind) {
  std::vector<std::string> texts;
  for (const auto& e : winplat::testing::MachineTranscript())
    if (e.kind == kind) texts.push_back(e.text);
  return texts;
}

TEST(MachineRun, TheServerStandInRecordsItsLineAndCode) {
  FreshMachine machine;
  Install(machine, "server", "Program Files/T x/Halvern.exe");
  WriteFile(machine, "T/readme.exe", "text");
  const std::string tool = BuildDir() + "/platform/tools/winplat-machine";
  struct Case {
    std::string line;
    const char* install;  // the server's code for -install
    int status;
  } cases[] = {
      {"C:\\Program Files\\T x\\Halvern.exe -install", "0", 0},
      {"\"C:\\Program Files\\T x\\Halvern.exe\" -install", "5", 5},
      {"C:\\Program Files\\T x\\Halvern.exe -install", "300", 44},
      {"C:\\T\\missing.exe -install", "0", ERROR_FILE_NOT_FOUND},
      {"C:\\T\\readme.exe", "0", ERROR_BAD_EXE_FORMAT},
      // UTF-8, as a shell gives it: a letter code page 1252 lacks is refused, not guessed.
      {"C:\\T\\\u043f\u0440\u0438\u043c\u0435\u0440.exe", "0", ERROR_NO_UNICODE_TRANSLATION & 0xFF},
  };
  for (const Case& c : cases) {
    winplat::Programs().Set("server", "install", c.install);
    int status = -1;
    winplat::testing::RunCommand(qtest::Quote(tool) + " run " + qtest::Quote(c.line) + " 2>/dev/null", &status);
    ASSERT_TRUE(WIFEXITED(status)) << c.line;
    EXPECT_EQ(WEXITSTATUS(status), c.status) << c.line;
  }
  auto lines = Recorded("Program");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], cases[0].line);
  EXPECT_EQ(lines[1], cases[1].line);
  // The child ends with all 32 bits in the transcript; Linux passes on the low 8.
  auto exits = Recorded("Exit");
  EXPECT_NE(std::find(exits.begin(), exits.end(), "0x0000012C"), exits.end());
  auto seen = Recorded("ProcessExit");
  EXPECT_NE(std::find(seen.begin(), seen.end(), "0x0000002C " + cases[2].line), seen.end());
}

// A mapping and an event made as the installer makes them for the uninstaller.
struct Handshake {
  Handshake() {
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, &inheritable, PAGE_READWRITE, 0, 4, nullptr);
    view = static_cast<const DWORD*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 4));
    event = CreateEventA(&inheritable, TRUE, FALSE, nullptr);
  }
  ~Handshake() {
    UnmapViewOfFile(view);
    CloseHandle(mapping);
    CloseHandle(event);
  }
  std::string Options() const {
    char text[64];
    std::snprintf(text, sizeof text, " -unat -result=%08X -done=%08X",
                  static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(mapping)),
                  static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(event)));
    return text;
  }
  HANDLE mapping;
  HANDLE event;
  const DWORD* view;
};

struct Started {
  HANDLE process = nullptr;
  DWORD Wait() {
    EXPECT_EQ(WaitForSingleObject(process, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    CloseHandle(process);
    return code;
  }
};

Started Start(const std::string& line, BOOL inherit) {
  std::string buffer = line;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  EXPECT_TRUE(CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, inherit, 0, nullptr, nullptr, &startup, &info))
      << line;
  CloseHandle(info.hThread);
  return {info.hProcess};
}

TEST(Uninstaller, HandshakeRoads) {
  struct Case {
    const char* road;
    BOOL inherit;
    DWORD exit;
    bool signalled;  // the event, once the uninstaller has ended
    DWORD result;    // in the mapping
  } cases[] = {
      {"handshake", TRUE, 1, true, 13}, {"late", TRUE, 1, true, 13},  {"handshake", FALSE, 13, false, 0},
      {"exit", TRUE, 13, false, 0},     {"never", TRUE, 1, false, 0},
  };
  for (bool inProcess : {false, true}) {
    for (const Case& c : cases) {
      const std::string name =
          std::string(c.road) + (c.inherit ? "" : " without inheritance") + (inProcess ? ", in-process" : ", child");
      FreshMachine machine;
      if (inProcess)
        winplat::Programs().UseDefaults();
      else
        Install(machine, "uninstaller", "Program Files/Quarvel Halvern/uninst.exe");
      winplat::Programs().Set("uninstaller", "result", "13");
      winplat::Programs().Set("uninstaller", "road", c.road);
      Handshake h;
      DWORD exit = Start("\"C:\\Program Files\\Quarvel Halvern\\uninst.exe\" Halvern " + h.Options(), c.inherit).Wait();
      EXPECT_EQ(exit, c.exit) << name;
      if (std::string(c.road) == "late") {
        EXPECT_EQ(WaitForSingleObject(h.event, INFINITE), WAIT_OBJECT_0) << name;
        auto entries = winplat::testing::MachineTranscript();
        auto at = [&](const std::string& kind) {
          for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].kind == kind) return i;
          return entries.size();
        };
        EXPECT_LT(at(inProcess ? "ProcessExit" : "Exit"), at("UninstallResult")) << name;
      }
      if (std::string(c.road) == "never") {
        winplat::Clock().SetUnix(1000000000);
        EXPECT_EQ(WaitForSingleObject(h.event, 10 * 60 * 1000), WAIT_TIMEOUT) << name;
      }
      EXPECT_EQ(WaitForSingleObject(h.event, 0) == WAIT_OBJECT_0, c.signalled) << name;
      EXPECT_EQ(*h.view, c.result) << name;
    }
  }
}

TEST(Server, ServicesComeAndGo) {
  for (bool inProcess : {false, true}) {
    FreshMachine machine;
    if (inProcess)
      winplat::Programs().UseDefaults();
    else
      Install(machine, "server", "Program Files/Quarvel Halvern/Halvern.exe");
    const std::string program = "C:\\Program Files\\Quarvel Halvern\\Halvern.exe";
    EXPECT_EQ(Start("\"" + program + "\" -service", TRUE).Wait(), 0u);
    EXPECT_EQ(Start("\"" + program + "\" -service", TRUE).Wait(), 0u);
    EXPECT_EQ(winplat::Services(), std::vector<std::string>{program});
    winplat::Programs().Set("server", "unregserver", "1");
    EXPECT_EQ(Start("\"" + program + "\" /unregserver", TRUE).Wait(), 1u);
    EXPECT_EQ(winplat::Services().size(), 1u);
    winplat::Programs().Set("server", "unregserver", "0");
    EXPECT_EQ(Start("\"" + program + "\" /UNREGSERVER", TRUE).Wait(), 0u);
    EXPECT_TRUE(winplat::Services().empty());
    if (!inProcess) continue;
    // On a full disk a registration fails with the disk's code; one that goes does not.
    const std::string other = "C:\\Program Files\\Quarvel Halvern-x\\Halvern.exe";
    EXPECT_EQ(Start("\"" + program + "\" -service", TRUE).Wait(), 0u);
    winplat::Faults().LimitDiskRoom(0);
    EXPECT_EQ(Start("\"" + other + "\" -service", TRUE).Wait(), static_cast<DWORD>(ERROR_DISK_FULL));
    EXPECT_EQ(winplat::Services(), std::vector<std::string>{program});
    EXPECT_EQ(Start("\"" + program + "\" /unregserver", TRUE).Wait(), 0u);
    EXPECT_TRUE(winplat::Services().empty());
    winplat::Faults().Clear();
  }
}

const char kClsidKey[] = "HKLM\\SOFTWARE\\Classes\\CLSID\\{6F1C2B4E-93A7-4D8E-B5F0-2C7A9E41D3B8}";

LONG CallEntry(const char* path, const char* entry) {
  HMODULE module = LoadLibraryA(path);
  if (!module) return static_cast<LONG>(GetLastError());
  auto call = reinterpret_cast<LONG(WINAPI*)()>(GetProcAddress(module, entry));
  LONG result = call ? call() : static_cast<LONG>(GetLastError());
  FreeLibrary(module);
  return result;
}

TEST(CfgModule, AnswersToItsInstalledFile) {
  FreshMachine machine;
  const char* path = "C:\\T\\HalvernCfgManip.dll";
  EXPECT_EQ(LoadLibraryA(path), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  WriteFile(machine, "T/HalvernCfgManip.dll", "placeholder");
  WriteFile(machine, "T/other.dll", "placeholder");
  HMODULE module = LoadLibraryA("c:\\t\\halverncfgmanip.DLL");
  ASSERT_NE(module, nullptr);
  char name[MAX_PATH];
  ASSERT_GT(GetModuleFileNameA(module, name, sizeof name), 0u);
  EXPECT_STREQ(name, "C:\\t\\halverncfgmanip.DLL");
  FreeLibrary(module);
  EXPECT_EQ(LoadLibraryA("C:\\T\\other.dll"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_EXE_FORMAT));
  EXPECT_EQ(LoadLibraryA("HalvernCfgManip.dll"), nullptr);
  EXPECT_EQ(LoadLibraryA("C:\\WINDOWS\\system32\\HalvernCfgManip.dll"), nullptr);

  EXPECT_EQ(CallEntry(path, "DllRegisterServer"), 0);
  auto value = winplat::Registry().GetValue(std::string(kClsidKey) + "\\InprocServer32", "");
  ASSERT_TRUE(value);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(value->data.data())), path);
  EXPECT_EQ(CallEntry(path, "DllUnregisterServer"), 0);
  EXPECT_FALSE(winplat::Registry().Exists(kClsidKey));

  struct Case {
    const char* entry;
    const char* setting;  // of the entry in programs.ini
    LONG result;
  } cases[] = {{"DllRegisterServer", "0x80004005", static_cast<LONG>(0x80004005)},
               {"DllRegisterServer", "hidden", ERROR_PROC_NOT_FOUND},
               {"DllUnregisterServer", "hidden", ERROR_PROC_NOT_FOUND}};
  for (const Case& c : cases) {
    winplat::Programs().Set("HalvernCfgManip.dll", c.entry, c.setting);
    EXPECT_EQ(CallEntry(path, c.entry), c.result) << c.entry << " " << c.setting;
    EXPECT_FALSE(winplat::Registry().Exists(kClsidKey)) << c.entry << " " << c.setting;
  }
  auto recorded = winplat::Transcript().Texts("DllRegisterServer");
  ASSERT_EQ(recorded.size(), 2u);
  EXPECT_EQ(recorded[1], "C:\\T\\HalvernCfgManip.dll 0x80004005");
}

TEST(CfgModule, UsersCannotRegister) {
  FreshMachine machine("xp-user");
  WriteFile(machine, "T/HalvernCfgManip.dll", "placeholder");
  EXPECT_EQ(CallEntry("C:\\T\\HalvernCfgManip.dll", "DllRegisterServer"), static_cast<LONG>(0x80070005));
  EXPECT_FALSE(winplat::Registry().Exists(kClsidKey));
  // An administrator's registration stays too.
  ASSERT_TRUE(winplat::Registry().SetString(std::string(kClsidKey) + "\\InprocServer32", "", "C:\\x.dll"));
  EXPECT_EQ(CallEntry("C:\\T\\HalvernCfgManip.dll", "DllUnregisterServer"), static_cast<LONG>(0x80070005));
  EXPECT_TRUE(winplat::Registry().Exists(kClsidKey));
}

// A registration that fails half way (the disk fills up) takes back the key it made.
TEST(CfgModule, AFailedRegistrationLeavesNoKey) {
  FreshMachine machine;
  WriteFile(machine, "T/HalvernCfgManip.dll", "placeholder");
  winplat::Faults().Add("RegSetValueExA", ERROR_DISK_FULL, 1);
  EXPECT_EQ(CallEntry("C:\\T\\HalvernCfgManip.dll", "DllRegisterServer"), static_cast<LONG>(0x80070070));
  EXPECT_FALSE(winplat::Registry().Exists(kClsidKey));
  EXPECT_TRUE(winplat::Registry().Exists("HKLM\\SOFTWARE\\Classes\\CLSID"));
}

// Every site registers the same class, the last one wins. A site's unregistration takes
// the key back only while it names its module: back to the module it replaced that is
// still on disk (so a rollback of a further site leaves the key as it was), else the key
// goes; a key that names another site's module stays.
TEST(CfgModule, SitesShareTheClassKey) {
  const std::string server = std::string(kClsidKey) + "\\InprocServer32";
  struct Case {
    const char* steps;  // +X registers site X, -X unregisters it, !X deletes its module
    const char* after;  // the site the key names; "" for no key
    bool undone;        // the key is as it was before the last registration
  } cases[] = {{"+A +B -A", "B", false},   {"+A +B -B", "A", false},   {"+A +B -B -A", "", false},
               {"+A +B -A -B", "", false}, {"+A +B +C -C", "B", true}, {"+A +B +A -A", "B", false},
               {"+A +A -A", "", false},    {"+A +B !A -B", "", false}, {"+A +B +C -B -C", "A", false},
               {"+A -A", "", true},        {"-A", "", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.steps);
    FreshMachine machine;
    const auto module = [](char site) { return std::string("C:\\") + site + "\\HalvernCfgManip.dll"; };
    for (const char site : std::string("ABC")) WriteFile(machine, std::string(1, site) + "/HalvernCfgManip.dll", "x");
    std::string before;  // the key before the latest registration
    for (const char* step = c.steps; *step; step += step[2] ? 3 : 2) {
      const std::string path = module(step[1]);
      if (step[0] == '+') before = winplat::hive::Dump("HKLM", std::string(kClsidKey).substr(5));
      if (step[0] == '!')
        ASSERT_EQ(std::remove((machine.Root() + "/drive_c/" + step[1] + "/HalvernCfgManip.dll").c_str()), 0);
      else
        EXPECT_EQ(CallEntry(path.c_str(), step[0] == '+' ? "DllRegisterServer" : "DllUnregisterServer"), 0);
    }
    const auto value = winplat::Registry().GetValue(server, "");
    EXPECT_EQ(value ? std::string(reinterpret_cast<const char*>(value->data.data())) : "",
              *c.after ? module(*c.after) : "");
    EXPECT_EQ(winplat::Registry().Exists(kClsidKey), *c.after != 0);
    if (c.undone) {
      EXPECT_EQ(winplat::hive::Dump("HKLM", std::string(kClsidKey).substr(5)), before);
    }
  }
}

// The module the class key names ("" for no key) and the modules it replaced.
std::pair<std::string, std::vector<std::string>> ClassServers() {
  const std::string server = std::string(kClsidKey) + "\\InprocServer32";
  std::pair<std::string, std::vector<std::string>> servers;
  if (const auto value = winplat::Registry().GetValue(server, "")) {
    servers.first = reinterpret_cast<const char*>(value->data.data());
  }
  if (const auto value = winplat::Registry().GetValue(server, "Replaced")) {
    for (size_t at = 0; at < value->data.size() && value->data[at];) {
      servers.second.emplace_back(reinterpret_cast<const char*>(value->data.data() + at));
      at += servers.second.back().size() + 1;
    }
  }
  return servers;
}

// Many sites in long folders: the list of replaced modules, however long, stays whole
// through further registrations and removals.
TEST(CfgModule, ALongListStaysWhole) {
  FreshMachine machine;
  const std::string folder = "Sites/" + std::string(150, 'f');
  const auto module = [&](int site) {
    std::string path = "C:\\" + folder + std::to_string(100 + site) + "\\HalvernCfgManip.dll";
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
  };
  constexpr int kSites = 52;
  std::vector<std::string> replaced;
  for (int site = 0; site < kSites; ++site) {
    WriteFile(machine, folder + std::to_string(100 + site) + "/HalvernCfgManip.dll", "x");
    ASSERT_EQ(CallEntry(module(site).c_str(), "DllRegisterServer"), 0) << site;
    if (site > 0) replaced.push_back(module(site - 1));
  }
  size_t bytes = 0;
  for (const std::string& path : replaced) bytes += path.size() + 1;
  ASSERT_GT(bytes, 8192u);
  EXPECT_EQ(ClassServers(), std::make_pair(module(kSites - 1), replaced));
  // Four sites go, the last ones first: the key goes back to each one's predecessor.
  for (int site = kSites - 1; site >= kSites - 4; --site) {
    ASSERT_EQ(CallEntry(module(site).c_str(), "DllUnregisterServer"), 0) << site;
    ASSERT_EQ(
        std::remove(
            (machine.Root() + "/drive_c/" + folder + std::to_string(100 + site) + "/HalvernCfgManip.dll").c_str()),
        0);
  }
  replaced.resize(kSites - 5);
  EXPECT_EQ(ClassServers(), std::make_pair(module(kSites - 5), replaced));
}

// A list of replaced modules that cannot be read is neither written over by a shorter
// one nor lost: the registration fails and the class stays as it was.
TEST(CfgModule, AListThatCannotBeReadFailsTheRegistration) {
  FreshMachine machine;
  for (const char* site : {"A", "B", "C"}) WriteFile(machine, std::string("S") + site + "/HalvernCfgManip.dll", "x");
  ASSERT_EQ(CallEntry("C:\\SA\\HalvernCfgManip.dll", "DllRegisterServer"), 0);
  ASSERT_EQ(CallEntry("C:\\SB\\HalvernCfgManip.dll", "DllRegisterServer"), 0);
  const auto before = ClassServers();
  ASSERT_EQ(before.second.size(), 1u);
  winplat::Faults().Add("RegQueryValueExA", ERROR_NOT_ENOUGH_MEMORY, 0, "Replaced");
  EXPECT_EQ(CallEntry("C:\\SC\\HalvernCfgManip.dll", "DllRegisterServer"), static_cast<LONG>(0x80070008));
  winplat::Faults().Clear();
  EXPECT_EQ(ClassServers(), before);
}

// The site whose module was deleted by hand is removed through its uninstaller: the
// class goes back by the module's rule (to the other site while it names the missing
// module), and it goes with the last site.
TEST(Uninstaller, HandsBackTheClassOfAMissingModule) {
  struct Case {
    const char* steps;  // +X registers site X, !X deletes its module, uX runs its uninstaller
    const char* after;  // the site the key names; "" for no key
  } cases[] = {{"+A +B !B uB", "A"}, {"+A +B !B uB uA", ""}, {"+A +B !B uA uB", ""}, {"+A +B !A uA uB", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.steps);
    FreshMachine machine;
    winplat::Programs().UseDefaults();
    const auto module = [](char site) { return std::string("C:\\") + site + "\\HalvernCfgManip.dll"; };
    const auto entry = [](char site) {
      return std::string("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + site;
    };
    for (const char site : std::string("AB")) {
      WriteFile(machine, std::string(1, site) + "/HalvernCfgManip.dll", "x");
      winplat::Registry().SetString("HKLM\\" + entry(site), "UninstallParam",
                                    "\"-unregSvr=" + module(site) + "\" \"-delFile=" + module(site) +
                                        "\" \"-delRegKey=HKEY_LOCAL_MACHINE\\" + entry(site) + "\"");
    }
    for (const char* step = c.steps; *step; step += step[2] ? 3 : 2) {
      const char site = step[1];
      if (step[0] == '+') {
        EXPECT_EQ(CallEntry(module(site).c_str(), "DllRegisterServer"), 0);
      }
      if (step[0] == '!') {
        ASSERT_EQ(std::remove((machine.Root() + "/drive_c/" + site + "/HalvernCfgManip.dll").c_str()), 0);
      }
      if (step[0] == 'u') {
        EXPECT_EQ(Start(std::string("\"C:\\") + site + "\\uninst.exe\" " + site, FALSE).Wait(), 0u);
        EXPECT_FALSE(winplat::Registry().Exists("HKLM\\" + entry(site)));
      }
    }
    EXPECT_EQ(ClassServers().first, *c.after ? module(*c.after) : "");
    EXPECT_EQ(winplat::Registry().Exists(kClsidKey), *c.after != 0);
  }
}

// A site as the server installer leaves it, and its uninstall parameters.
struct Site {
  explicit Site(FreshMachine& machine) : m_machine(machine) {
    winplat::Programs().UseDefaults();
    for (const char* file : {"Halvern.exe", "uninst.exe", "HalvernCfgManip.dll", "a.dll"})
      WriteFile(machine, std::string("Program Files/Quarvel Halvern/") + file, "x");
    WriteFile(machine, "Documents and Settings/Administrator/Start Menu/Programs/Quarvel Halvern/x.lnk", "x");
    EXPECT_EQ(CallEntry((kDir + "\\HalvernCfgManip.dll").c_str(), "DllRegisterServer"), 0);
    EXPECT_EQ(Start("\"" + kDir + "\\Halvern.exe\" -service", FALSE).Wait(), 0u);
    auto& r = winplat::Registry();
    r.SetString("HKLM\\SOFTWARE\\Classes\\.hsf", "", "Quarvel.Halvern.4.28.Settings");
    r.SetString("HKLM\\SOFTWARE\\Classes\\Quarvel.Halvern.4.28.Settings\\DefaultIcon", "", "x,3");
    r.SetString("HKLM\\SOFTWARE\\Classes\\Quarvel.Halvern.4.28.Settings\\Shell\\Manage\\command", "", "x");
    const std::string links = "C:\\Documents and Settings\\Administrator\\Start Menu\\Programs\\Quarvel Halvern";
    const std::string classes = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\";
    param = "\"-shareResWith=Trevalane\" \"-delDir=" + kDir + "\" \"-delMainFile=" + kDir +
            "\\Halvern.exe\" \"-delFile=" + kDir + "\\a.dll\" \"-delFile=" + kDir +
            "\\HalvernCfgManip.dll\" \"-delFile=" + kDir + "\\uninst.exe\" \"-delDir=" + links +
            "\" \"-delFile=" + links + "\\x.lnk\" \"-delRegKey=" + classes + ".hsf\" \"-delRegKey=" + classes +
            "Quarvel.Halvern.4.28.Settings\\Shell\\Manage\\command\" \"-delRegKey=" + classes +
            "Quarvel.Halvern.4.28.Settings\\Shell\\Manage\" \"-delRegKey=" + classes +
            "Quarvel.Halvern.4.28.Settings\\Shell\" \"-delRegKey=" + classes +
            "Quarvel.Halvern.4.28.Settings\" \"-rstFileAssoc=.hsf:Quarvel.Halvern.4.28.Settings\" \"-unregSvc=" + kDir +
            "\\Halvern.exe\" \"-unregSvr=" + kDir + "\\HalvernCfgManip.dll\"";
  }
  DWORD Uninstall(const std::string& extra) {
    Register(extra);
    return Again();
  }
  // The site's entry, as the installer's last step writes it.
  void Register(const std::string& extra) {
    winplat::Registry().SetString(kUninstall, "UninstallParam",
                                  param + extra + " \"-delRegKey=HKEY_LOCAL_MACHINE\\" + (kUninstall + 5) + "\"");
  }
  // The uninstaller as its entry left it.
  DWORD Again() { return Start("\"" + kDir + "\\uninst.exe\" Halvern ", FALSE).Wait(); }
  // What is left of the site on the machine's drive and in its registry.
  std::vector<std::string> Left() const {
    std::vector<std::string> left;
    const std::string c = m_machine.Root() + "/drive_c/";
    for (const char* path :
         {"Program Files/Quarvel Halvern", "Documents and Settings/Administrator/Start Menu/Programs/Quarvel Halvern"})
      if (fs::exists(c + path)) left.push_back(path);
    for (const char* key : {"HKLM\\SOFTWARE\\Classes\\.hsf", "HKLM\\SOFTWARE\\Classes\\Quarvel.Halvern.4.28.Settings",
                            kClsidKey, kUninstall})
      if (winplat::Registry().Exists(key)) left.push_back(key);
    for (const std::string& service : winplat::Services()) left.push_back(service);
    return left;
  }

  static inline const std::string kDir = "C:\\Program Files\\Quarvel Halvern";
  static constexpr const char* kUninstall = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Halvern";
  FreshMachine& m_machine;
  std::string param;
};

TEST(Uninstaller, UndoesASite) {
  const std::string host = fs::temp_directory_path() / ("winplat-host-" + std::to_string(getpid()));
  std::ofstream(host) << "host";
  struct Case {
    const char* name;
    std::string extra;
    bool foreignFile;
    DWORD result;
  } cases[] = {
      {"clean", "", false, 0},
      {"a foreign file stays", "", true, 0},
      {"the host drive is refused", " \"-delFile=Z:" + host + "\"", false, 13},
      {"a share is refused", " \"-delFile=\\\\srv\\share\\kept.txt\" \"-delDir=\\\\srv\\share\\d\"", false, 13},
      {"a key outside the machine's is refused", " \"-delRegKey=HKEY_CURRENT_USER\\Software\\Quarvel\"", false, 13},
      // Named after its folder, yet removed first.
      {"a sub-folder", " \"-delDir=C:\\Program Files\\Quarvel Halvern\\sub\"", false, 0},
  };
  for (const Case& c : cases) {
    FreshMachine machine;
    Site site(machine);
    fs::create_directories(machine.Root() + "/unc/srv/share/d");
    std::ofstream(machine.Root() + "/unc/srv/share/kept.txt") << "kept";
    ASSERT_TRUE(winplat::Registry().SetString("HKCU\\Software\\Quarvel", "Kept", "yes"));
    if (c.foreignFile) WriteFile(machine, "Program Files/Quarvel Halvern/mine.txt", "mine");
    if (c.extra.find("\\sub\"") != std::string::npos)
      fs::create_directories(machine.Root() + "/drive_c/Program Files/Quarvel Halvern/sub");
    EXPECT_EQ(site.Uninstall(c.extra), c.result) << c.name;
    const std::string c_ = machine.Root() + "/drive_c/";
    EXPECT_EQ(fs::exists(c_ + "Program Files/Quarvel Halvern"), c.foreignFile) << c.name;
    EXPECT_FALSE(fs::exists(c_ + "Program Files/Quarvel Halvern/Halvern.exe")) << c.name;
    EXPECT_FALSE(fs::exists(c_ + "Documents and Settings/Administrator/Start Menu/Programs/Quarvel Halvern"));
    for (const char* key : {"HKLM\\SOFTWARE\\Classes\\.hsf", "HKLM\\SOFTWARE\\Classes\\Quarvel.Halvern.4.28.Settings",
                            kClsidKey, Site::kUninstall})
      EXPECT_FALSE(winplat::Registry().Exists(key)) << c.name << ": " << key;
    EXPECT_TRUE(winplat::Services().empty()) << c.name;
    EXPECT_TRUE(fs::exists(machine.Root() + "/unc/srv/share/kept.txt")) << c.name;
    EXPECT_TRUE(fs::exists(machine.Root() + "/unc/srv/share/d")) << c.name;
    EXPECT_TRUE(winplat::Registry().Exists("HKCU\\Software\\Quarvel")) << c.name;
  }
  EXPECT_TRUE(fs::exists(host));
  fs::remove(host);

  FreshMachine machine;
  winplat::Programs().UseDefaults();
  EXPECT_EQ(Start("\"C:\\uninst.exe\" Unknown", FALSE).Wait(), 12u);
}

// The files of the machine's temporary folders.
std::vector<std::string> TemporaryFiles(const FreshMachine& machine) {
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(machine.Root() + "/drive_c"))
    if (entry.is_regular_file() && entry.path().parent_path().filename().string() == "Temp")
      files.push_back(entry.path().filename().string());
  return files;
}

// The uninstaller's own file cannot go while it runs: it goes last, after the site's
// entry, moved out of its folder to the temporary folder, where the next start deletes
// it. A user who may not schedule that finds it left there; the 9x platform schedules
// it in WININIT.INI.
TEST(Uninstaller, ItsOwnFileGoesLast) {
  struct Case {
    const char* profile;
    bool left;  // the moved file stays after the next start
  } cases[] = {{"xp-admin", false}, {"xp-poweruser", true}, {"win98", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.profile);
    FreshMachine machine(c.profile);
    Site site(machine);
    EXPECT_EQ(site.Uninstall(""), 0u);
    EXPECT_TRUE(site.Left().empty()) << ::testing::PrintToString(site.Left());
    ASSERT_EQ(TemporaryFiles(machine), std::vector<std::string>{"~un1.tmp"});
    EXPECT_EQ(winplat::Transcript().Texts("UninstallLeft").size(), c.left ? 1u : 0u);
    winplat::testing::Reboot();
    EXPECT_EQ(TemporaryFiles(machine).size(), c.left ? 1u : 0u);
    EXPECT_TRUE(site.Left().empty());
  }
}

// A kill while the uninstaller takes its name in the temporary folder, before each call
// that makes or schedules it, leaves nothing once the uninstaller runs again from its
// entry and the machine restarts; on the 9x platform (WININIT.INI) too.
TEST(Uninstaller, KilledWhileTakingItsTemporaryName) {
  for (const char* profile : {"xp-admin", "win98"}) {
    SCOPED_TRACE(profile);
    FreshMachine machine(profile);
    Site site(machine);
    site.Register("");
    winplat::testing::KillPoints kills("kills");
    for (const char* call : {"CreateFileA", "MoveFileExA"}) kills.At(call, "~un");
    ASSERT_EQ(site.Again(), 0u);
    winplat::Faults().Clear();
    ASSERT_EQ(kills.Taken().size(), 2u);
    for (size_t n = 0; n < kills.Taken().size(); ++n) {
      SCOPED_TRACE("killed before " + kills.Taken()[n]);
      kills.Restore(n);
      winplat::Programs().UseDefaults();
      EXPECT_EQ(site.Again(), 0u);
      winplat::testing::Reboot();
      EXPECT_TRUE(site.Left().empty()) << ::testing::PrintToString(site.Left());
      EXPECT_TRUE(TemporaryFiles(machine).empty()) << ::testing::PrintToString(TemporaryFiles(machine));
    }
  }
}

// WININIT.INI's [Rename] lines.
std::vector<std::string> RenameLines() {
  std::vector<char> block(32767);
  const DWORD length =
      GetPrivateProfileSectionA("Rename", block.data(), static_cast<DWORD>(block.size()), "WININIT.INI");
  std::vector<std::string> lines;
  for (const char* line = block.data(); line < block.data() + length && *line; line += std::strlen(line) + 1)
    lines.emplace_back(line);
  return lines;
}

// On the 9x platform a deletion joins WININIT.INI's [Rename] in one write: a write that
// fails (as a program killed in it would) leaves the other programs' lines as they were.
TEST(Uninstaller, AFailedWininitWriteKeepsTheOtherLines) {
  FreshMachine machine("win98");
  WriteFile(machine, "A/uninst.exe", "a");
  const std::vector<std::string> others = {"C:\\NEW.TXT=C:\\OLD.TXT", "NUL=C:\\OTHER.TMP"};
  std::string block;
  for (const std::string& line : others) block += line + '\0';
  ASSERT_TRUE(WritePrivateProfileSectionA("Rename", block.c_str(), "WININIT.INI"));
  winplat::Faults().Add("WritePrivateProfileSectionA", ERROR_DISK_FULL, 1, "WININIT");
  EXPECT_EQ(winplat::ScheduleDeletion("C:\\A\\uninst.exe"), static_cast<DWORD>(ERROR_DISK_FULL));
  winplat::Faults().Clear();
  EXPECT_EQ(RenameLines(), others);
  EXPECT_EQ(winplat::ScheduleDeletion("C:\\A\\uninst.exe"), 0u);
  const std::vector<std::string> lines = RenameLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 2), others);
  winplat::testing::Reboot();
  EXPECT_FALSE(fs::exists(machine.Root() + "/drive_c/A/uninst.exe"));
}

// Two uninstallers moving their files out at once each take a name of their own in the
// temporary folder: both files go, and the next start deletes both.
TEST(Uninstaller, EachMovesItsFileToANameOfItsOwn) {
  FreshMachine machine;
  const std::vector<std::string> files = {"C:\\A\\uninst.exe", "C:\\B\\uninst.exe"};
  WriteFile(machine, "A/uninst.exe", "a");
  WriteFile(machine, "B/uninst.exe", "b");
  std::vector<winplat::OwnFile> own(files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    ASSERT_TRUE(own[i].Claim(files[i], files[i]));
    own[i].Schedule([] {});
  }
  for (winplat::OwnFile& file : own) EXPECT_TRUE(file.Remove([] {}).empty());
  for (const std::string& file : files) EXPECT_EQ(GetFileAttributesA(file.c_str()), INVALID_FILE_ATTRIBUTES) << file;
  std::vector<std::string> moved = TemporaryFiles(machine);
  std::sort(moved.begin(), moved.end());
  EXPECT_EQ(moved, (std::vector<std::string>{"~un1.tmp", "~un2.tmp"}));
  winplat::testing::Reboot();
  EXPECT_TRUE(TemporaryFiles(machine).empty());
}

// On a full disk the uninstaller removes what it can. The room the keys it removed gave
// up holds what it writes after them (its own file's deletion at the next start), so
// it finishes. Without the hive's reserve no key can go: it ends with 13, keeping its
// entry, its own file and the module it could not unregister, and a second run
// finishes.
TEST(Uninstaller, OnAFullDiskASecondRunFinishes) {
  struct Case {
    uint64_t room;
    bool reserve;  // the machine hive's
    DWORD first;   // the first run's result
  } cases[] = {{0, true, 0}, {1024, true, 0}, {0, false, 13}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.room) + " bytes free" + (c.reserve ? "" : ", no reserve"));
    FreshMachine machine;
    Site site(machine);
    site.Register("");
    if (!c.reserve) {
      ASSERT_EQ(std::remove((machine.Root() + "/registry/HKLM.hive.reserve").c_str()), 0);
    }
    winplat::Faults().LimitDiskRoom(c.room);
    EXPECT_EQ(site.Again(), c.first);
    winplat::Faults().Clear();
    if (c.first != 0) {
      const std::string folder = machine.Root() + "/drive_c/Program Files/Quarvel Halvern";
      for (const char* file : {"uninst.exe", "HalvernCfgManip.dll"}) EXPECT_TRUE(fs::exists(folder + "/" + file));
      for (const char* key : {kClsidKey, Site::kUninstall}) EXPECT_TRUE(winplat::Registry().Exists(key)) << key;
      EXPECT_EQ(site.Again(), 0u);
    }
    EXPECT_TRUE(site.Left().empty()) << ::testing::PrintToString(site.Left());
    winplat::testing::Reboot();
    EXPECT_TRUE(TemporaryFiles(machine).empty());
  }
}

// "-rstFileAssoc" deals with the extension whatever -delRegKey names its key: while it
// names the site's ProgID, it goes back to the ProgID of the product of -shareResWith
// when that product is installed with its own, else it goes; another ProgID stays.
TEST(Uninstaller, RestoresAnAssociationOnlyWhileItIsOurs) {
  const std::string extension = "HKLM\\SOFTWARE\\Classes\\.hsf";
  const std::string client = "Quarvel.Trevalane.4.29.Settings";
  const char* const kClientEntry = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Trevalane";
  enum Other { kNone, kInstalled, kNoProgId };
  struct Case {
    const char* current;  // the extension's ProgID now; null: no extension key
    Other other;          // the client product
    const char* after;    // null: no extension key
  } cases[] = {{"Quarvel.Halvern.4.28.Settings", kNone, nullptr},
               {"quarvel.halvern.4.28.SETTINGS", kNone, nullptr},
               {"Other.Viewer", kNone, "Other.Viewer"},
               {nullptr, kNone, nullptr},
               {"Quarvel.Halvern.4.28.Settings", kInstalled, client.c_str()},
               {"Quarvel.Halvern.4.28.Settings", kNoProgId, nullptr},
               {client.c_str(), kInstalled, client.c_str()},
               {nullptr, kInstalled, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.current ? c.current : "(none)") + ", other " + std::to_string(c.other));
    FreshMachine machine;
    winplat::Programs().UseDefaults();
    auto& r = winplat::Registry();
    if (c.current) {
      ASSERT_TRUE(r.SetString(extension, "", c.current));
    }
    if (c.other != kNone) {
      r.SetString(kClientEntry, "UninstallParam",
                  "\"-shareResWith=Halvern\" \"-delRegKey=HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\.hsf\" "
                  "\"-rstFileAssoc=.hsf:" +
                      client + "\"");
      if (c.other == kInstalled)
        r.SetString("HKLM\\SOFTWARE\\Classes\\" + client + "\\Shell\\Manage\\command", "", "x");
    }
    r.SetString(Site::kUninstall, "UninstallParam",
                "\"-shareResWith=Trevalane\" \"-delRegKey=HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\.hsf\" "
                "\"-rstFileAssoc=.hsf:Quarvel.Halvern.4.28.Settings\"");
    EXPECT_EQ(Start("\"C:\\uninst.exe\" Halvern", FALSE).Wait(), 0u);
    const auto value = r.GetValue(extension, "");
    EXPECT_EQ(value ? std::string(value->data.begin(), value->data.end()) : "<missing>",
              c.after ? std::string(c.after) + '\0' : "<missing>");
  }
}

// A program started from a shell, without the exact line a starter passes, sees its
// Windows path and its arguments joined, each quoted when it is empty or holds a blank,
// tab or quote.
TEST(Recorder, BuildsItsLineFromItsArguments) {
  FreshMachine machine;
  const std::vector<std::string> args = {"plain", "", "two words", "tab\there", "q\"uote", "C:\\dir\\"};
  std::string command = "env -u WINPLAT_CMDLINE " + qtest::Quote(StandIn("recorder"));
  for (const std::string& a : args) command += " " + qtest::Quote(a);
  int status = -1;
  winplat::testing::RunCommand(command, &status);
  EXPECT_EQ(status, 0);
  auto lines = Recorded("Program");
  ASSERT_EQ(lines.size(), 1u);
  std::string self = winplat::HostToWindowsPath(std::filesystem::canonical(StandIn("recorder")).string());
  if (self.find_first_of(" \t") != std::string::npos) self = "\"" + self + "\"";
  EXPECT_EQ(lines[0], self + " plain \"\" \"two words\" \"tab\there\" \"q\\\"uote\" C:\\dir\\");
}

}  // namespace

}  // namespace standins_test
