#include "SSH2/quassh/demo/server_side.h"

#include "SSH2/quassh/auth/auth_methods.h"
#include "SSH2/quassh/demo/server_session.h"

#include <cryptopp/misc.h>

#include "SSH2/quassh/ssh_wire.h"

#include <algorithm>
#include <memory>

namespace demo {

namespace {

std::uint32_t Methods(const Credentials& c) {
  return (c.password ? SSH::kAuthPassword : 0) | (c.authorizedKeys.empty() ? 0 : SSH::kAuthPublicKey);
}

}  // namespace

ServerAuth::ServerAuth(const Credentials& credentials)
    : ServerAuthenticator(Methods(credentials)), m_credentials(credentials) {}

bool ServerAuth::CheckMethodAndUserName() { return GetUserName() == m_credentials.user; }

void ServerAuth::HandleUserAuth_Password(const CryptoPP::ConstByteArrayParameter& password) {
  const CryptoPP::SecByteBlock* expected = m_credentials.password ? &*m_credentials.password : nullptr;
  // Compared in constant time; only the length shows.
  if (expected && expected->size() == password.size() &&
      CryptoPP::VerifyBufsEqual(expected->data(), password.begin(), password.size())) {
    Admit();
  } else {
    SendUserAuthFailure(false);
  }
}

void ServerAuth::Admit() {
  SendUserAuthSuccess();
  if (onLoggedIn) onLoggedIn();
}

bool ServerAuth::Authorized(const std::string& keyBlob) const {
  const auto& keys = m_credentials.authorizedKeys;
  return std::find(keys.begin(), keys.end(), keyBlob) != keys.end();
}

void ServerAuth::HandleUserAuth_PublicKey(const std::string& algorithm, const std::string& keyBlob) {
  if (Authorized(keyBlob) && IsValidPublicKeyBlob(algorithm, keyBlob)) {
    SendUserAuth_PublicKey_PkOk(algorithm, keyBlob);
  } else {
    SendUserAuthFailure(false);
  }
}

void ServerAuth::HandleUserAuth_PublicKeySig(const std::string& algorithm, const std::string& keyBlob,
                                             const std::string& signature) {
  if (Authorized(keyBlob) && VerifyPublicKeySignature(*GetUserName(), algorithm, keyBlob, signature)) {
    Admit();
  } else {
    SendUserAuthFailure(false);
  }
}

ServerManager::ServerManager(SSH::TransportState& transport, SSH::UserAuthHandler& authenticator,
                             const ServerForwarding& forwarding)
    : ManagerWithLoop(transport, authenticator), m_forwarding(forwarding) {}

SSH::Channel* ServerManager::NewChannel(const std::string& type, CryptoPP::BufferedTransformation&) {
  if (type == "session") return new ServerSession(*this);
  if (type == "direct-tcpip")
    return new PermittingResponder(*this, m_forwarding.permits, m_forwarding.proxy, ChannelDescriptors());
  return nullptr;
}

// RFC 4254, 7.1.
bool ServerManager::HandleGlobalRequest(const std::string& name, bool, CryptoPP::BufferedTransformation& reader,
                                        CryptoPP::BufferedTransformation& responseData) {
  if (name != "tcpip-forward" && name != "cancel-tcpip-forward") return false;
  std::string address;
  std::uint32_t port = 0;
  SSH::GetByteString(reader, address);
  SSH::GetUInt32(reader, port);
  if (port > 65535) return false;
  const std::int32_t asked = static_cast<std::int32_t>(port);
  if (name == "cancel-tcpip-forward") {
    const auto found = std::find_if(m_listening.begin(), m_listening.end(), [&](const Listening& l) {
      return l.address == address && (l.askedPort == asked || l.port == asked);
    });
    if (found == m_listening.end()) return false;
    ForwardListener* listener = found->listener;
    m_listening.erase(found);
    RemoveComponent(listener);
    return true;
  }
  if (address != "127.0.0.1" && address != "localhost" && !address.empty()) return false;
  DescriptorBudget::Share descriptors = DescriptorBudget::Process().Take(kListenerDescriptors);
  if (!descriptors) return false;
  std::unique_ptr<ForwardListener> listener;
  try {
    listener = std::make_unique<ForwardListener>(*this, asked, "forwarded-tcpip", std::move(descriptors));
  } catch (const CryptoPP::Socket::Err&) {
    return false;  // the port is taken
  }
  const std::int32_t bound = listener->LocalAddress().m_port;
  // The open names the address and port that were connected: as asked, with the port
  // taken when 0 was asked.
  listener->SetTarget(SSH::SocketAddress().SetFromText(address, bound));
  m_listening.push_back(Listening{address, asked, bound, listener.get()});
  if (asked == 0) SSH::PutUInt32(responseData, static_cast<std::uint32_t>(bound));
  AddComponent(listener.release(), true);
  return true;
}

}  // namespace demo
