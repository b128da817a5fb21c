// The server installer's run-wide options: one global object that the command line
// or the dialog fills and every install step reads.
#pragma once

#include "VoRarEzu/text/text.h"

class CmdLine;

class InstallOptions {
 public:
  // Everything cleared: flags false, texts empty (ANSI code page), no command line.
  InstallOptions();
  InstallOptions(const InstallOptions&) = delete;
  InstallOptions& operator=(const InstallOptions&) = delete;

  // The program's one object, made on first use and kept until exit.
  static InstallOptions& Global();

  // Back to the cleared state (a new run in the same process).
  void Reset();
  // Keeps the command line and sets m_interactive: true exactly when the line holds at
  // most one word (the program path) and no option.
  void Bind(CmdLine* cmdLine);
  // The installer's options from the bound command line (nothing without one): help
  // throws SilentExit(200); -force, -noRollback, -acceptEULA, -installDir= and, when
  // `product` is not empty, -site=, each marked used. Throws CmdLine::Err "Invalid
  // '-site' parameter." for a site other than the product word or the product word, a
  // hyphen and a name (no \/:*?"<>| or control character, not "." or ".."),
  // "Mismatching '-installDir' and '-site' parameters." when the folder names another
  // site, and "Missing '-installDir'[ or '-site'] parameter." when neither is given. A
  // site alone takes its installed folder, else the Program Files folder joined with it.
  void Parse(const std::string& product);
  // Makes m_installDir full (GetFullPathNameA) and drops its trailing backslashes, a
  // drive root's own excepted. Left as it is when the call fails.
  void NormalizeInstallDir();

  bool m_interactive = false;  // the command line held only the program name: the dialog runs
  bool m_force = false;        // -force: go on past problems that would end the run
  bool m_noRollback = false;   // -noRollback: steps keep what they did when the run fails
  bool m_acceptEula = false;   // -acceptEULA, or the licence box of the dialog ticked
  CodePageText m_installDir;
  CodePageText m_mainProgramPath;  // the install folder joined with "Halvern.exe"
  CodePageText m_uninstallParam;   // every step appends its undo option
  CodePageText m_uninstallerPath;  // the install folder joined with "uninst.exe"
  CmdLine* m_cmdLine = nullptr;    // the parsed command line; not owned
};
