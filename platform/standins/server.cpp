// The server program's stand-in: "-install" ends with its configured code;
// "-service" registers the program in ROOT/services.txt and "/unregserver" removes it.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/standins/standins.h"
#include "winplat/ini.h"
#include "winplat/machine.h"
#include "winplat/paths.h"
#include "winplat/programs.h"
#include "winplat/transcript.h"
#include "winplat/whole_files.h"

namespace winplat {

namespace {

bool HasOption(const ProgramContext& context, const char* option) {
  for (size_t i = 1; i < context.arguments.size(); ++i)
    if (EqualNoCase(context.arguments[i], option)) return true;
  return false;
}

// Changes the table under the machine's lock; without services there is no file, as
// before the first registration. 0, or the Windows code of a write that failed (the
// table is as it was then); a registration that goes needs no room on the disk.
DWORD ChangeServices(const std::function<bool(std::vector<std::string>&)>& change) {
  MachineLock lock;
  std::vector<std::string> services = Services();
  if (!change(services)) return 0;
  const std::string file = RootFile("services.txt");
  if (services.empty()) {
    std::remove(file.c_str());
    std::remove((file + ".reserve").c_str());
    return 0;
  }
  std::string text;
  for (const std::string& s : services) text += s + "\n";
  return WriteReservedFile(file, text, 0666) ? 0 : FileErrorFromErrno(errno);
}

}  // namespace

DWORD SettingCode(const std::string& section, const std::string& key) {
  return static_cast<DWORD>(std::strtoul(Programs().Setting(section, key, "0").c_str(), nullptr, 0));
}

void RecordStart(const ProgramContext& context) { Transcript().Append("Program", WideToHost(context.commandLine)); }

std::vector<std::string> Services() {
  std::vector<std::string> services;
  std::ifstream in(RootFile("services.txt"), std::ios::binary);
  std::string line;
  while (std::getline(in, line))
    if (!line.empty()) services.push_back(line);
  return services;
}

DWORD ServerProgram(ProgramContext& context) {
  RecordStart(context);
  const auto mine = [&](const std::string& s) { return EqualNoCase(s, context.image); };
  if (HasOption(context, "-service")) {
    DWORD code = SettingCode("server", "service");
    if (code == 0)
      code = ChangeServices([&](std::vector<std::string>& table) {
        if (std::any_of(table.begin(), table.end(), mine)) return false;
        table.push_back(context.image);
        return true;
      });
    return code;
  }
  if (HasOption(context, "/unregserver")) {
    DWORD code = SettingCode("server", "unregserver");
    if (code == 0)
      code = ChangeServices([&](std::vector<std::string>& table) { return std::erase_if(table, mine) > 0; });
    return code;
  }
  return HasOption(context, "-install") ? SettingCode("server", "install") : 0;
}

DWORD RecorderProgram(ProgramContext& context) {
  RecordStart(context);
  return SettingCode("recorder", "exit");
}

}  // namespace winplat
