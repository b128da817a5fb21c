// The client installer's product words and constant texts (narrow, ANSI code page).
#pragma once

#include <string>

inline constexpr char ProductShortName[] = "Trevalane";
inline constexpr char ProductFullName[] = "Quarvel Trevalane";
inline constexpr char ProductVersion[] = "4.29";
// The product's web page, named by the usage text and opened by the dialog's link.
inline constexpr char ProductWebAddress[] = "https://www.quarvel.example/trevalane/";

// Below HKEY_LOCAL_MACHINE: the uninstall entry of the installed client.
inline constexpr char UninstallKeyPath[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Trevalane";

// The program's packed files: the archive of the product (LZMA) and the uninstaller
// (zlib), both of type "BINARY".
inline constexpr int kClientArchiveResource = 148;
inline constexpr int kClientUninstallerResource = 149;

// The folders made inside the installation folder, ending with a null entry.
inline constexpr const char* ComponentFolderList[] = {"Tavrin-5.06", nullptr};

// The usage text printed after a help request and a command-line error: 14 lines, each
// ending with a line feed.
const std::string& UsageText();
