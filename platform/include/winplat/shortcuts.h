// Shortcut files in the binary shell-link format: what the shell link object saves and
// what tests read back. Layer-only: product code never includes this header.
#pragma once

#include <optional>
#include <string>

#include "win/types.h"

namespace winplat {

// What a shortcut says; texts in the ANSI code page.
struct ShortcutFile {
  std::string target;  // a full path: "C:\..." or "\\server\share\..."; "" for none
  std::string arguments;
  std::string workingDirectory;
  std::string description;
  std::string iconLocation;
  int iconIndex = 0;
  int showCommand = 1;  // SW_SHOWNORMAL
};

// The file's bytes: the header (with the target's attributes, times and size when it
// exists), the link info (the volume and local base path of a drive's target, the
// share and path suffix of a UNC one) and the texts as UTF-16 string data.
std::string EncodeShortcut(const ShortcutFile& shortcut);
// The fields of a shortcut file; nullopt when the bytes are not one (or are cut short).
std::optional<ShortcutFile> DecodeShortcut(const std::string& bytes);

}  // namespace winplat
