// The server installer's product words and constant texts (narrow, ANSI code page).
// The maker's key "SOFTWARE\Quarvel" is kMakerKey (VoRarEzu/registry_names.h).
#pragma once

#include <string>

inline constexpr char kProductFullName[] = "Quarvel Halvern";
inline constexpr char kProductVersion[] = "4.28";

// The product word: site names ("Halvern", "Halvern-<name>"), the default-site test,
// the site lookup.
inline constexpr char kProductWord[] = "Halvern";
inline constexpr char kMainProgramName[] = "Halvern.exe";
inline constexpr char kUninstallerName[] = "uninst.exe";
inline constexpr char kControlPanelName[] = "pelmoth.exe";
inline constexpr char kSettingsProgramName[] = "orrindel.exe";
inline constexpr char kConfigServerName[] = "HalvernCfgManip.dll";
inline constexpr char kSettingsFileExtension[] = ".hsf";

// Below HKEY_LOCAL_MACHINE: the uninstall entries of installed programs, and the key
// whose security the maker's key copies.
inline constexpr char kUninstallKeyPath[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
inline constexpr char kSoftwareKeyPath[] = "SOFTWARE";

// The usage text printed after a help request and a command-line error: 18 lines, each
// ending with a line feed.
const std::string& UsageText();
