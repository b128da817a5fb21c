/*
 * Creates the maker's registry key under HKEY_LOCAL_MACHINE and deals with a failure according to
 * how the run was started. CreateKey does the registry work and throws on any failed call.
 * CreateMakerRegistryKey catches that and trims the error text. It then uses the interactive and
 * force options and the administrator tests to either warn and return or end with
 * kExitRegistryFailed. The `opened` flag, set by CreateKey, decides which failure the message
 * names.
 */
#include "installer/maker_key.h"

#include <exception>
#include <memory>
#include <new>
#include <string>

#include "VoRarEzu/registry_names.h"
#include "VoRarEzu/scoped_handle.h"
#include "VoRarEzu/win_error_message.h"
#include "installer/account_tests.h"
#include "installer/console.h"
#include "installer/failed_call.h"
#include "installer/install_errors.h"
#include "installer/install_options.h"
#include "installer/product_texts.h"
#include "win/win.h"
#include "zizer/dll_loader.h"
#include "zizer/os_version.h"

namespace {

// The room given to the access list of "SOFTWARE".
constexpr DWORD kSecurityRoom = 204800;

const char* const kMessageCaption = "Creating Quarvel Registry Key Failed";

// Creates the key and, on NT for a key that existed, copies the DACL of "SOFTWARE"
// onto it. `opened` is set once the key is open.
void CreateKey(bool& opened) {
  HKEY created = nullptr;
  DWORD disposition = 0;
  // Only WRITE_DAC and READ_CONTROL are requested, which is all that replacing the key's DACL
  // needs.
  const LONG code = RegCreateKeyExA(HKEY_LOCAL_MACHINE, kMakerKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                    WRITE_DAC | READ_CONTROL, nullptr, &created, &disposition);
  if (code != ERROR_SUCCESS) throw FailedCall("RegCreateKeyEx()", static_cast<DWORD>(code));
  // Set before the security steps so that any later throw is reported as an access-control failure
  // rather than a creation failure.
  opened = true;
  const ScopedRegistryKey key(created);

  const Advapi32Loader advapi32;
  auto getSecurity = reinterpret_cast<RegGetKeySecurityProc>(advapi32.GetProc("RegGetKeySecurity", false));
  auto setSecurity = reinterpret_cast<RegSetKeySecurityProc>(advapi32.GetProc("RegSetKeySecurity", false));
  // A key created just now keeps what it inherited, and on non-NT systems nothing more is done.
  if (!OsVersionCache::Instance()->IsNt() || disposition != REG_OPENED_EXISTING_KEY) return;

  HKEY opensSoftware = nullptr;
  const LONG openCode = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSoftwareKeyPath, 0, READ_CONTROL, &opensSoftware);
  if (openCode != ERROR_SUCCESS) throw FailedCall("RegOpenKeyEx()", static_cast<DWORD>(openCode));
  const ScopedRegistryKey software(opensSoftware);
  std::unique_ptr<BYTE[]> descriptor(new (std::nothrow) BYTE[kSecurityRoom + 1]);
  if (!descriptor) throw InstallError(FormatWindowsError(ERROR_NOT_ENOUGH_MEMORY));
  DWORD size = kSecurityRoom;
  LONG securityCode = getSecurity(software.Get(), DACL_SECURITY_INFORMATION, descriptor.get(), &size);
  if (securityCode != ERROR_SUCCESS) throw FailedCall("RegGetKeySecurity()", static_cast<DWORD>(securityCode));
  securityCode = setSecurity(key.Get(), DACL_SECURITY_INFORMATION, descriptor.get());
  if (securityCode != ERROR_SUCCESS) throw FailedCall("RegSetKeySecurity()", static_cast<DWORD>(securityCode));
}

// The failure's text less a final line feed, carriage return and full stop.
std::string Trimmed(std::string text) {
  // Each character is dropped at most once, in this order: "Denied.\r\n" loses \n, then \r, then
  // the full stop, giving "Denied".
  for (char end : {'\n', '\r', '.'})
    if (!text.empty() && text.back() == end) text.pop_back();
  return text;
}

}  // namespace

void CreateMakerRegistryKey() {
  PrintLine("Creating Quarvel registry key");
  bool opened = false;
  std::string reason;
  try {
    // On success it returns at once; any std::exception falls through to the report below.
    CreateKey(opened);
    return;
  } catch (const std::exception& e) {
    reason = Trimmed(e.what());
  }

  // These two tests only choose the hint; IsAdministrator(true) below decides whether the run may
  // go on.
  const bool admin = IsAdministrator(false);
  const bool power = IsPowerUser(false);
  const std::string first =
      opened ? "Setting access control for Quarvel registry key failed" : "Creating Quarvel registry key failed";
  if (InstallOptions::Global().m_interactive) {
    std::string text = first + ".\n" + reason + ".\n";
    // A power user is told to try as Administrator; anyone else is told to try as Power User.
    if (!admin) text += power ? "Try running installer as Administrator.\n" : "Try running installer as Power User.\n";
    if (!IsAdministrator(true)) {
      MessageBoxA(nullptr, text.c_str(), kMessageCaption, MB_ICONWARNING);
      throw SilentExit(kExitRegistryFailed);
    }
    text += "Continuing installation is not recommended. Do you want to continue anyway?";
    // Only Yes continues; No prints the cancel line and ends the run.
    if (MessageBoxA(nullptr, text.c_str(), kMessageCaption, MB_ICONWARNING | MB_YESNO) == IDYES) return;
    PrintLine("Installation canceled by user (creating registry key failed)");
    throw SilentExit(kExitRegistryFailed);
  }

  // Unattended, the run goes on only with both IsAdministrator(true) and -force; otherwise the
  // line ends in ", aborting" and the run exits.
  const bool goOn = IsAdministrator(true) && InstallOptions::Global().m_force;
  std::string line = (goOn ? "Warning: " : "") + first + "; " + reason;
  if (!admin) line += power ? "; try running installer as Administrator" : "; try running installer as Power User";
  if (goOn) {
    PrintLine(line);
    return;
  }
  PrintLine(line + ", aborting");
  throw SilentExit(kExitRegistryFailed);
}
