#include "SSH2/quassh/demo/demo_options.h"

#include "SSH2/quassh/kex_names.h"
#include "SSH2/quassh/loop/manager_with_loop.h"

#include <algorithm>

namespace demo {

namespace {

bool Listed(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

Options::Options(int argc, char** argv, const std::vector<std::string>& valued, const std::vector<std::string>& flags) {
  int i = 1;
  for (; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--", 0) != 0) break;
    const std::string name = arg.substr(2);
    if (Listed(flags, name)) {
      m_values.emplace(name, "");
    } else if (Listed(valued, name)) {
      if (i + 1 >= argc) throw UsageError("option " + arg + " needs a value");
      m_values.emplace(name, argv[++i]);
    } else {
      throw UsageError("unknown option " + arg);
    }
  }
  for (; i < argc; ++i) m_free.emplace_back(argv[i]);
}

std::string Options::Text(const std::string& name, const std::string& fallback) const {
  auto range = m_values.equal_range(name);
  return range.first == range.second ? fallback : std::prev(range.second)->second;
}

std::vector<std::string> Options::All(const std::string& name) const {
  std::vector<std::string> values;
  for (auto [it, end] = m_values.equal_range(name); it != end; ++it) values.push_back(it->second);
  return values;
}

std::uint64_t Options::Number(const std::string& name, std::uint64_t fallback) const {
  if (!Has(name)) return fallback;
  const std::string text = Text(name);
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
      text.size() > 19)
    throw UsageError("option --" + name + " needs a number, not '" + text + "'");
  return std::stoull(text);
}

std::vector<std::string> CommonValued() {
  return {"kex",           "ciphers",     "macs",         "compression", "keepalive", "response-timeout",
          "rekey-seconds", "rekey-bytes", "auth-timeout", "version-text"};
}

std::vector<std::string> CommonFlags() { return {"no-rekey", "test-version", "verbose", "help"}; }

std::string KexMethods(const Options& options) {
  return options.Text("kex",
                      std::string(SSH::kKexDhGroup14Sha1) + "," + SSH::kKexDhGexSha1 + "," + SSH::kKexDhGroup1Sha1);
}

void ConfigureAlgorithms(const Options& options, SSH::TransportState& transport) {
  if (options.Has("ciphers")) transport.SetEncryptionAlgorithms(options.Text("ciphers"));
  if (options.Has("macs")) transport.SetMacAlgorithms(options.Text("macs"));
  if (options.Has("compression")) transport.SetCompressionAlgorithms(options.Text("compression"));
}

void ConfigureLoop(const Options& options, SSH::ManagerWithLoop& manager) {
  manager.keepAliveSeconds = static_cast<std::uint32_t>(options.Number("keepalive", manager.keepAliveSeconds));
  manager.responseTimeoutSeconds =
      static_cast<std::uint32_t>(options.Number("response-timeout", manager.responseTimeoutSeconds));
  manager.reKeySeconds = options.Number("rekey-seconds", manager.reKeySeconds);
  manager.reKeyBytes = options.Number("rekey-bytes", manager.reKeyBytes);
  manager.reKeyEnabled = !options.Has("no-rekey");
  if (options.Has("auth-timeout"))
    manager.authTimeoutSeconds = static_cast<std::uint32_t>(options.Number("auth-timeout", 0));
}

SSH::VersionInfo OwnVersion(const Options& options, const std::string& defaultText) {
  return SSH::VersionInfo(options.Text("version-text", defaultText), options.Has("test-version"));
}

}  // namespace demo
