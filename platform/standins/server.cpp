// The server program's stand-in: "-install" ends with its configured code;
// "-service" registers the program in ROOT/services.txt and "/unregserver" removes it.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/standins/standins.h"
#include "winplat/ini.h"
#include "winplat/machine.h"
#include "winplat/paths.h"
#include "winplat/programs.h"
#include "winplat/transcript.h"

namespace winplat {

namespace {

bool HasOption(const ProgramContext& context, const char* option) {
  for (size_t i = 1; i < context.arguments.size(); ++i)
    if (EqualNoCase(context.arguments[i], option)) return true;
  return false;
}

// The table; without services there is no file, as before the first registration.
void WriteServices(const std::vector<std::string>& services) {
  if (services.empty()) {
    std::remove(RootFile("services.txt").c_str());
    return;
  }
  std::string text;
  for (const std::string& s : services) text += s + "\n";
  WriteFileWhole(RootFile("services.txt"), text);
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
  std::vector<std::string> services = Services();
  if (HasOption(context, "-service")) {
    DWORD code = SettingCode("server", "service");
    bool listed = false;
    for (const std::string& s : services) listed = listed || EqualNoCase(s, context.image);
    if (code == 0 && !listed) {
      services.push_back(context.image);
      WriteServices(services);
    }
    return code;
  }
  if (HasOption(context, "/unregserver")) {
    DWORD code = SettingCode("server", "unregserver");
    if (code == 0) {
      std::erase_if(services, [&](const std::string& s) { return EqualNoCase(s, context.image); });
      WriteServices(services);
    }
    return code;
  }
  return HasOption(context, "-install") ? SettingCode("server", "install") : 0;
}

DWORD RecorderProgram(ProgramContext& context) {
  RecordStart(context);
  return SettingCode("recorder", "exit");
}

}  // namespace winplat
