#include "SSH2/quassh/demo/forward_options.h"

#include "SSH2/quassh/demo/key_files.h"
#include "SSH2/quassh/net/connecting_socket.h"

#include "VoRarEzu/codec/codec_log.h"

#include <sstream>

namespace demo {

namespace {

std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> parts;
  std::istringstream in(text);
  for (std::string part; std::getline(in, part, ':');) parts.push_back(part);
  if (!text.empty() && text.back() == ':') parts.emplace_back();
  return parts;
}

std::int32_t Port(const std::string& text, const std::string& whole) {
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos ||
      std::stoi(text) > 65535)
    throw UsageError("no port in '" + whole + "'");
  return std::stoi(text);
}

bool SameHost(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

// A session's own keys encipher the password while it is kept.
class KeptPassword : public SessionCryptBlock {};

}  // namespace

ForwardSpec ParseForward(const std::string& text) {
  const std::vector<std::string> parts = Split(text);
  if (parts.size() != 3 && parts.size() != 4) throw UsageError("no forward '" + text + "'");
  ForwardSpec spec;
  const std::size_t first = parts.size() - 3;
  spec.bindHost = first ? parts[0] : "127.0.0.1";
  spec.port = Port(parts[first], text);
  spec.host = parts[first + 1];
  spec.hostPort = Port(parts[first + 2], text);
  if (spec.host.empty()) throw UsageError("no host in '" + text + "'");
  return spec;
}

Permit ParsePermit(const std::string& text) {
  const std::size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) throw UsageError("no target '" + text + "'");
  return Permit{text.substr(0, colon), Port(text.substr(colon + 1), text)};
}

bool IsPermitted(const std::vector<Permit>& permits, const SSH::SocketAddress& target) {
  const std::string host = target.ToText();
  for (const Permit& p : permits)
    if (p.port == target.m_port && SameHost(p.host, host)) return true;
  return false;
}

std::vector<std::string> ProxyValued() { return {"proxy", "proxy-user", "proxy-password-file"}; }
std::vector<std::string> ProxyFlags() { return {"proxy-resolve-locally"}; }

ProxyConfig ParseProxy(const Options& options) {
  ProxyConfig proxy;
  if (!options.Has("proxy")) return proxy;
  const std::string text = options.Text("proxy");
  const std::vector<std::string> parts = Split(text);
  if (parts.size() != 3) throw UsageError("no proxy '" + text + "'");
  if (parts[0] == "socks4") {
    proxy.type = SSH::ConnectingSocket::PROXY_SOCKS4;
  } else if (parts[0] == "socks5") {
    proxy.type = SSH::ConnectingSocket::PROXY_SOCKS5;
  } else if (parts[0] == "http") {
    proxy.type = SSH::ConnectingSocket::PROXY_HTTP;
  } else {
    throw UsageError("no proxy type '" + parts[0] + "'");
  }
  proxy.address.SetFromText(parts[1], Port(parts[2], text));
  proxy.user = options.Text("proxy-user");
  proxy.resolveLocally = options.Has("proxy-resolve-locally");
  if (options.Has("proxy-password-file")) {
    const CryptoPP::SecByteBlock secret = LoadSecret(options.Text("proxy-password-file"));
    auto password = std::make_unique<KeptPassword>();
    CodecLog log;
    password->Plain().Assign(secret.data(), static_cast<std::uint32_t>(secret.size()));
    if (!password->GenerateKeys(log) || !password->SetCryptFromPlain(log))
      throw std::runtime_error(std::string("cannot keep the proxy password: ") + log.FormatAll("; ").c_str());
    password->ClearPlain();
    proxy.password = std::move(password);
  }
  return proxy;
}

}  // namespace demo
