/*
 * Reads a shortcut file through its mapped host path and decodes its bytes. It gives no value when
 * mapping fails, the file is absent or it cannot be opened.
 */
#include <fstream>
#include <sstream>

#include "winplat/paths.h"
#include "winplat/testing.h"

namespace winplat::testing {

std::optional<ShortcutFile> ReadShortcut(const std::string& path) {
  HostPath host = MapToHost(AnsiToWide(path.c_str()));
  if (host.error || !host.exists) return std::nullopt;
  std::ifstream in(host.path, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream bytes;
  bytes << in.rdbuf();
  return DecodeShortcut(bytes.str());
}

}  // namespace winplat::testing
