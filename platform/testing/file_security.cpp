/*
 * Reads the security of a file, named by its ANSI path, into a KeySecurity.
 */
#include "winplat/file_system.h"
#include "winplat/paths.h"
#include "winplat/testing.h"

namespace winplat::testing {

KeySecurity Security(const std::string& path) {
  KeySecurity security;
  FileSecurity(AnsiToWide(path.c_str()), security);
  return security;
}

}  // namespace winplat::testing
