/*
 * Runs the installer from start to exit code. It resets the global InstallOptions, reads options
 * only in non-interactive runs, checks administrator rights and the OS version, then either shows
 * the dialog or requires -acceptEULA before changing the machine. ChangeMachine builds each
 * install step as a local in a fixed order and commits them only after the main program's -install
 * run returns zero; a throw before the commits leaves them uncommitted, and C++ destroys them in
 * reverse order, which the code's own comment says rolls the machine back. Every failure becomes
 * an exit code: SilentExit carries its own, CmdLine::Err gives 201 and any other exception 150.
 * InstallOptions is shared by the helpers here and is bound to the command line only while the
 * main try block runs.
 */
#include "installer/halvern_installer.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "VoRarEzu/bad_alloc.h"
#include "VoRarEzu/path_utils.h"
#include "VoRarEzu/structured_exception.h"
#include "VoRarEzu/text/text.h"
#include "config/store/instance_names.h"
#include "installer/account_tests.h"
#include "installer/association_step.h"
#include "installer/cmd_line.h"
#include "installer/console.h"
#include "installer/dialog_stand_in.h"
#include "installer/directory_step.h"
#include "installer/file_step.h"
#include "installer/install_dir_security.h"
#include "installer/install_errors.h"
#include "installer/install_options.h"
#include "installer/installed_sites.h"
#include "installer/installer_dialog.h"
#include "installer/lzma_stream_writer.h"
#include "installer/maker_key.h"
#include "installer/previous_install.h"
#include "installer/product_texts.h"
#include "installer/random_guard.h"
#include "installer/resources.h"
#include "installer/run_program.h"
#include "installer/server_step.h"
#include "installer/service_step.h"
#include "installer/setup_guard.h"
#include "installer/shell_folders.h"
#include "installer/start_menu_shortcuts.h"
#include "installer/uninstaller_step.h"
#include "win/crt.h"
#include "win/shell.h"
#include "win/win.h"
#include "zizer/os_version.h"

namespace {

// Options may start with a slash, as the "/Force" in CheckOsVersion's message shows.
constexpr int kCmdLineFlags = CmdLine::kBackslashEscapes | CmdLine::kDoubledQuotes | CmdLine::kSlashOptions;
// The longest control-panel command line that is started.
constexpr size_t kControlPanelLineLimit = 260;

// Written by PrintError, which adds no line feed, so the text ends with its own.
const char kEulaMissing[] =
    "Missing -acceptEULA parameter to indicate your acceptance of the Halvern End-User License Agreement. Please run "
    "this installer without parameters to read the EULA, then supply the -acceptEULA parameter for unattended "
    "installation.\n";

CodePageText Ansi(const std::string& text) { return CodePageText(text, 0, kTextAll, GetACP()); }

std::string Join(const std::string& folder, const char* name) { return folder + "\\" + name; }

void PrintUsage() {
  const std::string& usage = UsageText();
  size_t start = 0;
  // Each line is printed up to its line feed, and text after the last one is not printed: for
  // "a\nb\nc", end=1 prints "a", start=2 and end=3 print "b", then find returns npos and "c" is
  // not printed.
  for (size_t end = usage.find('\n'); end != std::string::npos; start = end + 1, end = usage.find('\n', start))
    PrintLine(usage.substr(start, end - start));
}

// Standard error, converted for the console as every printed line is; no line feed added.
void PrintError(const std::string& text) {
  // Converted exactly like PrintLine's output, so standard error and standard output share the
  // console's code page.
  const CodePageText converted = ConsoleText(Ansi(text));
  std::fwrite(converted.Data(), 1, converted.Length(), stderr);
  std::fflush(stderr);
}

void CheckAdministrator() {
  if (IsAdministrator(true)) return;
  // The line is printed in every mode; the box is added only when interactive, and both come
  // before exit 131.
  PrintLine("This program must be run by a user with administrator privileges, aborting.");
  if (InstallOptions::Global().m_interactive)
    MessageBoxA(nullptr, "This program must be run by a user with administrator privileges.", "Installation Aborted",
                MB_ICONERROR);
  throw SilentExit(131);
}

void CheckOsVersion() {
  // NT 4.0 or later passes silently; an older system is asked (interactive), warned (-force) or
  // refused, and both refusals end with 130.
  if (OsVersionCache::Instance()->IsAtLeast(VER_PLATFORM_WIN32_NT, 4, 0)) return;
  const InstallOptions& options = InstallOptions::Global();
  if (options.m_interactive) {
    // MB_DEFBUTTON2 makes No the default button, so pressing Enter ends the run with 130.
    if (MessageBoxA(nullptr,
                    "The minimum requirement for installing Halvern is Windows NT 4.0.\n"
                    "Does your system meet Halvern minimum requirements?",
                    "Unsupported OS Version Detected", MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES)
      return;
    throw SilentExit(130);
  }
  if (options.m_force) {
    PrintLine("Warning: Halvern requires Windows NT 4.0, or higher");
    return;
  }
  PrintLine("Halvern requires Windows NT 4.0, or higher (use /Force flag to override version checking), aborting");
  throw SilentExit(130);
}

// The control panel, not waited for; a line too long to start whole is not started.
void StartControlPanel() {
  std::string line = "\"" + Join(InstallOptions::Global().m_installDir.Str(), kControlPanelName) + "\" -FirstTime";
  // A line longer than kControlPanelLineLimit (260) skips the panel entirely rather than starting
  // a cut-off path.
  if (line.size() > kControlPanelLineLimit) return;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // CreateProcessA takes a writable command line, hence line.data() rather than c_str().
  if (CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    // Both handles are closed at once: the panel is never waited for, and a failed start is
    // ignored.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
}

// The folder the dialog offers: the default site's, else the first installed site's,
// else the product's folder in Program Files.
std::string DefaultInstallFolder(const std::vector<InstalledSite>& sites) {
  // _strcmpi makes the match ignore case, and the default site wins even when it is not first in
  // the list.
  for (const InstalledSite& site : sites)
    if (_strcmpi(site.name.c_str(), kProductWord) == 0) return site.installDir;
  if (!sites.empty()) return sites.front().installDir;
  return Join(GetProgramFilesFolder(), kProductFullName);
}

// What the installation changes on the machine, in the setups' turn; throws to end, the
// machine rolled back.
void ChangeMachine(const CodePageText& settingsFile) {
  InstallOptions& options = InstallOptions::Global();
  // Declared first, the guard is destroyed last, after every step below.
  const SetupGuard guard;
  const std::string folder = options.m_installDir.Str();

  InstallDirSecurity security;
  security.CheckVolumeSupportsAcls();
  CreateMakerRegistryKey();
  const std::string site = SiteNameFromDirectory(kProductWord, folder);
  SetInstanceName(Ansi(site));
  const bool defaultSite = site == kProductWord;
  // Any earlier installation of the same site is removed before this one's files are written.
  UninstallPreviousInstallation(SiteInstallation(site));
  if (defaultSite) options.m_uninstallParam = Ansi("\"-shareResWith=Trevalane\"");
  // Set before the steps that read them: InstallFileStep with an empty path writes to
  // m_uninstallerPath, and the service step takes m_mainProgramPath.
  options.m_mainProgramPath = Ansi(Join(folder, kMainProgramName));
  options.m_uninstallerPath = Ansi(Join(folder, kUninstallerName));

  security.SecureInstallDirectory();
  WriteFilesFromLzmaStream archive;
  archive.Write(kArchiveResource, folder);
  InstallFileStep uninstallerFile(kUninstallerResource, "");
  const std::string startMenuFolder = GetUserProgramsFolder() + "\\Quarvel " + site;
  // Missing parents of the Start menu folder get default security; the folder itself gets null,
  // that is, inherited security.
  CreateDirectoryStep startMenu(startMenuFolder, nullptr, CreateDirectoryStep::kParentsDefaultSecurity);
  StartMenuShortcuts shortcuts(startMenuFolder);
  const RegisterFileAssociationStep::Verbs verbs{{"Manage", "\"" + Join(folder, kSettingsProgramName) + "\" \"%1\""}};
  std::unique_ptr<RegisterFileAssociationStep> association;
  // Only the default site registers the settings-file association and adds
  // "-rstFileAssoc=<extension>:..." to the uninstall parameters so that the uninstaller can reset
  // it.
  if (defaultSite) {
    association = std::make_unique<RegisterFileAssociationStep>("Quarvel." + site + "." + kProductVersion + ".Settings",
                                                                kSettingsFileExtension, "Quarvel Halvern settings file",
                                                                Join(folder, kSettingsProgramName) + ",3", verbs);
    options.m_uninstallParam = Ansi(options.m_uninstallParam.Str() + " \"-rstFileAssoc=" + kSettingsFileExtension +
                                    ":Quarvel.Halvern." + kProductVersion + ".Settings\"");
  }
  RegisterServiceStep service(options.m_mainProgramPath.Str());
  RegisterServerStep server(Join(folder, kConfigServerName));
  RegisterUninstallerStep uninstaller(site, "Quarvel " + site + " " + kProductVersion + " (remove only)",
                                      kProductVersion);

  // The path quoted: unquoted, a folder with blanks would start "C:\Program.exe" first.
  std::string command = QuoteArgument(options.m_mainProgramPath).Str() + " -install";
  if (options.m_force) command += " -force";
  if (options.m_interactive) command += " -interactive";
  if (settingsFile.Length() != 0) command += " -settingsFile=" + QuoteArgument(settingsFile).Str();
  // A nonzero exit code from the main program becomes this run's exit code, and the SilentExit
  // skips every commit below.
  if (const DWORD code = RunAndWait(command, true, false)) throw SilentExit(static_cast<int>(code));
  // The shell is told that file associations changed once the main program has finished.
  SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);

  // Committed in the reverse order of construction, latest step first.
  server.Commit();
  service.Commit();
  uninstaller.Commit();
  if (association) association->Commit();
  shortcuts.Commit();
  startMenu.Commit();
  uninstallerFile.Commit();
  archive.Commit();
  security.Commit();
}

// Steps 5 onwards of the run, after the command line and the checks; throws to end.
// The completion box waits for the user after the turn is given up.
void Install(const CodePageText& settingsFile, bool& startControlPanel) {
  InstallOptions& options = InstallOptions::Global();
  if (options.m_interactive) {
    // The list is kept in a local so that its address can be given to the dialog in params.
    std::vector<InstalledSite> sites = ReadInstalledSites(kProductWord);
    options.m_installDir = Ansi(DefaultInstallFolder(sites));
    // The dialog writes the EULA acceptance, the folder and the panel choice back through these
    // pointers.
    InstallerDialogParams params{&options.m_acceptEula, &options.m_installDir, &startControlPanel, &sites};
    // When a DialogStandIn is set, its result is taken in place of the real dialog's.
    const int result = DialogStandIn<InstallerDialogParams>::Run(
        params, [&] { return InstallerDialog::Run(InstallerDialogProc, &params); });
    // Any result but IDOK ends the run with 202.
    if (result != IDOK) throw SilentExit(202);
  } else if (!options.m_acceptEula) {
    // Without a dialog, acceptance can only come from the command line; a missing one ends with
    // 140.
    PrintError(kEulaMissing);
    throw SilentExit(140);
  }
  // Checked on the folder as entered, before NormalizeInstallDir rewrites it, so the refusal
  // quotes the user's own text.
  RefuseFolderOffMachineDrives(options.m_installDir.Str());
  options.NormalizeInstallDir();
  ChangeMachine(settingsFile);

  const std::string completed = std::string(kProductFullName) + " " + kProductVersion + " installation completed.";
  if (options.m_interactive)
    MessageBoxA(nullptr, (completed + "\n").c_str(), "Installation Completed", MB_ICONINFORMATION);
  PrintLine(completed);
  // MessageBoxA is modal, so the panel starts only after the completion box is closed, and only if
  // the dialog left the flag set.
  if (options.m_interactive && startControlPanel) StartControlPanel();
}

// The options bound to the command line while it lives.
struct BoundCommandLine {
  explicit BoundCommandLine(CmdLine& line) { InstallOptions::Global().Bind(&line); }
  // Declared after cmdLine, this is destroyed first, so InstallOptions never keeps a pointer to a
  // destroyed CmdLine.
  ~BoundCommandLine() { InstallOptions::Global().m_cmdLine = nullptr; }
  BoundCommandLine(const BoundCommandLine&) = delete;
  BoundCommandLine& operator=(const BoundCommandLine&) = delete;
};

// The unhandled-exception report: printed, and in a box when interactive.
void ReportException(const std::string& text) {
  // The text is printed before the box, so the console also gets it in interactive runs.
  PrintLine(text);
  if (InstallOptions::Global().m_interactive) MessageBoxA(nullptr, text.c_str(), "Exception", MB_ICONERROR);
}

}  // namespace

int HalvernInstallerMain() {
  // Structured exceptions and failed allocations are passed through these handlers so that they
  // can reach the catch blocks below instead of ending the process unhandled.
  _set_se_translator(TranslateStructuredException);
  std::set_new_handler(ThrowBadAlloc);
  InstallOptions& options = InstallOptions::Global();
  // Reset on each call so that no options from an earlier call in the same process remain.
  options.Reset();
  SetInstanceName(CodePageText(GetACP()));
  *OsVersionCache::Instance() = OsVersion();
  int code = 0;
  try {
    NoCrtRandomGuard randomGuard;
    CmdLine cmdLine(GetCommandLineW(), kCmdLineFlags);
    const BoundCommandLine bound(cmdLine);
    // Starts as true; only the dialog can turn the panel start off.
    bool startControlPanel = true;
    CodePageText settingsFile(GetACP());
    if (!options.m_interactive) {
      // Interactive runs read no options here; a CmdLine::Err thrown during parsing ends with 201
      // and the usage text.
      options.Parse(kProductWord);
      cmdLine.GetOptionValue("settings", settingsFile, nullptr, true);
      cmdLine.CheckAllUsed(false);
    }
    // Rights are checked before the OS version, so a non-administrator gets 131 even on an old
    // system.
    CheckAdministrator();
    CheckOsVersion();
    Install(settingsFile, startControlPanel);
  } catch (const SilentExit& exit) {
    // The user has already been told; only the code is kept.
    code = exit.Code();
  } catch (const CmdLine::Err& error) {
    PrintLine(error.NarrowText());
    // The empty line separates the error from the usage text printed below.
    PrintLine("");
    code = 201;
  } catch (const std::exception& error) {
    ReportException(std::string("std::exception caught: ") + error.what());
    code = 150;
  } catch (...) {
    ReportException("Unrecognized exception caught");
    code = 150;
  }
  // A SilentExit(200) or a command-line error (201) also prints the usage text.
  if (code == 200 || code == 201) PrintUsage();
  return code;
}
