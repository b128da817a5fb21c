#pragma once
// The demo server's connection: a password (from a file) and public keys
// (authorized-keys lines) for one user name, and "session" channels.

#include "SSH2/quassh/auth/server_authenticator.h"
#include "SSH2/quassh/loop/manager_with_loop.h"

#include <cryptopp/secblock.h>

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

 private:
  bool Authorized(const std::string& keyBlob) const;
  const Credentials& m_credentials;
};

class ServerManager : public SSH::ManagerWithLoop {
 public:
  using ManagerWithLoop::ManagerWithLoop;
  // The socket's source.
  unsigned int ConnectionMaxWaitObjectCount() const override { return 1; }
  // "session"; no other type.
  SSH::Channel* NewChannel(const std::string& type, CryptoPP::BufferedTransformation& reader) override;
};

}  // namespace demo
