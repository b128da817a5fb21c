#pragma once
// The demo client's connection: the server's host key checked against one
// public key, a private key or a password for one user, then one session.

#include "SSH2/quassh/auth/client_authenticator.h"
#include "SSH2/quassh/demo/client_session.h"
#include "SSH2/quassh/demo/forward_channels.h"
#include "SSH2/quassh/demo/forward_options.h"
#include "SSH2/quassh/loop/manager_with_loop.h"
#include "SSH2/quassh/signer.h"
#include "SSH2/quassh/transport/dh_kex_handler.h"

#include <cryptopp/secblock.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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
  // An empty command asks for no session: the connection then serves its forwards
  // until it ends.
  ClientManager(SSH::TransportState& transport, SSH::UserAuthHandler& authenticator, std::string command);

  // Port forwarding, set up before the loop runs: a listener of a local forward (already
  // listening), a remote forward to ask the server for.
  void AddLocalForward(std::unique_ptr<ForwardListener> listener);
  void AddRemoteForward(const ForwardSpec& spec);

  unsigned int ConnectionMaxWaitObjectCount() const override { return 1; }
  // "forwarded-tcpip" for the remote forwards the server granted; nothing else.
  SSH::Channel* NewChannel(const std::string& type, CryptoPP::BufferedTransformation&) override;
  // Once authenticated: the local forwards take connections, the remote forwards are
  // asked for, and the session opens (when there is a command).
  void OnAuthenticated();
  // Opens the session channel.
  void StartSession();
  // Once the session channel is gone the connection ends with DISCONNECT 11
  // "disconnected by user" (a CauseToDisconnect out of the loop).
  void AfterChannelService() override;

  const SessionOutcome& Outcome() const { return m_outcome; }
  // The session ran and its channel closed.
  bool SessionEnded() const { return m_ended; }

 private:
  // Told the server's answer to one "tcpip-forward"; says it on standard error.
  class ForwardReply : public SSH::GlobalRequestHandler {
   public:
    ForwardReply(std::vector<RemoteForward>& forwards, std::size_t index) : m_forwards(forwards), m_index(index) {}
    void OnReply(SSH::Manager& manager, bool success, CryptoPP::BufferedTransformation& reader) override;

   private:
    std::vector<RemoteForward>& m_forwards;
    std::size_t m_index;
  };

  std::string m_command;
  SessionOutcome m_outcome;
  bool m_ended = false;
  std::vector<std::unique_ptr<ForwardListener>> m_localForwards;
  // A forward's port is known once the server granted it.
  std::vector<RemoteForward> m_remoteForwards;
  std::deque<ForwardReply> m_replies;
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
