// RunAndWait over the machine's stand-ins and a real Linux child, and the uninstaller
// handshake of RunUninstaller.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "failure_texts.h"
#include "installer/run_program.h"
#include "installer/uninstaller_protocol.h"
#include "testing/source_tree.h"
#include "testing/temp_dir.h"
#include "win/win.h"
#include "winplat/programs.h"
#include "winplat/testing.h"

namespace run_program_test {

namespace {

namespace fs = std::filesystem;
using winplat::testing::FreshMachine;

// A stand-in program as a Linux executable at a path of drive C:.
void Install(const std::string& kind, const std::string& relative) {
  const fs::path target = winplat::RootFile("drive_c/" + relative);
  fs::create_directories(target.parent_path());
  fs::copy_file(qtest::BuildFile("platform/standins/standin-" + kind), target, fs::copy_options::overwrite_existing);
}

std::vector<std::string> Recorded(const std::string& kind) {
  std::vector<std::string> texts;
  for (const auto& e : winplat::testing::MachineTranscript())
    if (e.kind == kind) texts.push_back(e.text);
  return texts;
}

const char kServer[] = "C:\\Program Files\\Halvern-lab\\Halvern.exe";

TEST(RunAndWait, ExitCodesOfStandInsAndChildren) {
  struct Case {
    const char* what;
    bool child;           // the stand-in as a Linux program, else in process
    const char* install;  // the server's code for -install
    DWORD code;
  } cases[] = {
      {"in process", false, "0", 0},
      {"in process, 13", false, "13", 13},
      {"in process, 259 of its own", false, "259", STILL_ACTIVE},
      {"in process, all 32 bits", false, "0xC0000005", 0xC0000005},
      {"child", true, "13", 13},
      {"child, the low 8 bits", true, "300", 44},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FreshMachine machine;
    if (c.child)
      Install("server", "Program Files/Halvern-lab/Halvern.exe");
    else
      winplat::Programs().UseDefaults();
    winplat::Programs().Set("server", "install", c.install);
    EXPECT_EQ(RunAndWait(std::string(kServer) + " -install", true, false), c.code);
    EXPECT_THAT(Recorded("Program"), ::testing::ElementsAre(std::string(kServer) + " -install"));
  }
}

TEST(RunAndWait, FlagsReachCreateProcess) {
  FreshMachine machine;
  winplat::Programs().UseDefaults();
  RunAndWait(std::string(kServer) + " -install", true, false);
  RunAndWait(std::string(kServer) + " -install", false, true);
  EXPECT_THAT(Recorded("ProcessStart"),
              ::testing::ElementsAre(std::string("inherit=1 detached=0 ") + kServer + " -install",
                                     std::string("inherit=0 detached=1 ") + kServer + " -install"));
}

TEST(RunAndWait, AnUnreadableCodeEndsTheProgramWith259) {
  FreshMachine machine;
  winplat::Programs().UseDefaults();
  winplat::Faults().Add("GetExitCodeProcess", ERROR_ACCESS_DENIED);
  EXPECT_EQ(RunAndWait(std::string(kServer) + " -install", true, false), STILL_ACTIVE);
}

TEST(RunAndWait, ProgramsThatCannotStart) {
  FreshMachine machine;
  qtest::WriteFile(winplat::RootFile("drive_c/readme.exe"), "not a program");
  struct Case {
    const char* line;
    DWORD code;
  } cases[] = {
      {"C:\\missing.exe -install", ERROR_FILE_NOT_FOUND},
      {"\"C:\\No Folder\\x.exe\" -install", ERROR_PATH_NOT_FOUND},
      {"C:\\readme.exe", ERROR_BAD_EXE_FORMAT},
  };
  for (const Case& c : cases)
    EXPECT_EQ(InstallFailure([&] { RunAndWait(c.line, true, false); }), FailedText("CreateProcess()", c.code))
        << c.line;
  EXPECT_EQ(FailedText("CreateProcess()", 2),
            "CreateProcess() failed: Windows error 2: The system cannot find the file specified.");
}

const char kUninstaller[] = "\"C:\\Program Files\\Halvern-lab\\uninst.exe\" Halvern-lab ";

TEST(RunUninstaller, ResultsOfEveryRoad) {
  struct Case {
    const char* road;
    const char* result;  // what the uninstaller reports
    DWORD expected;
  } cases[] = {
      {"exit", "0", 0},
      {"exit", "13", 13},
      {"exit", "12", 12},
      {"handshake", "13", 13},
      {"handshake", "0", 0},
      {"late", "13", 13},
      {"late", "0x8000FFFF", 0x8000FFFF},
      // Exit code 1 and no result: after the wait's limit, WAIT_TIMEOUT.
      {"never", "13", WAIT_TIMEOUT},
  };
  for (bool child : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.road) + " " + c.result + (child ? ", child" : ", in process"));
      FreshMachine machine;
      if (child)
        Install("uninstaller", "Program Files/Halvern-lab/uninst.exe");
      else
        winplat::Programs().UseDefaults();
      winplat::Programs().Set("uninstaller", "road", c.road);
      winplat::Programs().Set("uninstaller", "result", c.result);
      // On a virtual clock the wait for a late result gives up at once.
      if (std::string(c.road) == "never") winplat::Clock().SetUnix(1000000000);
      EXPECT_EQ(RunUninstaller(kUninstaller), c.expected);
      // The given line, then the handshake's options with the two handles it used.
      const auto lines = Recorded("Program");
      ASSERT_EQ(lines.size(), 1u);
      std::smatch handles;
      const std::regex options(" -unat -result=([0-9A-F]{8}) -done=([0-9A-F]{8})$");
      ASSERT_TRUE(std::regex_search(lines[0], handles, options)) << lines[0];
      EXPECT_EQ(lines[0].substr(0, handles.position(0)), kUninstaller);
      EXPECT_NE(handles[1], handles[2]);
      // A late result is recorded after its event is set: only the plain handshake's is
      // surely there by now.
      if (std::string(c.road) == "handshake") {
        EXPECT_THAT(Recorded("UninstallResult"), ::testing::ElementsAre(std::to_string(c.expected)));
      }
    }
  }
}

TEST(RunUninstaller, HandleValuesAsEightUpperCaseHexDigits) {
  FreshMachine machine;
  winplat::Programs().UseDefaults();
  winplat::Programs().Set("uninstaller", "result", "0");
  // Kernel handles are issued lowest free first, in steps of 4: take 4 .. 0x78.
  std::vector<HANDLE> taken;
  for (int i = 0; i < 30; ++i) taken.push_back(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  ASSERT_EQ(taken.back(), reinterpret_cast<HANDLE>(0x78));
  EXPECT_EQ(RunUninstaller(kUninstaller), 0u);
  const auto lines = Recorded("Program");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_THAT(lines[0], ::testing::EndsWith(" -unat -result=0000007C -done=00000080"));
  for (HANDLE h : taken) CloseHandle(h);
}

TEST(RunUninstaller, WhatCannotBeMadeOrStarted) {
  struct Case {
    const char* function;  // the layer call that fails
    const char* call;      // as the text names it
  } cases[] = {
      {"CreateFileMappingA", "CreateFileMapping()"},
      {"MapViewOfFile", "MapViewOfFile()"},
      {"CreateEventA", "CreateEvent()"},
      {"CreateProcessA", "CreateProcess()"},
  };
  for (const Case& c : cases) {
    FreshMachine machine;
    winplat::Programs().UseDefaults();
    winplat::Faults().Add(c.function, ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(InstallFailure([] { RunUninstaller(kUninstaller); }), FailedText(c.call, ERROR_NOT_ENOUGH_MEMORY))
        << c.function;
    EXPECT_TRUE(Recorded("Program").empty());
  }
}

}  // namespace

}  // namespace run_program_test
