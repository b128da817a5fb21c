// What the install steps' tests share: the run's options, a call run with its printed
// lines caught, and the machine as it was before, to compare after a rollback.
#pragma once

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "installer/install_errors.h"
#include "installer/install_options.h"
#include "testing/captured_output.h"
#include "testing/temp_dir.h"
#include "win/win.h"
#include "winplat/machine_diff.h"
#include "winplat/testing.h"

namespace steptest {

// The options of an installation into `installDir`, nothing recorded yet.
inline void SetOptions(const std::string& installDir, bool interactive = false, bool force = false,
                       bool noRollback = false) {
  InstallOptions& options = InstallOptions::Global();
  options.m_interactive = interactive;
  options.m_force = force;
  options.m_noRollback = noRollback;
  const auto ansi = [](const std::string& text) { return CodePageText(text, 0, kTextAll, GetACP()); };
  options.m_installDir = ansi(installDir);
  options.m_mainProgramPath = ansi(installDir + "\\Halvern.exe");
  options.m_uninstallerPath = ansi(installDir + "\\uninst.exe");
  options.m_uninstallParam = ansi("");
}

inline std::string UninstallParam() { return InstallOptions::Global().m_uninstallParam.Str(); }

// What a call printed and how it ended.
struct Outcome {
  std::string printed;
  std::optional<int> exit;  // a SilentExit's code
  std::string error;        // an InstallError's text
};

// Runs `call`, catching standard output, SilentExit and InstallError.
template <class Call>
Outcome Caught(Call call) {
  qtest::CapturedOutput streams;
  Outcome outcome;
  try {
    call();
  } catch (const SilentExit& e) {
    outcome.exit = e.Code();
  } catch (const InstallError& e) {
    outcome.error = e.what();
  }
  streams.End();
  outcome.printed = streams.Out();
  return outcome;
}

// The machine as it was when made; Diff lists what changed since. Its hive is written
// first (a key every profile has, the Session Manager's, made again), so that what a
// run seeds is not counted as the run's.
class MachineBefore {
 public:
  MachineBefore() : m_dir("before") {
    winplat::Registry().CreateKey("HKLM\\SYSTEM\\CurrentControlSet\\Control\\Session Manager");
    winplat::SnapshotMachine(m_dir.File("root"));
  }
  std::vector<std::string> Diff() const { return winplat::DiffMachines(m_dir.File("root"), winplat::RootPath()); }

 private:
  qtest::TempDir m_dir;
};

// A file of drive C: by its Windows path ("C:\T\A"), with its folders.
inline void MakeFile(const std::string& windowsPath, const std::string& bytes = "x") {
  std::string relative = windowsPath.substr(3);
  for (char& c : relative)
    if (c == '\\') c = '/';
  const std::filesystem::path host = winplat::RootFile("drive_c/" + relative);
  std::filesystem::create_directories(host.parent_path());
  qtest::WriteFile(host.string(), bytes);
}

inline std::string HostPath(const std::string& windowsPath) {
  std::string relative = windowsPath.substr(3);
  for (char& c : relative)
    if (c == '\\') c = '/';
  return winplat::RootFile("drive_c/" + relative);
}

inline bool Exists(const std::string& windowsPath) {
  return GetFileAttributesA(windowsPath.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace steptest
