// The layer's stand-ins for the programs and the in-process server the system's
// installers start and register.
#pragma once

#include <string>

#include "winplat/programs.h"

namespace winplat {

// Stand-in kinds (see winplat/programs.h): codes from ROOT/programs.ini, 0 by default.
DWORD ServerProgram(ProgramContext& context);
DWORD UninstallerProgram(ProgramContext& context);
DWORD RecorderProgram(ProgramContext& context);

// A code of ROOT/programs.ini, 0 when not set.
DWORD SettingCode(const std::string& section, const std::string& key);
// Every stand-in records its command line ("Program" in the transcript).
void RecordStart(const ProgramContext& context);
// Whether two narrow paths name the same file: their full forms, without regard to case.
bool SamePath(const std::string& a, const std::string& b);

// The stand-in kinds and the in-process server module "HalvernCfgManip.dll".
void RegisterStandins();

}  // namespace winplat
