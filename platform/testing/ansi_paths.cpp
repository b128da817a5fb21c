/*
 * Gives tests the ANSI code page form of host text and of host paths, going through wide text.
 * Text the code page cannot hold throws rather than coming back changed.
 */
#include <stdexcept>

#include "win/win.h"
#include "winplat/paths.h"
#include "winplat/testing.h"

namespace winplat::testing {

std::string AnsiText(const std::string& utf8) {
  const std::u16string wide = HostToWide(utf8);
  const std::string ansi = WideToAnsi(wide);
  // A letter the code page lacks would not come back whole.
  if (AnsiToWide(ansi.c_str()) != wide)
    throw std::runtime_error("the machine's ANSI code page (" + std::to_string(GetACP()) + ") cannot hold \"" + utf8 +
                             "\"");
  return ansi;
}

// A host path takes its Windows form first, and only then its ANSI text.
std::string AnsiPath(const std::string& hostPath) { return AnsiText(WindowsPathText(hostPath)); }

std::string WindowsPathText(const std::string& hostPath) { return WideToHost(WindowsPathOfHost(hostPath)); }

}  // namespace winplat::testing
