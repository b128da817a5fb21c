#pragma once
// The demo client's connection: the server's host key checked against one
// public key, a private key or a password for one user, then one session.

#include "SSH2/quassh/auth/client_authenticator.h"
#include "SSH2/quassh/demo/client_session.h"
#include "SSH2/quassh/loop/manager_with_loop.h"
#include "SSH2/quassh/signer.h"
#include "SSH2/quassh/transport/dh_kex_handler.h"

#include <cryptopp/secblock.h>

#include <optional>
#include <string>

namespace demo {

// Takes the one host key given.
class KnownHostKey : public SSH::HostKeyVerifier {
 public:
  explicit KnownHostKey(std::string blob) : m_blob(std::move(blob)) {}
  bool VerifyHostKey(const std::string& hostKeyBlob, const std::string&, bool) override {
    return hostKeyBlob == m_blob;
  }

 private:
  std::string m_blob;
};

class ClientManager : public SSH::ManagerWithLoop {
 public:
  ClientManager(SSH::TransportState& transport, SSH::UserAuthHandler& authenticator, std::string command);

  unsigned int ConnectionMaxWaitObjectCount() const override { return 1; }
  // The server opens nothing here.
  SSH::Channel* NewChannel(const std::string&, CryptoPP::BufferedTransformation&) override { return nullptr; }
  // Opens the session channel.
  void StartSession();
  // Once the session channel is gone the connection ends with DISCONNECT 11
  // "disconnected by user" (a CauseToDisconnect out of the loop).
  void AfterChannelService() override;

  const SessionOutcome& Outcome() const { return m_outcome; }
  // The session ran and its channel closed.
  bool SessionEnded() const { return m_ended; }

 private:
  std::string m_command;
  SessionOutcome m_outcome;
  bool m_ended = false;
};

// Publickey with the key given, else password; gives up after the first
// FAILURE (DISCONNECT 14).
class ClientAuth : public SSH::ClientAuthenticator {
 public:
  ClientAuth(std::string user, const Signer* key, std::optional<CryptoPP::SecByteBlock> password);

  void OnServiceStart() override;
  void OnFailure(const std::string& methods, bool partialSuccess) override;
  void OnSuccess() override;

 private:
  std::string m_user;
  const Signer* m_key;
  std::optional<CryptoPP::SecByteBlock> m_password;
};

}  // namespace demo
