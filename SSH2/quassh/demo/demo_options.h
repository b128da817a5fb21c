#pragma once
// The command line of the demo server and client, test tools of the engine:
// "--name value" options and "--flag"s, then the free arguments. Both take
// the algorithm lists and loop settings; each program adds its own options.

#include "SSH2/quassh/transport/transport_state.h"

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace SSH {
class ManagerWithLoop;
}

namespace demo {

// A wrong command line; the text says what is wrong.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Options {
 public:
  // Takes the options named in `valued` (with a value) and `flags`; the
  // rest, from the first argument not starting with "--", are free. An
  // unknown option or a missing value is a UsageError.
  Options(int argc, char** argv, const std::vector<std::string>& valued, const std::vector<std::string>& flags);

  bool Has(const std::string& name) const { return m_values.count(name) != 0; }
  // The last value given; `fallback` when none.
  std::string Text(const std::string& name, const std::string& fallback = "") const;
  // Every value of a repeated option, in order.
  std::vector<std::string> All(const std::string& name) const;
  // A decimal value; UsageError when it is not one.
  std::uint64_t Number(const std::string& name, std::uint64_t fallback) const;
  const std::vector<std::string>& Free() const { return m_free; }

 private:
  std::multimap<std::string, std::string> m_values;
  std::vector<std::string> m_free;
};

// The options both programs take: --kex, --ciphers, --macs, --compression
// (comma-separated lists), --keepalive, --response-timeout,
// --rekey-seconds, --rekey-bytes, --auth-timeout (numbers), --no-rekey,
// --test-version, --version-text TEXT, --verbose, and --help (the program
// prints its usage on standard output and ends with 0).
std::vector<std::string> CommonValued();
std::vector<std::string> CommonFlags();

// The lists given, on the transport; the kex list, or every method.
void ConfigureAlgorithms(const Options& options, SSH::TransportState& transport);
std::string KexMethods(const Options& options);
// The loop settings given, on the manager.
void ConfigureLoop(const Options& options, SSH::ManagerWithLoop& manager);
// Our version line from --version-text and --test-version.
SSH::VersionInfo OwnVersion(const Options& options, const std::string& defaultText);

}  // namespace demo
