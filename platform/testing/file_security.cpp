#include "winplat/file_system.h"
#include "winplat/paths.h"
#include "winplat/testing.h"

namespace winplat::testing {

KeySecurity Security(const std::string& path) { return FileSecurity(AnsiToWide(path.c_str())); }

}  // namespace winplat::testing
