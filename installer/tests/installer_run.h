// A run of the server installer in this process: its command line set, what it prints
// on both streams caught, the exit code kept.
#pragma once

#include <string>
#include <vector>

#include "installer/halvern_installer.h"
#include "installer/tests/step_support.h"
#include "testing/captured_output.h"
#include "win/win.h"
#include "winplat/command_line.h"
#include "winplat/paths.h"
#include "winplat/registry.h"
#include "winplat/testing.h"
#include "zizer/os_version.h"

namespace runtest {

// The unattended line of a default install, the uninstall entry and the closing line.
inline constexpr char kDefaultLine[] = " \"-installDir=C:\\Program Files\\Quarvel Halvern\" -acceptEULA";
inline constexpr char kEntry[] = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Halvern";
inline constexpr char kCompleted[] = "Quarvel Halvern 4.28 installation completed.";

struct Run {
  int code = -1;
  std::string out;
  std::string err;
};

// HalvernInstallerMain with the command line "HalvernInstaller" + `arguments` (UTF-8).
// `merged`: standard error goes to `out` too, in the order written.
inline Run RunInstaller(const std::string& arguments, bool merged = false) {
  winplat::SetProcessCommandLine(winplat::HostToWide("HalvernInstaller" + arguments));
  qtest::CapturedOutput streams(merged ? qtest::CapturedOutput::kBothMerged : qtest::CapturedOutput::kBothApart);
  Run run;
  run.code = HalvernInstallerMain();
  // The Windows version the run read stays in the process: later cases read their own.
  *OsVersionCache::Instance() = OsVersion();
  streams.End();
  run.out = streams.Out();
  run.err = streams.Err();
  return run;
}

// What the machine holds beyond `before`, less what a failed run may leave: the maker's
// key and the settings files' ProgID tree.
inline std::vector<std::string> Left(const steptest::MachineBefore& before) {
  std::vector<std::string> lines = before.Diff();
  std::erase_if(lines, [](const std::string& line) {
    return line == "key added: HKLM [SOFTWARE\\Quarvel]" ||
           line.starts_with("key added: HKLM [SOFTWARE\\Classes\\Quarvel.Halvern.4.28.Settings");
  });
  return lines;
}

// The lines of a text, without their line feeds.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end = text.find('\n'); end != std::string::npos; start = end + 1, end = text.find('\n', start))
    lines.push_back(text.substr(start, end - start));
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// A REG_SZ value as text; "<missing>" when it is not there.
inline std::string RegText(const std::string& key, const std::string& name) {
  const auto value = winplat::Registry().GetValue(key, name);
  if (!value) return "<missing>";
  std::string text(value->data.begin(), value->data.end());
  if (!text.empty() && text.back() == '\0') text.pop_back();
  return text;
}

// A machine for installer runs: nothing on the host reachable, its hive written (a key
// every profile has, the Session Manager's, made again).
struct Machine {
  explicit Machine(const std::string& profile = winplat::kDefaultProfile) : machine(profile) {
    machine.SetProfileValue("drives", "host", "none");
    winplat::Registry().CreateKey("HKLM\\SYSTEM\\CurrentControlSet\\Control\\Session Manager");
  }
  winplat::testing::FreshMachine machine;
};

}  // namespace runtest
