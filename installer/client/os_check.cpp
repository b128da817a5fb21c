/*
 * Checks the running Windows and browser versions against the client's minimum. The interactive
 * and -force options then decide whether the run goes on, warns, or ends with SilentExit.
 */
#include "installer/client/os_check.h"

#include <string>

#include "VoRarEzu/win_error_message.h"
#include "installer/console.h"
#include "installer/install_errors.h"
#include "installer/install_options.h"
#include "win/win.h"
#include "zizer/ie_version.h"

namespace {

const char kRequirement[] = "Trevalane requires Windows 98 or Windows NT 4.0 SP3 and Internet Explorer 4.0, or higher";
const char kBoxText[] =
    "The minimum requirements for installing Trevalane are:\n"
    "- Windows 98 or Windows NT 4.0 SP3,\n"
    "- Internet Explorer 4.0.\n"
    "\n"
    "Does your system meet Trevalane minimum requirements?";

const VersionTriple kWindows98(VER_PLATFORM_WIN32_WINDOWS, 4, 10);
const VersionTriple kWindowsNt4(VER_PLATFORM_WIN32_NT, 4, 0);
const VersionTriple kBrowser4(4, 71, 1712);

// The browser's version. A registry that cannot be read is no answer, and no reason to
// offer /Force: the run ends with the registry's failure.
VersionTriple BrowserVersion() {
  IeVersion& browser = IeVersion::Instance();
  const VersionTriple version = browser.Get();
  const LONG failure = browser.Failure();
  if (failure == ERROR_SUCCESS) return version;
  std::string reason = FormatWindowsError(static_cast<DWORD>(failure)).Str();
  // The trailing period is dropped so the printed line can end with "; aborting" and the box text
  // with its own ".".
  if (!reason.empty() && reason.back() == '.') reason.pop_back();
  const std::string text =
      std::string("Reading registry key HKEY_LOCAL_MACHINE\\") + IeVersion::kKeyPath + " failed: " + reason;
  PrintLine(text + "; aborting");
  if (InstallOptions::Global().m_interactive)
    MessageBoxA(nullptr, (text + ".").c_str(), "Installation Error", MB_ICONERROR);
  // Thrown whether or not -force was given.
  throw SilentExit(kExitRegistryFailed);
}

}  // namespace

bool MeetsClientRequirements(const VersionTriple& windows, int servicePack, const VersionTriple& browser) {
  const bool browserOk = browser.IsAtLeast(kBrowser4);
  bool windowsOk;
  // Example: on the 9x platform, 4.10 passes and 4.0 fails. NT 4.0 needs service pack 3 or later.
  // NT 3.51 fails and NT 5.0 passes without the service pack being looked at.
  if (windows.first != VER_PLATFORM_WIN32_NT)
    windowsOk = windows.IsAtLeast(kWindows98);
  else if (windows == kWindowsNt4)
    windowsOk = servicePack >= 3;
  else
    windowsOk = !windows.IsAtMost(kWindowsNt4);
  return windowsOk && browserOk;
}

void CheckOsVersion() {
  OsVersion& os = *OsVersionCache::Instance();
  const VersionTriple windows = os.Get();
  // The service pack is read only for NT 4.0, the one case that uses it; everywhere else it is -1.
  const int servicePack = windows == kWindowsNt4 ? os.ServicePack() : -1;
  // BrowserVersion runs as an argument, so an unreadable key ends the run before the system is
  // judged.
  if (MeetsClientRequirements(windows, servicePack, BrowserVersion())) return;
  const InstallOptions& options = InstallOptions::Global();
  if (options.m_interactive) {
    // MB_DEFBUTTON2 makes No the default, and any answer but Yes ends the run with 130.
    if (MessageBoxA(nullptr, kBoxText, "Unsupported OS Version Detected",
                    MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) == IDYES)
      return;
    throw SilentExit(130);
  }
  if (options.m_force) {
    PrintLine(std::string("Warning: ") + kRequirement);
    return;
  }
  PrintLine(std::string(kRequirement) + " (use /Force flag to override version checking); aborting");
  throw SilentExit(130);
}
