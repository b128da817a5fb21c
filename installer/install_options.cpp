/*
 * Holds the run's options in one shared object and fills it from the command line. Reset clears it
 * for a new run, and Bind keeps the parsed line and decides whether the dialog runs. Parse reads
 * the flags and resolves the install folder from -installDir, -site or the installed sites in the
 * registry. NormalizeInstallDir then makes that folder a full path without trailing backslashes.
 * Parse does nothing until Bind has given it a command line.
 */
#include "installer/install_options.h"

#include <vector>

#include "VoRarEzu/path_utils.h"
#include "installer/cmd_line.h"
#include "installer/install_errors.h"
#include "installer/installed_sites.h"
#include "installer/shell_folders.h"
#include "win/crt.h"
#include "win/win.h"

namespace {

const unsigned char* Bytes(const std::string& text) { return reinterpret_cast<const unsigned char*>(text.c_str()); }

// A site name given on the command line: the product word, or the product word, a
// hyphen and a name that makes one folder name (no separator, wildcard or control
// character, not "." or "..").
bool IsValidSiteName(const std::string& product, const std::string& site) {
  // The bare product word is the default site. The comparison ignores case and handles multibyte
  // text: with product "srv", "SRV" and "srv-b" pass, while "srv-" (nothing after the hyphen) and
  // "srv-a/b" fail.
  if (_mbsicmp(Bytes(site), Bytes(product)) == 0) return true;
  const std::string prefix = product + "-";
  if (site.size() <= prefix.size() || _mbsnicmp(Bytes(site), Bytes(prefix), prefix.size()) != 0) return false;
  const std::string name = site.substr(prefix.size());
  if (name == "." || name == "..") return false;
  // Checked byte by byte: control bytes, DEL and the characters Windows forbids in file names
  // reject the site.
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7F || std::string("\\/:*?\"<>|").find(static_cast<char>(c)) != std::string::npos)
      return false;
  return true;
}

CodePageText Ansi(const std::string& text) { return CodePageText(text, 0, kTextAll, GetACP()); }

}  // namespace

InstallOptions::InstallOptions()
    : m_installDir(GetACP()), m_mainProgramPath(GetACP()), m_uninstallParam(GetACP()), m_uninstallerPath(GetACP()) {}

// A function-local static: built on the first call and shared by every step for the rest of the
// process.
InstallOptions& InstallOptions::Global() {
  static InstallOptions options;
  return options;
}

void InstallOptions::Reset() {
  m_interactive = m_force = m_noRollback = m_acceptEula = false;
  for (CodePageText* text : {&m_installDir, &m_mainProgramPath, &m_uninstallParam, &m_uninstallerPath})
    *text = CodePageText(GetACP());
  // With no command line Parse returns at once, so Bind must come again before a new run is
  // parsed.
  m_cmdLine = nullptr;
}

void InstallOptions::Bind(CmdLine* cmdLine) {
  m_cmdLine = cmdLine;
  Utf16Text word, name, value;
  bool hasValue = false;
  // Word 0 is the program itself; with no second word and no option, the dialog collects the
  // options instead.
  m_interactive = !cmdLine->GetWord(1, word) && !cmdLine->FirstOption(name, hasValue, value);
}

void InstallOptions::Parse(const std::string& product) {
  if (!m_cmdLine) return;
  CmdLine& line = *m_cmdLine;
  // Help is handled before any option is read, so it wins over every other option.
  if (line.IsHelpRequested()) throw SilentExit(200);
  m_force = line.HasOption("force", nullptr, true);
  m_noRollback = line.HasOption("noRollback", nullptr, true);
  m_acceptEula = line.HasOption("acceptEULA", nullptr, true);
  CodePageText folder(GetACP());
  if (line.GetOptionValue("installDir", folder, nullptr, true)) m_installDir = folder;
  // Counts a folder already in m_installDir too, since the member stays as it was when -installDir
  // is absent.
  const bool folderGiven = m_installDir.Length() != 0;

  CodePageText siteText(GetACP());
  // With an empty product -site is never read, so -installDir alone is required.
  if (!product.empty()) line.GetOptionValue("site", siteText, nullptr, true);
  const std::string site = siteText.Str();
  if (!site.empty() && !IsValidSiteName(product, site)) throw CmdLine::Err("Invalid '-site' parameter.");

  if (!site.empty() && folderGiven) {
    // The folder's last name must name the same site, without regard to case; a folder not named
    // after a site maps to the product word itself.
    const std::string derived = SiteNameFromDirectory(product, m_installDir.Str());
    if (_mbsicmp(Bytes(derived), Bytes(site)) != 0)
      throw CmdLine::Err("Mismatching '-installDir' and '-site' parameters.");
  } else if (!site.empty()) {
    for (const InstalledSite& installed : ReadInstalledSites(product)) {
      if (_mbsicmp(Bytes(installed.name), Bytes(site)) == 0) {
        // An installed site keeps the folder recorded in the registry and skips the Program Files
        // default below.
        m_installDir = Ansi(installed.installDir);
        return;
      }
    }
    // Example: -site=srv-b with no installed site of that name becomes <Program Files>\srv-b.
    m_installDir = JoinPath(Ansi(GetProgramFilesFolder()), Ansi(site), '\\');
  } else if (!folderGiven) {
    throw CmdLine::Err(std::string("Missing '-installDir'") + (product.empty() ? "" : " or '-site'") + " parameter.");
  }
}

void InstallOptions::NormalizeInstallDir() {
  if (m_installDir.Length() == 0) return;
  std::vector<char> buffer(MAX_PATH);
  DWORD length = 0;
  for (;;) {
    length = GetFullPathNameA(m_installDir.Data(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
    if (length == 0) return;
    // A too-small buffer makes the call return the size needed, null included, so the loop grows
    // the buffer and calls again. Success returns the length without the null, which is below the
    // size.
    if (length < buffer.size()) break;
    buffer.resize(length + 1);
  }
  CodePageText full(buffer.data(), length, GetACP());
  // A drive root keeps "C:\" whole; any other path keeps at least its first character, so "\" is
  // never emptied.
  const size_t keep = length >= 3 && buffer[1] == ':' && buffer[2] == '\\' ? 3 : 1;
  size_t end = length;
  while (end > keep && buffer[end - 1] == '\\' && !full.IsTrailAtIndex(end - 1)) --end;
  m_installDir = CodePageText(buffer.data(), end, GetACP());
}
