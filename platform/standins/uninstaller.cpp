// The uninstaller's stand-in. Its line names a site ("<uninst> Halvern -unat
// -result=0000007C -done=00000080"); it reads the site's "UninstallParam", undoes what
// the options ask (only on the machine's own drives and below HKEY_LOCAL_MACHINE) and
// reports 0, 13 when something stayed, or 12 when the site is unknown: through the
// handshake when its line names a mapping and an event that reached it (result in the
// mapping, event set, exit code 1), else as its exit code.
//
// ROOT/programs.ini [uninstaller]: result= replaces the result; road= exit (always the
// exit code), handshake (the default), late (exit 1 first; a child it leaves behind
// delivers the result), never (exit 1, no result).
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/standins/standins.h"
#include "win/win.h"
#include "winplat/ini.h"
#include "winplat/paths.h"
#include "winplat/registry.h"
#include "winplat/transcript.h"

namespace winplat {

namespace {

const char* const kUninstallKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
const char* const kMachineRoot = "HKEY_LOCAL_MACHINE\\";

constexpr DWORD kDone = 0;
constexpr DWORD kNoInformation = 12;
constexpr DWORD kPartly = 13;

std::optional<std::string> ReadText(HKEY root, const std::string& path, const char* name) {
  HKEY key;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return std::nullopt;
  char data[4096] = {};
  DWORD size = sizeof data - 1, type = 0;
  LONG code = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
  RegCloseKey(key);
  if (code != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return std::nullopt;
  return std::string(data);
}

// The options of an uninstall-parameter text: each "-name=value", most of them quoted,
// values as written (no escapes).
std::vector<std::pair<std::string, std::string>> ParseOptions(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> options;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    size_t end;
    std::string option;
    if (text[i] == '"') {
      end = text.find('"', i + 1);
      option = text.substr(i + 1, end == std::string::npos ? end : end - i - 1);
      i = end == std::string::npos ? text.size() : end + 1;
    } else {
      end = text.find(' ', i);
      option = text.substr(i, end == std::string::npos ? end : end - i);
      i = end == std::string::npos ? text.size() : end;
    }
    size_t eq = option.find('=');
    if (option.size() > 1 && option[0] == '-')
      options.emplace_back(option.substr(1, eq == std::string::npos ? eq : eq - 1),
                           eq == std::string::npos ? "" : option.substr(eq + 1));
  }
  return options;
}

// A path on one of the machine's drives (not the host's, not a share).
bool OnMachineDrive(const std::string& path) {
  std::u16string full = FullWindowsPath(AnsiToWide(path.c_str()));
  return full.size() >= 3 && full[1] == u':' && full[0] != HostDriveLetter();
}

bool Gone(BOOL ok) {
  DWORD error = GetLastError();
  return ok || error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

bool UnregisterServer(const std::string& path) {
  HMODULE module = LoadLibraryA(path.c_str());
  if (!module) return false;
  auto entry = reinterpret_cast<LONG(WINAPI*)()>(GetProcAddress(module, "DllUnregisterServer"));
  bool done = entry && entry() >= 0;
  FreeLibrary(module);
  return done;
}

bool UnregisterService(const std::string& path) {
  std::string line = "\"" + path + "\" /unregserver";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return false;
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  return code == 0;
}

// "-rstFileAssoc=.ext:ProgID": the extension key goes while it still names the ProgID.
bool RestoreAssociation(const std::string& value) {
  size_t colon = value.find(':');
  if (colon == std::string::npos) return false;
  std::string key = "SOFTWARE\\Classes\\" + value.substr(0, colon);
  auto current = ReadText(HKEY_LOCAL_MACHINE, key, nullptr);
  if (!current || !EqualNoCase(*current, value.substr(colon + 1))) return true;
  DWORD code = DeleteKeyTree(kMachineRoot + key);
  return code == ERROR_SUCCESS || code == ERROR_FILE_NOT_FOUND;
}

bool DeleteKey(const std::string& path) {
  if (path.size() <= std::strlen(kMachineRoot) || !EqualNoCase(path.substr(0, std::strlen(kMachineRoot)), kMachineRoot))
    return false;
  DWORD code = DeleteKeyTree(path);
  return code == ERROR_SUCCESS || code == ERROR_FILE_NOT_FOUND;
}

// Undoes the site's installation: 0, 12 or 13.
DWORD Uninstall(const std::string& site) {
  auto param = site.empty() ? std::nullopt : ReadText(HKEY_LOCAL_MACHINE, kUninstallKey + site, "UninstallParam");
  if (!param) return kNoInformation;
  const auto options = ParseOptions(*param);
  bool stayed = false;
  auto each = [&](std::initializer_list<const char*> names, auto action) {
    for (const auto& [name, value] : options)
      for (const char* wanted : names)
        if (name == wanted && !action(value)) {
          stayed = true;
          Transcript().Append("UninstallStayed", "-" + name + "=" + value);
        }
  };
  each({"unregSvr"}, UnregisterServer);
  each({"unregSvc"}, UnregisterService);
  each({"rstFileAssoc"}, RestoreAssociation);
  each({"delFile", "delMainFile"},
       [](const std::string& path) { return OnMachineDrive(path) && Gone(DeleteFileA(path.c_str())); });
  each({"delRegKey"}, DeleteKey);
  // Folders deepest first: a folder's sub-folders (longer paths) go before it, whatever
  // the order the options name them in.
  std::vector<std::string> folders;
  for (const auto& [name, value] : options)
    if (name == "delDir") folders.push_back(value);
  std::stable_sort(folders.begin(), folders.end(),
                   [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  for (const std::string& path : folders)
    if (!OnMachineDrive(path) || !Gone(RemoveDirectoryA(path.c_str()))) {
      stayed = true;
      Transcript().Append("UninstallStayed", "-delDir=" + path);
    }
  return stayed ? kPartly : kDone;
}

HANDLE HandleOption(const std::string& argument, const char* prefix) {
  size_t n = std::strlen(prefix);
  if (argument.size() <= n || !EqualNoCase(argument.substr(0, n), prefix)) return nullptr;
  return reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(std::strtoul(argument.c_str() + n, nullptr, 16)));
}

}  // namespace

DWORD UninstallerProgram(ProgramContext& context) {
  RecordStart(context);
  std::string site;
  HANDLE resultMapping = nullptr, doneEvent = nullptr;
  for (size_t i = 1; i < context.arguments.size(); ++i) {
    const std::string& argument = context.arguments[i];
    if (HANDLE h = HandleOption(argument, "-result=")) resultMapping = h;
    if (HANDLE h = HandleOption(argument, "-done=")) doneEvent = h;
    if (site.empty() && !argument.empty() && argument[0] != '-') site = argument;
  }
  DWORD result = Uninstall(site);
  std::string forced = Programs().Setting("uninstaller", "result");
  if (!forced.empty()) result = static_cast<DWORD>(std::strtoul(forced.c_str(), nullptr, 0));

  const std::string road = Programs().Setting("uninstaller", "road", "handshake");
  if (EqualNoCase(road, "exit") || !context.Reaches(resultMapping) || !context.Reaches(doneEvent)) return result;
  void* view = MapViewOfFile(resultMapping, FILE_MAP_WRITE, 0, 0, sizeof result);
  if (!view) return result;
  auto deliver = [view, doneEvent, result] {
    std::memcpy(view, &result, sizeof result);
    UnmapViewOfFile(view);
    SetEvent(doneEvent);
    Transcript().Append("UninstallResult", std::to_string(result));
  };
  if (EqualNoCase(road, "late"))
    context.afterExit(deliver);
  else if (EqualNoCase(road, "never"))
    UnmapViewOfFile(view);
  else
    deliver();
  return 1;
}

}  // namespace winplat
