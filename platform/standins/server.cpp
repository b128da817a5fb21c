// The server program's stand-in: "-install" ends with its configured code;
// "-service" registers the program in ROOT/services.txt and "/unregserver" removes it.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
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

std::string ServicesFile() { return RootFile("services.txt"); }

// The table, read as every machine file is; 0, or the code of a file that cannot be read
// (the transcript names it). No file is no service.
DWORD ReadServices(std::vector<std::string>& services) {
  services.clear();
  std::string text;
  if (const int error = ReadFileWhole(ServicesFile(), text))
    return error == ENOENT ? 0 : MachineFileFailure("read", ServicesFile(), error);
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) services.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return 0;
}

// Changes the table under the machine's lock; without services there is no file, as
// before the first registration. 0, or the Windows code of a lock that cannot be taken,
// of a table that cannot be read (it is left) or of a write that failed (the table is as
// it was then); a registration that goes needs no room on the disk.
DWORD ChangeServices(const std::function<bool(std::vector<std::string>&)>& change) {
  MachineLock lock;
  if (lock.Error()) return lock.Code();
  std::vector<std::string> services;
  if (DWORD code = ReadServices(services)) return code;
  if (!change(services)) return 0;
  const std::string file = ServicesFile();
  if (services.empty()) {
    std::remove(file.c_str());
    std::remove((file + ".reserve").c_str());
    return 0;
  }
  std::string text;
  for (const std::string& s : services) text += s + "\n";
  std::string failed;
  return WriteReservedFile(file, text, 0666, false, 0, &failed) ? 0 : MachineFileFailure("write", failed, errno);
}

}  // namespace

DWORD SettingCode(const std::string& section, const std::string& key) {
  return static_cast<DWORD>(std::strtoul(Programs().Setting(section, key, "0").c_str(), nullptr, 0));
}

void RecordStart(const ProgramContext& context) { Transcript().Append("Program", WideToHost(context.commandLine)); }

std::vector<std::string> Services() {
  std::vector<std::string> services;
  ReadServices(services);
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
