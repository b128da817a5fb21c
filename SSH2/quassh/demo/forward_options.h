#pragma once
// The forwarding options of the demo programs: forwards ("[BIND:]PORT:HOST:HOSTPORT"),
// permitted targets ("HOST:PORT") and the proxy the server's outbound connections go
// through ("TYPE:HOST:PORT", TYPE socks4, socks5 or http, with a user name and a
// password file).

#include "SSH2/quassh/demo/demo_options.h"
#include "SSH2/quassh/net/socket_address.h"

#include "VoRarEzu/crypto/crypt_block.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace demo {

struct ForwardSpec {
  std::string bindHost;  // "127.0.0.1" unless given
  std::int32_t port = 0;
  std::string host;
  std::int32_t hostPort = 0;
};
// UsageError when the text is no forward.
ForwardSpec ParseForward(const std::string& text);

struct Permit {
  std::string host;
  std::int32_t port = 0;
};
Permit ParsePermit(const std::string& text);
// The target, as the peer named it, is one of the permits (host names compared
// without regard to case).
bool IsPermitted(const std::vector<Permit>& permits, const SSH::SocketAddress& target);

struct ProxyConfig {
  std::int32_t type = 0;
  SSH::SocketAddress address;  // kind NONE: no proxy
  std::string user;
  std::unique_ptr<CryptBlock> password;  // enciphered in memory
  bool resolveLocally = false;
};
// From --proxy, --proxy-user, --proxy-password-file and --proxy-resolve-locally.
ProxyConfig ParseProxy(const Options& options);
std::vector<std::string> ProxyValued();
std::vector<std::string> ProxyFlags();

}  // namespace demo
