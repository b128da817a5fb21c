#include "SSH2/quassh/demo/client_side.h"

#include "SSH2/quassh/auth/signed_data.h"
#include "SSH2/quassh/manager/manager.h"
#include "SSH2/quassh/transport/transport_state.h"

#include <cryptopp/filters.h>

namespace demo {

namespace {

const std::uint32_t kNoMoreAuthMethods = 14;
const std::uint32_t kByApplication = 11;

}  // namespace

ClientManager::ClientManager(SSH::TransportState& transport, SSH::UserAuthHandler& authenticator, std::string command)
    : ManagerWithLoop(transport, authenticator), m_command(std::move(command)) {}

void ClientManager::StartSession() {
  auto* session = new ClientSession(*this, m_command, m_outcome);
  try {
    AddChannel(session);
  } catch (...) {
    delete session;
    throw;
  }
  SendChannelOpen(*session);
}

void ClientManager::AfterChannelService() {
  if (!m_outcome.started || AnyChannel()) return;
  m_ended = true;
  throw SSH::CauseToDisconnect(kByApplication, "disconnected by user", "en");
}

ClientAuth::ClientAuth(std::string user, const Signer* key, std::optional<CryptoPP::SecByteBlock> password)
    : m_user(std::move(user)), m_key(key), m_password(std::move(password)) {}

// RFC 4252, 7 and 8.
void ClientAuth::OnServiceStart() {
  if (m_key) {
    std::string blob;
    CryptoPP::StringSink sink(blob);
    m_key->EncodePublicKey(sink);
    const std::string algorithm = m_key->GetAlgorithmName();
    SSH::TransportState& transport = GetManager()->GetTransport();
    const CryptoPP::SecByteBlock& sessionId = transport.SessionId();
    std::string data;
    SSH::BuildPublicKeySignatureData(data, CryptoPP::ConstByteArrayParameter(sessionId.data(), sessionId.size(), false),
                                     m_user, algorithm, blob);
    RequestPublicKeySig(m_user, algorithm, blob, m_key->Sign(transport.Rng(), data.data(), data.size()));
  } else if (m_password) {
    RequestPassword(m_user, CryptoPP::ConstByteArrayParameter(m_password->data(), m_password->size(), false), true);
  } else {
    RequestNone(m_user);
  }
}

void ClientAuth::OnFailure(const std::string&, bool) {
  throw SSH::CauseToDisconnect(kNoMoreAuthMethods, "authentication failed", "en");
}

void ClientAuth::OnSuccess() { static_cast<ClientManager*>(GetManager())->StartSession(); }

}  // namespace demo
