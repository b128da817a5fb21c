// The installer's options from raw command lines, and the install folder made full.
#include <gtest/gtest.h>

#include <string>

#include "installer/cmd_line.h"
#include "installer/install_errors.h"
#include "installer/install_options.h"
#include "win/win.h"
#include "winplat/testing.h"

namespace install_options_parse_test {

namespace {

// Backslash escapes, doubled quotes and slash options together. The cases bear them out: "/FORCE"
// counts as the force flag. In the last case the backslash before the closing quote escapes it, so
// the folder runs on to "C:\A" -acceptEULA".
constexpr int kInstallerFlags = CmdLine::kBackslashEscapes | CmdLine::kDoubledQuotes | CmdLine::kSlashOptions;

// Writes an uninstall entry with an InstallDir and a Version. A -site lookup can then resolve the
// site to a registered folder, as "halvern-LAB" does to D:\Labs\Halvern-lab.
void AddSite(const char* name, const char* installDir) {
  const std::string path = std::string("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + name;
  HKEY key = nullptr;
  // ASSERT_EQ may only be used in a void function. On failure it returns at once, before any value
  // is set.
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  auto set = [key](const char* value, const char* text) {
    // The byte count is strlen + 1, so the terminating NUL is stored with the REG_SZ text. The
    // results of these calls are not checked.
    RegSetValueExA(key, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), static_cast<DWORD>(strlen(text) + 1));
  };
  set("InstallDir", installDir);
  set("Version", "4.28");
  RegCloseKey(key);
}

// What Parse and then CheckAllUsed(false) make of a line: "exit N", the error's text,
// or "dir=<folder>" with the flags that were set.
std::string Outcome(const std::string& raw, const std::string& product = "Halvern") {
  // Each byte becomes one UTF-16 unit, which suits the plain ASCII lines fed in here.
  std::u16string wide(raw.begin(), raw.end());
  // The first word ("p") is taken as the program. The next bare word is an option, as "p x" shows
  // by failing with "Invalid command option: x."
  CmdLine line(wide.data(), kInstallerFlags);
  InstallOptions options;
  options.Bind(&line);
  try {
    options.Parse(product);
    // This runs only after Parse succeeds, so help ("-h", "/?") exits with 200 even when an
    // unknown "-zz=1" stands beside it. The unused parameters are reported in one message, one per
    // line, in sorted order. For example, "-force=yes -b -A" gives -A, then -b, then -force=yes.
    line.CheckAllUsed(false);
  } catch (const SilentExit& e) {
    return "exit " + std::to_string(e.Code());
  } catch (const CmdLine::Err& e) {
    return e.what();
  }
  // The flags are appended in a fixed order, whatever their order on the line. The first case
  // passes acceptEULA first yet reads "force noRollback acceptEULA".
  std::string out = "dir=" + options.m_installDir.Str();
  if (options.m_force) out += " force";
  if (options.m_noRollback) out += " noRollback";
  if (options.m_acceptEula) out += " acceptEULA";
  return out;
}

// The cases fix these rules. The last -installDir wins, and empty values count as missing. A site
// is the product word, or the word followed by "-" and a plain folder name. It maps to the folder
// its uninstall entry records, matched without regard to case, and otherwise to C:\Program
// Files\<site> as typed. A folder given with a site must name that same place, again ignoring
// case.
TEST(InstallOptionsParse, RawLines) {
  winplat::testing::FreshMachine machine;
  AddSite("Halvern-lab", "D:\\Labs\\Halvern-lab");
  struct Case {
    std::string raw;
    std::string outcome;
  } cases[] = {
      {R"(p -installDir=C:\X -acceptEULA /FORCE -noRollback)", R"(dir=C:\X force noRollback acceptEULA)"},
      {R"(p "-installDir=C:\Program Files\Quarvel Halvern" -acceptEULA)",
       R"(dir=C:\Program Files\Quarvel Halvern acceptEULA)"},
      {R"(p -installDir=C:\A -installDir=C:\B)", R"(dir=C:\B)"},
      {"p -acceptEULA -h -zz=1", "exit 200"},
      {"p /?", "exit 200"},
      {"p -help=1", "Missing '-installDir' or '-site' parameter."},
      {"p -acceptEULA", "Missing '-installDir' or '-site' parameter."},
      {R"(p -installDir= -site=)", "Missing '-installDir' or '-site' parameter."},
      {"p -site=Halvern-x", R"(dir=C:\Program Files\Halvern-x)"},
      {"p -site=HALVERN", R"(dir=C:\Program Files\HALVERN)"},
      {"p -site=halvern-LAB", R"(dir=D:\Labs\Halvern-lab)"},
      {R"(p -site=halvern-x "-installDir=C:\Labs\HALVERN-X")", R"(dir=C:\Labs\HALVERN-X)"},
      {R"(p -site=Halvern-x -installDir=C:\Halvern)", "Mismatching '-installDir' and '-site' parameters."},
      {R"(p -site=Halvern -installDir=C:\Labs\Halvern-x)", "Mismatching '-installDir' and '-site' parameters."},
      {"p -site=lab", "Invalid '-site' parameter."},
      {"p -site=Halvern-", "Invalid '-site' parameter."},
      {"p -site=Halvern-..", "Invalid '-site' parameter."},
      {"p -site=Halvern-.", "Invalid '-site' parameter."},
      {R"(p -site=Halvern-a\b)", "Invalid '-site' parameter."},
      {"p -site=Halvern-a/b", "Invalid '-site' parameter."},
      {"p -site=Halvern-a:b", "Invalid '-site' parameter."},
      {"p -site=Halvern-a*", "Invalid '-site' parameter."},
      {"p \"-site=Halvern-a|b\"", "Invalid '-site' parameter."},
      {"p -site=Halvern-\x01", "Invalid '-site' parameter."},
      {"p -site=Halvernx", "Invalid '-site' parameter."},
      {"p -site=Halvern-my.lab", R"(dir=C:\Program Files\Halvern-my.lab)"},
      {R"(p x -installDir=C:\X)", "Invalid command option: x."},
      {R"(p -installDir=C:\X -zz=1)", "Invalid command parameter: -zz=1."},
      {R"(p -installDir=C:\X -force=yes -b -A)",
       "Invalid command parameter: -A.\nInvalid command parameter: -b.\nInvalid command parameter: -force=yes."},
      {R"(p "-installDir=C:\A\" -acceptEULA)", R"(dir=C:\A" -acceptEULA)"},
  };
  for (const Case& c : cases) EXPECT_EQ(Outcome(c.raw), c.outcome) << c.raw;

  // Without a product word the site is not looked for.
  EXPECT_EQ(Outcome("p -site=Halvern-x", ""), "Missing '-installDir' parameter.");
  EXPECT_EQ(Outcome(R"(p -site=Halvern-x -installDir=C:\T)", ""), "Invalid command parameter: -site=Halvern-x.");
}

TEST(InstallOptionsParse, InteractiveOnlyWithTheProgramAlone) {
  winplat::testing::FreshMachine machine;
  struct Case {
    std::string raw;
    bool interactive;
  } cases[] = {{R"("C:\Program Files\HalvernInstaller.exe")", true},
               {"p", true},
               {"", true},
               {"p x", false},
               {"p -acceptEULA", false},
               {"p \"\"", true}};
  for (const Case& c : cases) {
    std::u16string wide(c.raw.begin(), c.raw.end());
    CmdLine line(wide.data(), kInstallerFlags);
    InstallOptions options;
    options.Bind(&line);
    EXPECT_EQ(options.m_interactive, c.interactive) << c.raw;
    EXPECT_EQ(options.m_cmdLine, &line);
    EXPECT_EQ(line.IsHelpRequested(), false);
  }
}

TEST(InstallOptionsParse, FolderMadeFull) {
  winplat::testing::FreshMachine machine;
  char relative[MAX_PATH];
  ASSERT_GT(GetFullPathNameA("rel", sizeof relative, relative, nullptr), 0u);
  struct Case {
    std::string given;
    std::string normalized;
  } cases[] = {
      {R"(C:\Halvern\)", R"(C:\Halvern)"},
      {R"(C:\Halvern\\\)", R"(C:\Halvern)"},
      {R"(c:\)", R"(C:\)"},
      {R"(C:\a\..\b\.\c)", R"(C:\b\c)"},
      {R"(\\server\share\x\)", R"(\\server\share\x)"},
      {"rel\\", relative},
      {"", ""},
  };
  for (const Case& c : cases) {
    InstallOptions options;
    options.m_installDir = CodePageText(c.given, 0, kTextAll, GetACP());
    options.NormalizeInstallDir();
    EXPECT_EQ(options.m_installDir.Str(), c.normalized) << c.given;
  }
  // A double-byte character whose trail byte is a backslash keeps it.
  machine.SetCodePages(932);
  InstallOptions options;
  options.m_installDir = CodePageText("C:\\\x95\x5C\\", 3 + 3, 932);
  options.NormalizeInstallDir();
  EXPECT_EQ(options.m_installDir.Str(), "C:\\\x95\x5C");
}

}  // namespace

}  // namespace install_options_parse_test
