#include "installer/client/trevalane_installer.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "VoRarEzu/bad_alloc.h"
#include "VoRarEzu/path_utils.h"
#include "VoRarEzu/structured_exception.h"
#include "installer/account_tests.h"
#include "installer/association_step.h"
#include "installer/client/client_dialog.h"
#include "installer/client/client_texts.h"
#include "installer/client/installed_client.h"
#include "installer/client/os_check.h"
#include "installer/client/path_edit.h"
#include "installer/cmd_line.h"
#include "installer/console.h"
#include "installer/dialog_stand_in.h"
#include "installer/directory_step.h"
#include "installer/file_step.h"
#include "installer/install_dir_security.h"
#include "installer/install_errors.h"
#include "installer/install_options.h"
#include "installer/lzma_stream_writer.h"
#include "installer/previous_install.h"
#include "installer/setup_guard.h"
#include "installer/shell_folders.h"
#include "installer/shortcut_step.h"
#include "installer/uninstaller_step.h"
#include "win/win.h"
#include "zizer/os_version.h"

namespace {

CodePageText Ansi(const std::string& text) { return CodePageText(text, 0, kTextAll, GetACP()); }

std::string Join(const std::string& folder, const std::string& name) {
  return JoinPath(Ansi(folder), Ansi(name), '\\').Str();
}

// A line on standard error, in the console's code page.
void PrintErrorLine(const std::string& line) {
  const CodePageText text = ConsoleText(Ansi(line));
  std::fwrite(text.Data(), 1, text.Length(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

void PrintUsage() {
  std::string usage = UsageText();
  usage.pop_back();  // PrintLine ends the last line
  PrintLine(usage);
}

bool IsWindowsNt() { return OsVersionCache::Instance()->Get().first == VER_PLATFORM_WIN32_NT; }

// The choices main keeps beside the engine's options.
struct Choices {
  bool allUsers = true;
  bool createDesktopIcon = true;
  bool runClientWhenDone = true;
};

// Reads the command line (unattended) or runs the dialog (interactive); returns when
// the installation may begin.
void ChooseOptions(CmdLine& cmdLine, Choices& choices) {
  InstallOptions& options = InstallOptions::Global();
  if (options.m_interactive) {
    options.m_installDir = Ansi(ReadInstalledInstallDir());
  } else {
    options.Parse("");
    choices.allUsers = !cmdLine.HasOption("installForMeOnly", nullptr, true) && choices.allUsers;
    choices.createDesktopIcon = !cmdLine.HasOption("noDesktopIcon", nullptr, true);
    cmdLine.CheckAllUsed(false);
  }

  CheckOsVersion();
  const std::string installedVersion = ReadInstalledVersion();

  if (options.m_interactive) {
    std::string installDir = options.m_installDir.Str();
    ClientInstallerOptions dialog{&options.m_acceptEula,      &installDir,
                                  &choices.allUsers,          &choices.createDesktopIcon,
                                  &choices.runClientWhenDone, InstallButtonText(installedVersion)};
    const int result =
        DialogStandIn<ClientInstallerOptions>::Run(dialog, [&] { return RunClientInstallerDialog(&dialog); });
    if (result != IDOK) throw SilentExit(202);
    options.m_installDir = Ansi(installDir);
  } else if (!options.m_acceptEula) {
    PrintErrorLine("Missing -acceptEULA parameter to indicate your acceptance of the Trevalane");
    PrintErrorLine("End-User License Agreement. Please run this installer without parameters to");
    PrintErrorLine("read the EULA, then supply -acceptEULA for unattended installation.");
    throw SilentExit(140);
  }
  RefuseFolderOffMachineDrives(options.m_installDir.Str());
  options.NormalizeInstallDir();
}

// The steps, from the earlier installation's removal to the last commit, in the
// setups' turn; throws to end, the machine rolled back.
void ChangeMachine(const Choices& choices) {
  const SetupGuard guard;
  InstallOptions& options = InstallOptions::Global();
  const std::string folder = options.m_installDir.Str();
  const bool nt = IsWindowsNt();
  InstallDirSecurity security;
  if (nt) security.CheckVolumeSupportsAcls();

  UninstallPreviousInstallation(ClientInstallation());

  options.m_uninstallerPath = Ansi(Join(folder, "uninst.exe"));
  options.m_mainProgramPath = Ansi(Join(folder, "trevalane.exe"));
  options.m_uninstallParam = Ansi("\"-shareResWith=Halvern\"");

  // Windows NT: the folder with its own protected list; Windows 9x keeps no lists.
  std::unique_ptr<CreateDirectoryStep> plainFolder;
  if (nt)
    security.SecureInstallDirectory();
  else
    plainFolder = std::make_unique<CreateDirectoryStep>(folder, nullptr, CreateDirectoryStep::kParentsDefaultSecurity);

  std::vector<std::unique_ptr<CreateDirectoryStep>> componentFolders;
  for (const char* const* name = ComponentFolderList; *name; ++name)
    componentFolders.push_back(
        std::make_unique<CreateDirectoryStep>(Join(folder, *name), nullptr, CreateDirectoryStep::kNoParents));

  WriteFilesFromLzmaStream archive;
  archive.Write(kClientArchiveResource, folder);
  InstallFileStep uninstallerFile(kClientUninstallerResource, "");

  const std::string version = ProductVersion;
  const std::string startMenu =
      Join(choices.allUsers ? GetCommonProgramsFolder() : GetUserProgramsFolder(), ProductFullName);
  CreateDirectoryStep startMenuFolder(startMenu, nullptr, CreateDirectoryStep::kParentsDefaultSecurity);

  const std::string client = Join(folder, "trevalane.exe");
  const std::string tools = Join(folder, "vantrope.exe");
  const ShortcutSpec clientLink{Join(startMenu, "Trevalane.lnk"),
                                client,
                                "",
                                folder,
                                "Quarvel Trevalane " + version +
                                    " - an SSH client with tunneling, SFTP file transfer, remote console access and "
                                    "remote administration of Halvern.",
                                "",
                                0};
  CreateShortcutStep clientShortcut(clientLink);
  CreateShortcutStep proxyShortcut(Join(startMenu, "Proxy Settings.lnk"), tools, "-proxy", folder,
                                   "Quarvel Global Proxy Settings - manages your SOCKS or HTTP proxy settings for "
                                   "establishing outgoing SSH connections.",
                                   "", 0);
  CreateShortcutStep hostKeyShortcut(
      Join(startMenu, "Host Key Manager.lnk"), tools, "-hostkeys", folder,
      "Quarvel Global Host Key Management - manages the list of SSH server host keys that you trust.", "", 1);
  CreateShortcutStep keypairShortcut(
      Join(startMenu, "Keypair Manager.lnk"), tools, "-keypairs", folder,
      "Quarvel Global Keypair Management - manages your SSH user authentication keypairs.", "", 2);
  CreateShortcutStep uninstallShortcut(Join(startMenu, "Uninstall Trevalane.lnk"), options.m_uninstallerPath.Str(),
                                       ProductShortName, folder, "Uninstall Quarvel Trevalane " + version + ".", "", 0);

  // No desktop folder known: no shortcut (it would land in the working folder).
  std::unique_ptr<CreateShortcutStep> desktopShortcut;
  if (choices.createDesktopIcon) {
    const std::string desktop = choices.allUsers ? GetCommonDesktopFolder() : GetUserDesktopFolder();
    if (!desktop.empty()) {
      ShortcutSpec link = clientLink;
      link.linkPath = Join(desktop, "Trevalane.lnk");
      desktopShortcut = std::make_unique<CreateShortcutStep>(link);
    }
  }

  const std::string quote = "\"";
  const std::string profileCommand = quote + Join(folder, "Trevalane.exe\" -profile=\"%1\"");
  RegisterFileAssociationStep profileAssociation(
      "Quarvel.Trevalane." + version + ".Profile", ".kpf", "Quarvel Trevalane profile file",
      Join(folder, "trevalane.exe,1"), {{"Open", profileCommand}, {"Connect", profileCommand + " -connectOnStartup"}});
  const std::string settingsProgId = "Quarvel.Trevalane." + version + ".Settings";
  RegisterFileAssociationStep settingsAssociation(settingsProgId, ".hsf", "Quarvel Halvern settings file",
                                                  Join(folder, "orrindel.exe,3"),
                                                  {{"Manage", quote + Join(folder, "Orrindel.exe\" \"%1\"")}});
  options.m_uninstallParam = Ansi(options.m_uninstallParam.Str() + " \"-rstFileAssoc=.hsf:" + settingsProgId + "\"");

  RegisterUninstallerStep uninstallerEntry(ProductShortName, "Quarvel Trevalane " + version + " (remove only)",
                                           version);

  AddInstallDirToPath(folder, choices.allUsers);
  SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);

  uninstallerEntry.Commit();
  settingsAssociation.Commit();
  profileAssociation.Commit();
  if (desktopShortcut) desktopShortcut->Commit();
  uninstallShortcut.Commit();
  keypairShortcut.Commit();
  hostKeyShortcut.Commit();
  proxyShortcut.Commit();
  clientShortcut.Commit();
  startMenuFolder.Commit();
  uninstallerFile.Commit();
  archive.Commit();
  for (auto& step : componentFolders) step->Commit();
  if (plainFolder) plainFolder->Commit();
  security.Commit();
}

// The installation, then the completion box (and the client) after the turn is given up.
void Install(const Choices& choices) {
  ChangeMachine(choices);
  const InstallOptions& options = InstallOptions::Global();
  const std::string version = ProductVersion;
  const std::string completed = "Quarvel Trevalane " + version + " installation completed";
  if (options.m_interactive) {
    MessageBoxA(nullptr, (completed + ".\n").c_str(), "Installation Completed", MB_ICONINFORMATION);
    if (choices.runClientWhenDone) RunClientProgram();
  }
  PrintLine(completed);
}

// Prints the line of an unexpected failure and, interactive, shows it; returns 150.
int Unexpected(const std::string& line, const char* caption) {
  PrintLine(line);
  if (InstallOptions::Global().m_interactive) MessageBoxA(nullptr, line.c_str(), caption, MB_ICONERROR);
  return 150;
}

}  // namespace

int TrevalaneInstallerMain() { return TrevalaneInstallerRun(GetCommandLineW()); }

int TrevalaneInstallerRun(WCHAR* commandLine) {
  _set_se_translator(TranslateStructuredException);
  std::set_new_handler(ThrowBadAlloc);
  InstallOptions& options = InstallOptions::Global();
  options.Reset();
  int code = 0;
  try {
    Choices choices;
    choices.allUsers = IsAdministrator(true);
    CmdLine cmdLine(commandLine, CmdLine::kBackslashEscapes | CmdLine::kDoubledQuotes | CmdLine::kSlashOptions);
    options.Bind(&cmdLine);
    try {
      ChooseOptions(cmdLine, choices);
      Install(choices);
    } catch (...) {
      options.m_cmdLine = nullptr;
      throw;
    }
    options.m_cmdLine = nullptr;
  } catch (const SilentExit& e) {
    code = e.Code();
  } catch (const CmdLine::Err& e) {
    PrintLine(e.NarrowText());
    PrintLine("");
    code = 201;
  } catch (const InstallError& e) {
    code = Unexpected(std::string("Installation error: ") + e.what(), "Installation Error");
  } catch (const std::exception& e) {
    code = Unexpected(std::string("std::exception caught: ") + e.what(), "Exception");
  } catch (...) {
    code = Unexpected("Unrecognized exception caught", "Exception");
  }
  if (code == 200 || code == 201) PrintUsage();
  return code;
}
