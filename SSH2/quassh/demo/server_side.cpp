#include "SSH2/quassh/demo/server_side.h"

#include "SSH2/quassh/auth/auth_methods.h"
#include "SSH2/quassh/demo/server_session.h"

#include <cryptopp/misc.h>

#include <algorithm>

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
    SendUserAuthSuccess();
  } else {
    SendUserAuthFailure(false);
  }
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
    SendUserAuthSuccess();
  } else {
    SendUserAuthFailure(false);
  }
}

SSH::Channel* ServerManager::NewChannel(const std::string& type, CryptoPP::BufferedTransformation&) {
  return type == "session" ? new ServerSession(*this) : nullptr;
}

}  // namespace demo
