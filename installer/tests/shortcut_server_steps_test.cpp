// The shortcut step (its files judged by lnkinfo) and the in-process server step: what
// each makes and records, their failures, and rollbacks to the machine as it was.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "installer/server_step.h"
#include "installer/shortcut_step.h"
#include "installer/tests/step_support.h"
#include "testing/judges.h"
#include "winplat/ui.h"

namespace {

using steptest::Caught;
using steptest::Exists;
using steptest::HostPath;
using steptest::MachineBefore;
using steptest::Outcome;
using steptest::SetOptions;
using steptest::UninstallParam;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using winplat::testing::FreshMachine;

const std::string kPrograms = "C:\\Documents and Settings\\Administrator\\Start Menu\\Programs\\";
const std::string kLink = kPrograms + "Halvern.lnk";

// lnkinfo's "name : value" lines.
std::map<std::string, std::string> Lnkinfo(const std::string& hostPath) {
  const qtest::Outcome outcome = qtest::Run("lnkinfo -c windows-1252 " + qtest::Quote(hostPath));
  EXPECT_EQ(outcome.status, 0) << outcome.out;
  std::map<std::string, std::string> fields;
  std::istringstream lines(outcome.out);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const size_t start = line.find_first_not_of(" \t");
    const size_t end = line.find_last_not_of(" \t", colon - 1);
    fields[line.substr(start, end - start + 1)] = colon + 2 <= line.size() ? line.substr(colon + 2) : "";
  }
  return fields;
}

TEST(CreateShortcut, SavedJudgedByLnkinfoAndRolledBack) {
  FreshMachine machine;
  SetOptions("C:\\T");
  steptest::MakeFile("C:\\T\\Halvern.exe");
  const MachineBefore before;
  std::unique_ptr<CreateShortcutStep> step;
  const Outcome outcome = Caught([&] {
    step = std::make_unique<CreateShortcutStep>(ShortcutSpec{kLink, "C:\\T\\Halvern.exe", "-config \"x y\"", "C:\\T",
                                                             "Quarvel Halvern", "C:\\T\\orrindel.exe", 3});
  });
  EXPECT_EQ(outcome.printed, "Creating shortcut " + kLink + "\n");
  EXPECT_EQ(UninstallParam(), " \"-delFile=" + kLink + "\"");
  std::map<std::string, std::string> shown = Lnkinfo(HostPath(kLink));
  EXPECT_EQ(shown["Local path"], "C:\\T\\Halvern.exe");
  EXPECT_EQ(shown["Command line arguments"], "-config \"x y\"");
  EXPECT_EQ(shown["Working directory"], "C:\\T");
  EXPECT_EQ(shown["Description"], "Quarvel Halvern");
  EXPECT_EQ(shown["Icon location"], "C:\\T\\orrindel.exe");
  EXPECT_EQ(shown["Icon index"], "3");
  EXPECT_EQ(Caught([&] { step.reset(); }).printed, "Rollback: removing previously created shortcut " + kLink + "\n");
  EXPECT_THAT(before.Diff(), IsEmpty());

  // Empty texts are not set; the icon is then the target's.
  CreateShortcutStep plain(kPrograms + "Plain.lnk", "C:\\T\\Halvern.exe", "", "", "", "", 0);
  plain.Commit();
  const auto link = winplat::testing::ReadShortcut(kPrograms + "Plain.lnk");
  ASSERT_TRUE(link);
  EXPECT_EQ(link->iconLocation, "C:\\T\\Halvern.exe");
  EXPECT_EQ(link->arguments, "");
  EXPECT_EQ(link->workingDirectory, "");
}

TEST(CreateShortcut, FailurePolicy) {
  struct Case {
    const char* what;
    std::string link;
    const char* fault;  // a COM call failing, with its code
    DWORD code;
    bool interactive, force;
    int answer;
    std::string message;
    std::string printed;  // after the first line
    std::optional<int> exit;
  } cases[] = {
      {"a missing folder", "C:\\No\\x.lnk", nullptr, 0, false, false, 0, "IPersistFile::Save() failed",
       "Creating shortcut 'C:\\No\\x.lnk' failed: IPersistFile::Save() failed, aborting\n", 105},
      {"a missing folder, forced", "C:\\No\\x.lnk", nullptr, 0, false, true, 0, "IPersistFile::Save() failed",
       "Warning: creating shortcut C:\\No\\x.lnk' failed: IPersistFile::Save() failed\n", std::nullopt},
      {"no shell link class", "C:\\T\\x.lnk", "CoCreateInstance", 0x80040154, false, false, 0,
       "CoCreateInstance() failed: COM error: -2147221164",
       "Creating shortcut 'C:\\T\\x.lnk' failed: CoCreateInstance() failed: COM error: -2147221164, aborting\n", 105},
      {"a class that fails", "C:\\T\\x.lnk", "CoCreateInstance", 0x80004005, false, false, 0, "Unspecified error",
       "Creating shortcut 'C:\\T\\x.lnk' failed: Unspecified error, aborting\n", 105},
      {"no IPersistFile", "C:\\T\\x.lnk", "QueryInterface", 0x80004002, true, false, IDYES,
       "QueryInterface() failed: COM error: -2147467262: Interface not supported error", "", std::nullopt},
      {"No", "C:\\No\\x.lnk", nullptr, 0, true, false, IDNO, "IPersistFile::Save() failed",
       "Installation canceled by user (creating shortcut failed)\n", 105},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FreshMachine machine;
    SetOptions("C:\\T", c.interactive, c.force);
    ASSERT_TRUE(CreateDirectoryA("C:\\T", nullptr));
    if (c.answer) winplat::Ui().AnswerMessageBoxes({c.answer});
    const MachineBefore before;
    if (c.fault) winplat::Faults().Add(c.fault, c.code);
    std::unique_ptr<CreateShortcutStep> step;
    const Outcome outcome = Caught([&] {
      step = std::make_unique<CreateShortcutStep>(ShortcutSpec{c.link, "C:\\T\\Halvern.exe", "", "", "", "", 0});
    });
    EXPECT_EQ(outcome.printed, "Creating shortcut " + c.link + "\n" + c.printed);
    EXPECT_EQ(outcome.exit, c.exit);
    if (c.interactive) {
      EXPECT_THAT(winplat::Transcript().Texts("MessageBox"),
                  ElementsAre("Creating Shortcut Failed | Warning: creating shortcut '" + c.link +
                              "' failed.\nReason: " + c.message +
                              ".\nDo you want to continue with the installation anyway? | 0x00000034"));
    }
    EXPECT_EQ(UninstallParam(), "");
    step.reset();
    winplat::Faults().Clear();
    EXPECT_THAT(before.Diff(), IsEmpty());
  }
}

const std::string kServer = "C:\\T\\HalvernCfgManip.dll";
const std::string kClassKey = "HKLM\\SOFTWARE\\Classes\\CLSID\\{6F1C2B4E-93A7-4D8E-B5F0-2C7A9E41D3B8}";

TEST(RegisterServer, RegisteredAndUnregistered) {
  FreshMachine machine;
  SetOptions("C:\\T");
  steptest::MakeFile(kServer, "in-process server");
  const MachineBefore before;
  std::unique_ptr<RegisterServerStep> step;
  EXPECT_EQ(Caught([&] { step = std::make_unique<RegisterServerStep>(kServer); }).printed,
            "Registering server " + kServer + "\n");
  EXPECT_TRUE(winplat::Registry().Exists(kClassKey));
  EXPECT_EQ(UninstallParam(), " \"-unregSvr=" + kServer + "\"");
  EXPECT_EQ(Caught([&] { step.reset(); }).printed,
            "Rollback: unregistering previously registered server " + kServer + "\n");
  EXPECT_FALSE(winplat::Registry().Exists(kClassKey));
  EXPECT_THAT(before.Diff(), IsEmpty());
}

TEST(RegisterServer, FailurePolicy) {
  const std::string message = "DllRegisterServer() failed: COM error: -2147467259: Unspecified error";
  struct Case {
    bool interactive, force;
    int answer;
    std::string printed;
    std::optional<int> exit;
  } cases[] = {
      {false, false, 0, "Server " + kServer + " registration failed: " + message + ", aborting\n", 111},
      {false, true, 0, "Warning: server " + kServer + " registration failed: " + message + "\n", std::nullopt},
      {true, false, IDNO, "Installation canceled by user (server registration failed)\n", 111},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.printed);
    FreshMachine machine;
    SetOptions("C:\\T", c.interactive, c.force);
    steptest::MakeFile(kServer, "in-process server");
    winplat::Programs().Set("HalvernCfgManip.dll", "DllRegisterServer", "0x80004005");
    if (c.answer) winplat::Ui().AnswerMessageBoxes({c.answer});
    const MachineBefore before;
    std::unique_ptr<RegisterServerStep> step;
    const Outcome outcome = Caught([&] { step = std::make_unique<RegisterServerStep>(kServer); });
    EXPECT_EQ(outcome.printed, "Registering server " + kServer + "\n" + c.printed);
    EXPECT_EQ(outcome.exit, c.exit);
    if (c.interactive) {
      EXPECT_THAT(winplat::Transcript().Texts("MessageBox"),
                  ElementsAre("Server Registration Failed | Warning: server '" + kServer +
                              "' registration failed.\nReason: " + message +
                              "\nDo you want to continue with the installation anyway? | 0x00000034"));
    }
    EXPECT_EQ(UninstallParam(), "");
    step.reset();
    EXPECT_THAT(before.Diff(), IsEmpty());
  }
}

TEST(RegisterServer, AFailedUnregistrationIsReported) {
  FreshMachine machine;
  SetOptions("C:\\T", true);
  steptest::MakeFile(kServer, "in-process server");
  winplat::Programs().Set("HalvernCfgManip.dll", "DllUnregisterServer", "0x80004005");
  auto step = std::make_unique<RegisterServerStep>(kServer);
  const std::string message = "DllUnregisterServer() failed: COM error: -2147467259: Unspecified error";
  EXPECT_EQ(Caught([&] { step.reset(); }).printed, "Rollback: unregistering previously registered server " + kServer +
                                                       "\nUnregister server failed: " + message + "\n");
  EXPECT_THAT(winplat::Transcript().Texts("MessageBox"),
              ElementsAre("Unregistering Server Failed | Unable to unregister previously registered server '" +
                          kServer + "'.\nReason: " + message + " | 0x00000010"));
}

}  // namespace
