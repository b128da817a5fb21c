// The uninstaller's stand-in. Its line names a site ("<uninst> Halvern -unat
// -result=0000007C -done=00000080"); it reads the site's "UninstallParam", undoes what
// the options ask (only on the machine's own drives and below HKEY_LOCAL_MACHINE) and
// reports 0, 13 when something stayed, or 12 when the site is unknown: through the
// handshake when its line names a mapping and an event that reached it (result in the
// mapping, event set, exit code 1), else as its exit code. A run of its own (not an
// installer's, "-unat") first waits its turn among the machine's setups (setup_turn.h);
// an installer's works in its installer's turn, and stops before its next change once
// that installer is gone (killed), reporting 13.
//
// Its own file cannot go while it runs (own_file.cpp): it goes last, after the site's
// uninstall entry. While something stayed that another run may still remove (a change
// that failed: a full disk, a file in use, a denied key), the entry and the file stay,
// so that running it again finishes the work; an option it refuses does not keep them.
// A folder that holds what is not the site's (another product's folder, a user's file)
// stays, and is no failure. A program it could not unregister stays with them. A shared
// extension (-rstFileAssoc with -shareResWith) goes back to the other installed
// product's ProgID, and one that names another ProgID stays.
//
// ROOT/programs.ini [uninstaller]: result= replaces the result; road= exit (always the
// exit code), handshake (the default), late (exit 1 first; a child it leaves behind
// delivers the result), never (exit 1, no result); kill=N: the stand-in kills itself
// before its Nth change, as a kill from outside would (in process it stops there and
// ends with 137, a killed program's status); stop=N: a program stops itself (SIGSTOP)
// before its Nth change, as a stop from outside would, and goes on at SIGCONT.
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/standins/own_file.h"
#include "platform/standins/server_class.h"
#include "platform/standins/setup_turn.h"
#include "platform/standins/standins.h"
#include "win/win.h"
#include "winplat/ini.h"
#include "winplat/paths.h"
#include "winplat/registry.h"
#include "winplat/transcript.h"
#include "winplat/whole_files.h"

namespace winplat {

namespace {

const char* const kUninstallKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
const char* const kMachineRoot = "HKEY_LOCAL_MACHINE\\";

constexpr DWORD kDone = 0;
constexpr DWORD kNoInformation = 12;
constexpr DWORD kPartly = 13;

// A killed program's status.
constexpr DWORD kKilled = 128 + SIGKILL;

// How the in-process stand-in stops where a program is killed.
struct Killed {};

// How a run stops whose installer is gone.
struct Stopped {};

// The turn among the setups an installer's run works in: its installer's, the program
// that started it. A killed installer's turn is gone (another setup may have it now),
// though its uninstaller, a program of its own, goes on. Run in the installer's
// process, the uninstaller cannot outlive it.
class InstallerTurn {
 public:
  explicit InstallerTurn(bool watched) : m_installer(watched ? getppid() : 0) {}
  bool Gone() const { return m_installer != 0 && getppid() != m_installer; }

 private:
  const pid_t m_installer;
};

// What became of one option: done (or nothing was left to do, or all that is left is not
// the site's), stays for good (refused), or failed where another run may succeed.
enum class Outcome { kDone, kStays, kRetry };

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

bool Missing(const std::string& path) {
  return GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES &&
         (GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND);
}

// A removal's outcome from the call's error: a file or folder that is not there is gone.
Outcome Removed(BOOL ok, DWORD error) {
  return ok || error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? Outcome::kDone : Outcome::kRetry;
}

Outcome FromCode(DWORD code) {
  return code == ERROR_SUCCESS || code == ERROR_FILE_NOT_FOUND ? Outcome::kDone : Outcome::kRetry;
}

// The class of a module that is gone (deleted by hand) goes back by the module's own
// rule, as its unregistration would have done.
Outcome UnregisterMissingServer(const std::string& path) {
  return UnregisterServerClass(path) >= 0 ? Outcome::kDone : Outcome::kRetry;
}

Outcome UnregisterServer(const std::string& path) {
  if (Missing(path)) return UnregisterMissingServer(path);
  HMODULE module = LoadLibraryA(path.c_str());
  if (!module) return Outcome::kRetry;
  auto entry = reinterpret_cast<LONG(WINAPI*)()>(GetProcAddress(module, "DllUnregisterServer"));
  bool done = entry && entry() >= 0;
  FreeLibrary(module);
  return done ? Outcome::kDone : Outcome::kRetry;
}

// A program that is gone was unregistered before its file went.
Outcome UnregisterService(const std::string& path) {
  if (Missing(path)) return Outcome::kDone;
  std::string line = "\"" + path + "\" /unregserver";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return Outcome::kRetry;
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  return code == 0 ? Outcome::kDone : Outcome::kRetry;
}

// "-rstFileAssoc=.ext:ProgID" as its extension and ProgID.
struct Association {
  std::string extension, progId;
};

std::optional<Association> ParseAssociation(const std::string& value) {
  const size_t colon = value.find(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == value.size()) return std::nullopt;
  return Association{value.substr(0, colon), value.substr(colon + 1)};
}

std::string ClassesKey(const std::string& name) { return "SOFTWARE\\Classes\\" + name; }

bool MachineKeyExists(const std::string& path) {
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// The ProgID the installed site `site` associates `extension` with: its entry's own
// -rstFileAssoc names it, and the ProgID's key is there.
std::optional<std::string> ProgIdOfSite(const std::string& site, const std::string& extension) {
  const auto param = ReadText(HKEY_LOCAL_MACHINE, kUninstallKey + site, "UninstallParam");
  if (!param) return std::nullopt;
  for (const auto& [name, value] : ParseOptions(*param)) {
    const auto association = ParseAssociation(value);
    if (name == "rstFileAssoc" && association && EqualNoCase(association->extension, extension) &&
        MachineKeyExists(ClassesKey(association->progId)))
      return association->progId;
  }
  return std::nullopt;
}

Outcome SetDefaultText(const std::string& path, const std::string& text) {
  HKEY key;
  LONG code = RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_SET_VALUE, &key);
  if (code != ERROR_SUCCESS) return FromCode(code);
  code = RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                        static_cast<DWORD>(text.size() + 1));
  RegCloseKey(key);
  return code == ERROR_SUCCESS ? Outcome::kDone : Outcome::kRetry;
}

// "-rstFileAssoc=.ext:ProgID": while the extension names the ProgID, it goes back to the
// ProgID of a site of `sharers` installed with its own association for it, else its key
// goes. An extension that names another ProgID stays as it is. Decided and written under
// the machine's lock, so that no other program's change of these keys comes between.
Outcome RestoreAssociation(const std::string& value, const std::vector<std::string>& sharers) {
  const auto association = ParseAssociation(value);
  if (!association) return Outcome::kStays;
  const MachineLock lock;
  if (lock.Error()) return Outcome::kRetry;
  const std::string key = ClassesKey(association->extension);
  const auto current = ReadText(HKEY_LOCAL_MACHINE, key, nullptr);
  if (!current || !EqualNoCase(*current, association->progId)) return Outcome::kDone;
  for (const std::string& site : sharers) {
    const auto other = ProgIdOfSite(site, association->extension);
    if (other && !EqualNoCase(*other, association->progId)) return SetDefaultText(key, *other);
  }
  return FromCode(DeleteKeyTree(kMachineRoot + key));
}

// Whether `path` is the key of an extension that a -rstFileAssoc option deals with.
bool AssociationKey(const std::vector<std::pair<std::string, std::string>>& options, const std::string& path) {
  for (const auto& [name, value] : options) {
    const auto association = ParseAssociation(value);
    if (name == "rstFileAssoc" && association && EqualNoCase(path, kMachineRoot + ClassesKey(association->extension)))
      return true;
  }
  return false;
}

bool BelowMachineRoot(const std::string& path) {
  const size_t n = std::strlen(kMachineRoot);
  return path.size() > n && EqualNoCase(path.substr(0, n), kMachineRoot);
}

// One run of the uninstaller over a site's options.
class Uninstall {
 public:
  Uninstall(const std::string& site, const std::string& image, unsigned killAt, unsigned stopAt, bool inProcess,
            const InstallerTurn& turn)
      : m_entry(kUninstallKey + site),
        m_image(image),
        m_killAt(killAt),
        m_stopAt(stopAt),
        m_inProcess(inProcess),
        m_turn(turn) {}

  // 0, 12 or 13.
  DWORD Run() {
    auto param = ReadText(HKEY_LOCAL_MACHINE, m_entry, "UninstallParam");
    if (!param) return kNoInformation;
    const auto options = ParseOptions(*param);
    // A program whose unregistration failed stays, so that the run that finishes the
    // work can still unregister it.
    std::vector<std::string> stillRegistered;
    const auto unregister = [&](Outcome (*action)(const std::string&)) {
      return [&stillRegistered, action](const std::string& path) {
        const Outcome outcome = action(path);
        if (outcome != Outcome::kDone) stillRegistered.push_back(path);
        return outcome;
      };
    };
    Each(options, {"unregSvr"}, unregister(UnregisterServer));
    Each(options, {"unregSvc"}, unregister(UnregisterService));
    std::vector<std::string> sharers;
    for (const auto& [name, value] : options)
      if (name == "shareResWith") sharers.push_back(value);
    Each(options, {"rstFileAssoc"}, [&](const std::string& value) { return RestoreAssociation(value, sharers); });
    Each(options, {"delFile", "delMainFile"}, [&](const std::string& path) {
      for (const std::string& program : stillRegistered)
        if (SamePath(program, path)) return Outcome::kRetry;
      return DeleteOne(path);
    });
    bool entryOption = false;
    Each(options, {"delRegKey"}, [&](const std::string& path) {
      if (!BelowMachineRoot(path)) return Outcome::kStays;
      if (AssociationKey(options, path)) return Outcome::kDone;  // -rstFileAssoc decided
      if (EqualNoCase(path, kMachineRoot + m_entry)) {
        entryOption = true;  // last of all
        return Outcome::kDone;
      }
      return FromCode(DeleteKeyTree(path));
    });
    RemoveFolders(options);
    // The entry goes only when nothing stayed that another run may remove: the run
    // that finishes the work starts from it.
    if (!m_retry) m_own.Schedule([this] { BeforeChange(); });
    if (!m_retry && m_own.Failed()) Note(Outcome::kRetry, "-delFile=" + m_own.Path());
    if (!m_retry && entryOption) {
      BeforeChange();
      Note(FromCode(DeleteKeyTree(kMachineRoot + m_entry)), "-delRegKey=" + std::string(kMachineRoot) + m_entry);
    }
    if (!m_retry)
      for (const std::string& stayed : m_own.Remove([this] { BeforeChange(); })) Note(Outcome::kStays, stayed);
    return m_stayed ? kPartly : kDone;
  }

 private:
  template <class Action>
  void Each(const std::vector<std::pair<std::string, std::string>>& options, std::initializer_list<const char*> names,
            Action action) {
    for (const auto& [name, value] : options)
      for (const char* wanted : names)
        if (name == wanted) {
          BeforeChange();
          Note(action(value), "-" + name + "=" + value);
        }
  }

  Outcome DeleteOne(const std::string& path) {
    if (!OnMachineDrive(path)) return Outcome::kStays;
    if (DeleteFileA(path.c_str())) return Outcome::kDone;
    const DWORD error = GetLastError();
    if (error == ERROR_ACCESS_DENIED && m_own.Claim(path, m_image)) return Outcome::kDone;
    return Removed(FALSE, error);
  }

  // Folders deepest first: a folder's sub-folders (longer paths) go before it, whatever
  // the order the options name them in. A folder that holds this program's own file
  // goes after it; one that holds anything else stays, as it is not the site's alone
  // (what of the site stayed in it counted already).
  void RemoveFolders(const std::vector<std::pair<std::string, std::string>>& options) {
    std::vector<std::string> folders;
    for (const auto& [name, value] : options)
      if (name == "delDir") folders.push_back(value);
    std::stable_sort(folders.begin(), folders.end(),
                     [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    for (const std::string& path : folders) {
      BeforeChange();
      Outcome outcome = Outcome::kStays;
      if (OnMachineDrive(path)) {
        const BOOL removed = RemoveDirectoryA(path.c_str());
        const DWORD error = GetLastError();
        if (!removed && error == ERROR_DIR_NOT_EMPTY) {
          m_own.ClaimFolder(path);
          outcome = Outcome::kDone;
        } else {
          outcome = Removed(removed, error);
        }
      }
      Note(outcome, "-delDir=" + path);
    }
  }

  void Note(Outcome outcome, const std::string& option) {
    if (outcome == Outcome::kDone) return;
    m_stayed = true;
    m_retry = m_retry || outcome == Outcome::kRetry;
    Transcript().Append("UninstallStayed", option);
  }

  void BeforeChange() {
    ++m_changes;
    if (m_changes == m_killAt) {
      if (m_inProcess) throw Killed{};
      std::raise(SIGKILL);
    }
    if (m_changes == m_stopAt && !m_inProcess) std::raise(SIGSTOP);
    // No change once the turn it works in is gone.
    if (m_turn.Gone()) throw Stopped{};
  }

  const std::string m_entry;
  const std::string m_image;
  const unsigned m_killAt;
  const unsigned m_stopAt;
  const bool m_inProcess;
  const InstallerTurn& m_turn;
  unsigned m_changes = 0;
  OwnFile m_own;
  bool m_stayed = false;
  bool m_retry = false;
};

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
  bool installerRun = false;  // an installer's run ("-unat"): it holds the setups' turn
  for (size_t i = 1; i < context.arguments.size(); ++i) {
    const std::string& argument = context.arguments[i];
    installerRun = installerRun || EqualNoCase(argument, "-unat");
    if (HANDLE h = HandleOption(argument, "-result=")) resultMapping = h;
    if (HANDLE h = HandleOption(argument, "-done=")) doneEvent = h;
    if (site.empty() && !argument.empty() && argument[0] != '-') site = argument;
  }
  const InstallerTurn installer(installerRun && !context.inProcess);
  const auto hook = [](const char* name) {
    return static_cast<unsigned>(std::strtoul(Programs().Setting("uninstaller", name).c_str(), nullptr, 10));
  };
  std::optional<SetupTurn> turn;
  if (!installerRun && turn.emplace().Code()) return turn->Code();
  DWORD result = kNoInformation;
  try {
    if (!site.empty())
      result = Uninstall(site, context.image, hook("kill"), hook("stop"), context.inProcess, installer).Run();
  } catch (const Killed&) {
    return kKilled;
  } catch (const Stopped&) {
    Transcript().Append("UninstallStopped", "its installer is gone");
    result = kPartly;
  }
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
