// Both products, the server's installer and the client's, run in this process on one
// machine, the stand-ins playing their programs.
#pragma once

#include <string>

#include "installer/client/trevalane_installer.h"
#include "installer/tests/installer_run.h"
#include "installer/tests/step_support.h"
#include "winplat/programs.h"

namespace bothtest {

// The settings files' extension both products associate.
inline const std::string kHsf = "HKLM\\SOFTWARE\\Classes\\.hsf";

struct Product {
  const char* name;
  runtest::Run (*run)(const std::string& folder);
  std::string folder;  // where it installs unless told
  std::string entry;
  std::string progId;  // of its ".hsf" settings files

  runtest::Run install(const std::string& in = "") const { return run(in.empty() ? folder : in); }
};

inline runtest::Run InstallServer(const std::string& folder) {
  return runtest::RunInstaller(" \"-installDir=" + folder + "\" -acceptEULA", true);
}

inline runtest::Run InstallClient(const std::string& folder) {
  std::u16string line =
      winplat::HostToWide("\"C:\\Setup\\TrevalaneInstaller.exe\" \"-installDir=" + folder + "\" -acceptEULA");
  runtest::Run run;
  run.out = steptest::Caught([&] { run.code = TrevalaneInstallerRun(line.data()); }).printed;
  return run;
}

inline const Product kServer{"server", InstallServer, "C:\\Program Files\\Quarvel Halvern", runtest::kEntry,
                             "Quarvel.Halvern.4.28.Settings"};
inline const Product kClient{"client", InstallClient, "C:\\T",
                             "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Trevalane",
                             "Quarvel.Trevalane.4.29.Settings"};

// A machine for both products.
struct Machine {
  Machine() { winplat::Programs().UseDefaults(); }
  runtest::Machine machine;
};

}  // namespace bothtest
