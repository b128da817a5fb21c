/*
 * Makes a BuildError from the action, the quoted path and errno's text, read at the call.
 */
#include "installer/tools/build_error.h"

#include <cerrno>
#include <cstring>

namespace ArchiveBuilder {

BuildError SystemFailure(const std::string& what, const std::string& path) {
  return BuildError(what + " '" + path + "': " + std::strerror(errno));
}

}  // namespace ArchiveBuilder
