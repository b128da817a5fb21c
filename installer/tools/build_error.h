// What the archive builder reports when it cannot build: one line for the user.
#pragma once

#include <stdexcept>
#include <string>

namespace ArchiveBuilder {

class BuildError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "<what> '<path>': <the system's text for errno>".
BuildError SystemFailure(const std::string& what, const std::string& path);

}  // namespace ArchiveBuilder
