#include <stdexcept>

#include "win/win.h"
#include "winplat/paths.h"
#include "winplat/testing.h"

namespace winplat::testing {

namespace {

// The wide text in the ANSI code page; false when the code page lacks a character (it
// would not come back whole).
bool ToAnsi(const std::u16string& wide, std::string& out) {
  out = WideToAnsi(wide);
  return AnsiToWide(out.c_str()) == wide;
}

}  // namespace

std::string AnsiText(const std::string& utf8) {
  std::string ansi;
  if (!ToAnsi(HostToWide(utf8), ansi))
    throw std::runtime_error("the machine's ANSI code page (" + std::to_string(GetACP()) + ") cannot hold \"" + utf8 +
                             "\"");
  return ansi;
}

std::string AnsiPath(const std::string& hostPath) { return AnsiText(WindowsPathText(hostPath)); }

std::string WindowsPathText(const std::string& hostPath) { return WideToHost(WindowsPathOfHost(hostPath)); }

bool AnsiHolds(const std::string& hostPath) {
  std::string ansi;
  return ToAnsi(WindowsPathOfHost(hostPath), ansi);
}

}  // namespace winplat::testing
