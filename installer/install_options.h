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
