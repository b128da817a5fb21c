#pragma once
// The demo server's connection: a password (from a file) and public keys
// (authorized-keys lines) for one user name, and "session" channels.

#include "SSH2/quassh/auth/server_authenticator.h"
#include "SSH2/quassh/demo/forward_channels.h"
#include "SSH2/quassh/demo/forward_options.h"
#include "SSH2/quassh/loop/manager_with_loop.h"

#include <cryptopp/secblock.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace demo {

struct Credentials {
  std::string user;
  std::optional<CryptoPP::SecByteBlock> password;
  std::vector<std::string> authorizedKeys;  // key blobs
};

class ServerAuth : public SSH::ServerAuthenticator {
 public:
  explicit ServerAuth(const Credentials& credentials);

  bool CheckMethodAndUserName() override;
  void HandleUserAuth_Password(const CryptoPP::ConstByteArrayParameter& password) override;
  void HandleUserAuth_PublicKey(const std::string& algorithm, const std::string& keyBlob) override;
  void HandleUserAuth_PublicKeySig(const std::string& algorithm, const std::string& keyBlob,
                                   const std::string& signature) override;

  // Called once the user is in, when set.
  std::function<void()> onLoggedIn;

 private:
  bool Authorized(const std::string& keyBlob) const;
  void Admit();
  const Credentials& m_credentials;
};

// What the server forwards: "direct-tcpip" to the permitted targets only, through the
// proxy when one is given.
struct ServerForwarding {
  std::vector<Permit> permits;
  ProxyConfig proxy;
};

class ServerManager : public SSH::ManagerWithLoop {
 public:
  ServerManager(SSH::TransportState& transport, SSH::UserAuthHandler& authenticator,
                const ServerForwarding& forwarding);
  // The socket's source.
  unsigned int ConnectionMaxWaitObjectCount() const override { return 1; }
  // "session" and "direct-tcpip" (reason 4 without descriptors to spare); no other
  // type.
  SSH::Channel* NewChannel(const std::string& type, CryptoPP::BufferedTransformation& reader) override;
  // "tcpip-forward" (on 127.0.0.1 only: the address "127.0.0.1", "localhost" or empty;
  // port 0 takes a free one, which the reply gives; none without a descriptor to
  // spare) and "cancel-tcpip-forward".
  bool HandleGlobalRequest(const std::string& name, bool wantReply, CryptoPP::BufferedTransformation& reader,
                           CryptoPP::BufferedTransformation& responseData) override;

 private:
  // A remote forward: the address and port as the client asked, the port taken, the
  // listener.
  struct Listening {
    std::string address;
    std::int32_t askedPort;
    std::int32_t port;
    ForwardListener* listener;
  };
  const ServerForwarding& m_forwarding;
  std::vector<Listening> m_listening;
};

}  // namespace demo
