// The server's checks of a client's public key and signature (RFC 4252, 7).
#include "SSH2/quassh/auth/server_authenticator.h"
#include "SSH2/quassh/auth/signed_data.h"
#include "SSH2/quassh/manager/manager.h"
#include "SSH2/quassh/signer.h"
#include "SSH2/quassh/ssh_wire.h"
#include "SSH2/quassh/transport/transport_state.h"

#include <cryptopp/filters.h>

namespace SSH {

namespace {

const char kDss[] = "ssh-dss";
const char kRsa[] = "ssh-rsa";

// The first string of a blob; false when the blob is too short for it.
bool ReadName(const std::string& blob, std::string& name) {
  try {
    CryptoPP::StringStore in(blob);
    GetStdString(in, name);
    return true;
  } catch (...) {
    return false;
  }
}

// The algorithm name and the signature bytes of a signature blob.
bool ReadSignature(const std::string& blob, std::string& name) {
  try {
    CryptoPP::StringStore in(blob);
    std::string signature;
    GetStdString(in, name);
    GetByteString(in, signature);
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

bool ServerAuthenticator::IsValidPublicKeyBlob(const std::string& algorithm, const std::string& keyBlob) {
  std::string name;
  return ReadName(keyBlob, name) && name == algorithm && (name == kDss || name == kRsa);
}

bool ServerAuthenticator::VerifyPublicKeySignature(const std::string& user, const std::string& algorithm,
                                                   const std::string& keyBlob, const std::string& signatureBlob) const {
  try {
    if (!m_manager || (algorithm != kDss && algorithm != kRsa)) return false;
    std::string keyName, signatureName;
    if (!ReadName(keyBlob, keyName) || keyName != algorithm) return false;
    if (!ReadSignature(signatureBlob, signatureName) || signatureName != algorithm) return false;
    std::string data;
    BuildPublicKeySignatureData(data, m_manager->GetTransport().SessionId(), user, algorithm, keyBlob);
    return VerifyHostKeySignature(keyBlob, data.data(), data.size(), signatureBlob);
  } catch (...) {
    return false;
  }
}

}  // namespace SSH
