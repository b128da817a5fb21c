// shell32.dll's exports for GetProcAddress and the classes the shell serves through COM.
#include <cstdio>
#include <string>

#include "win/win.h"
#include "winplat/modules.h"
#include "winplat/registry.h"

namespace winplat {

void RegisterShellLinkClass();

namespace {

// The browser's "Version" is 4.71 or later: the shell then has its special folders.
bool BrowserAtLeast471() {
  std::optional<HiveValue> value;
  try {
    value = Registry().GetValue("HKLM\\SOFTWARE\\Microsoft\\Internet Explorer", "Version");
  } catch (const HiveError&) {
    return false;  // a registry that cannot be read has no browser version
  }
  if (!value || value->type != REG_SZ) return false;
  std::string text(value->data.begin(), value->data.end());
  unsigned major = 0, minor = 0;
  if (std::sscanf(text.c_str(), "%u.%u", &major, &minor) != 2) return false;
  return major > 4 || (major == 4 && minor >= 71);
}

}  // namespace

void RegisterShellModules() {
  RegisterModule("shell32.dll", {{"SHGetSpecialFolderPathA", Export(&SHGetSpecialFolderPathA), BrowserAtLeast471}});
  RegisterShellLinkClass();
}

}  // namespace winplat
