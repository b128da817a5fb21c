#include "SSH2/quassh/demo/client_side.h"

#include "SSH2/quassh/auth/signed_data.h"
#include "SSH2/quassh/manager/manager.h"
#include "SSH2/quassh/transport/transport_state.h"

#include "SSH2/quassh/ssh_wire.h"

#include <cryptopp/filters.h>
#include <cryptopp/queue.h>

#include <cstdio>

namespace demo {

namespace {

const std::uint32_t kNoMoreAuthMethods = 14;
const std::uint32_t kByApplication = 11;

}  // namespace

ClientManager::ClientManager(SSH::TransportState& transport, SSH::UserAuthHandler& authenticator, std::string command)
    : ManagerWithLoop(transport, authenticator), m_command(std::move(command)) {}

void ClientManager::AddLocalForward(std::unique_ptr<ForwardListener> listener) {
  m_localForwards.push_back(std::move(listener));
}

void ClientManager::AddRemoteForward(const ForwardSpec& spec) { m_remoteForwards.push_back(RemoteForward{spec}); }

SSH::Channel* ClientManager::NewChannel(const std::string& type, CryptoPP::BufferedTransformation&) {
  if (type != "forwarded-tcpip") return nullptr;
  return new RemoteForwardResponder(*this, m_remoteForwards, ChannelDescriptors());
}

void ClientManager::OnAuthenticated() {
  for (auto& listener : m_localForwards) AddComponent(listener.release(), true);
  m_localForwards.clear();
  // RFC 4254, 7.1.
  for (std::size_t i = 0; i < m_remoteForwards.size(); ++i) {
    CryptoPP::ByteQueue request;
    SSH::PutStdString(request, m_remoteForwards[i].spec.bindHost);
    SSH::PutUInt32(request, static_cast<std::uint32_t>(m_remoteForwards[i].spec.port));
    SendGlobalRequest("tcpip-forward", &request, &m_replies.emplace_back(m_remoteForwards, i));
  }
  if (!m_command.empty()) StartSession();
}

void ClientManager::ForwardReply::OnReply(SSH::Manager&, bool success, CryptoPP::BufferedTransformation& reader) {
  RemoteForward& f = m_forwards[m_index];
  const std::string what = f.spec.bindHost + ":" + std::to_string(f.spec.port);
  if (!success) {
    std::fprintf(stderr, "remote forward %s refused\n", what.c_str());
    return;
  }
  std::uint32_t port = static_cast<std::uint32_t>(f.spec.port);
  if (port == 0) SSH::GetUInt32(reader, port);
  f.allocatedPort = static_cast<std::int32_t>(port);
  std::fprintf(stderr, "remote forward %s:%u to %s:%d\n", f.spec.bindHost.c_str(), port, f.spec.host.c_str(),
               f.spec.hostPort);
  std::fflush(stderr);
}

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

void ClientAuth::OnSuccess() { static_cast<ClientManager*>(GetManager())->OnAuthenticated(); }

}  // namespace demo
