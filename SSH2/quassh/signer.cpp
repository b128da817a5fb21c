// Signer: the host or user key of the SSH engine.
#include "SSH2/quassh/signer.h"

#include "SSH2/quassh/private_key_der.h"
#include "SSH2/quassh/ssh_wire.h"

#include <cryptopp/filters.h>
#include <cryptopp/queue.h>
#include <cryptopp/secblock.h>
#include <cryptopp/sha.h>

namespace {

using CryptoPP::Integer;

// RSA signs and verifies with PKCS #1 v1.5 over SHA-1.
typedef CryptoPP::RSASS<CryptoPP::PKCS1v15, CryptoPP::SHA1> RsaSha1;

const char kDss[] = "ssh-dss";
const char kRsa[] = "ssh-rsa";

// The queue is drained into the string.
std::string QueueBytes(CryptoPP::ByteQueue& queue) {
  std::string bytes(static_cast<std::size_t>(queue.MaxRetrievable()), '\0');
  if (!bytes.empty()) queue.Get(reinterpret_cast<CryptoPP::byte*>(&bytes[0]), bytes.size());
  return bytes;
}

[[noreturn]] void ThrowOther(const char* text) { throw CryptoPP::Exception(CryptoPP::Exception::OTHER_ERROR, text); }

// Level 0 needs no generator.
template <class Key>
bool Sane(const Key& key) {
  // Level 0 only checks the key's basic structure.
  return key.Validate(CryptoPP::NullRNG(), 0);
}

}  // namespace

Signer::Signer() = default;

Signer::Signer(CryptoPP::RandomNumberGenerator& rng, const std::string& algorithm, unsigned int bits) {
  if (algorithm == kDss) {
    auto key = std::make_unique<CryptoPP::DSA::Signer>();
    key->AccessKey().GenerateRandomWithKeySize(rng, bits);
    m_dsa = std::move(key);
  } else if (algorithm == kRsa) {
    auto key = std::make_unique<CryptoPP::InvertibleRSAFunction>();
    // The public exponent is 17, and the modulus has `bits` bits.
    key->Initialize(rng, bits, 17);
    m_rsa = std::move(key);
  } else {
    throw CryptoPP::InvalidArgument("Signer: unrecognized private key algorithm");
  }
}

Signer::~Signer() = default;

// Clearing both keeps the rule that at most one of m_dsa and m_rsa is set.
void Signer::Clear() {
  m_dsa.reset();
  m_rsa.reset();
}

void Signer::LoadFromBlob(CryptoPP::BufferedTransformation& source) {
  // Clearing first means that a failed load leaves no key, not the previous one.
  Clear();
  std::uint32_t version = 0;
  // The blob is a uint32 version of 0, then the algorithm name as a string, then the BER key.
  SSH::GetUInt32(source, version);
  if (version != 0) throw CryptoPP::InvalidDataFormat("Signer: unsupported private key version");
  std::string algorithm;
  SSH::GetStdString(source, algorithm);
  if (algorithm == kDss) {
    const char* const insane = "Signer: ssh-dss private key sanity check failed";
    auto key = std::make_unique<CryptoPP::DSA::Signer>();
    try {
      key->AccessKey().BERDecode(source);
    } catch (const CryptoPP::BERDecodeErr&) {
      // A BER error is raised unchanged, while InvalidArgument is reported as a failed sanity
      // check.
      throw;
    } catch (const CryptoPP::InvalidArgument&) {
      // Numbers the library cannot hold as a group (an even modulus).
      throw CryptoPP::InvalidDataFormat(insane);
    }
    if (!Sane(key->GetKey())) throw CryptoPP::InvalidDataFormat(insane);
    // The key is stored only after decoding and the check have both passed.
    m_dsa = std::move(key);
  } else if (algorithm == kRsa) {
    auto key = std::make_unique<CryptoPP::InvertibleRSAFunction>();
    key->BERDecode(source);
    if (!Sane(*key)) throw CryptoPP::InvalidDataFormat("Signer: ssh-rsa private key sanity check failed");
    m_rsa = std::move(key);
  } else {
    throw CryptoPP::InvalidDataFormat("Signer: unsupported private key algorithm");
  }
}

// type is the PEM key label, "DSA" or "RSA".
void Signer::LoadFromPem(CryptoPP::BufferedTransformation& source, const std::string& type) {
  Clear();
  if (type == "DSA") {
    auto key = std::make_unique<CryptoPP::DSA::Signer>();
    // A bad modulus and a failed check raise the same error.
    if (!SSH::BerDecodeDsaPrivateKey(source, key->AccessKey()) || !Sane(key->GetKey()))
      throw CryptoPP::InvalidDataFormat("Signer: OpenSSH DSA private key sanity check failed");
    m_dsa = std::move(key);
  } else if (type == "RSA") {
    auto key = std::make_unique<CryptoPP::InvertibleRSAFunction>();
    SSH::BerDecodeRsaPrivateKey(source, *key);
    if (!Sane(*key)) throw CryptoPP::InvalidDataFormat("Signer: OpenSSH RSA private key sanity check failed");
    m_rsa = std::move(key);
  } else {
    throw CryptoPP::InvalidArgument("Signer: unrecognized PEM private key algorithm");
  }
}

// DSA is tested first, then RSA, and "" is returned when no key is held.
std::string Signer::GetAlgorithmName() const { return m_dsa ? kDss : m_rsa ? kRsa : ""; }

std::string Signer::GetKeyTypeName() const { return m_dsa ? "DSA" : m_rsa ? "RSA" : ""; }

void Signer::EncodePrivateKey(CryptoPP::BufferedTransformation& target) const {
  // The layout is the one LoadFromBlob reads: uint32 0, the name, then the key.
  if (m_dsa) {
    SSH::PutUInt32(target, 0);
    SSH::PutCString(target, kDss);
    m_dsa->GetKey().Save(target);
  } else if (m_rsa) {
    SSH::PutUInt32(target, 0);
    SSH::PutCString(target, kRsa);
    m_rsa->DEREncode(target);
  } else {
    ThrowOther("Signer: no private key to encode");
  }
}

void Signer::EncodePemPrivateKey(CryptoPP::BufferedTransformation& target) const {
  if (m_dsa) {
    const auto& key = m_dsa->GetKey();
    const auto& group = key.GetGroupParameters();
    SSH::DerEncodeDsaPrivateKey(target, group.GetModulus(), group.GetSubgroupOrder(), group.GetSubgroupGenerator(),
                                key.GetPrivateExponent());
  } else if (m_rsa) {
    SSH::DerEncodeRsaPrivateKey(target, *m_rsa);
  } else {
    ThrowOther("Signer: no private key to encode");
  }
}

// This writes the SSH public-key blob: for ssh-dss, p, q, g and y; for ssh-rsa, e before n.
void Signer::EncodePublicKey(CryptoPP::BufferedTransformation& target) const {
  if (m_dsa) {
    CryptoPP::DSA::PublicKey pub;
    // The public key is derived from the private one.
    m_dsa->GetKey().MakePublicKey(pub);
    const auto& group = pub.GetGroupParameters();
    SSH::PutCString(target, kDss);
    SSH::PutMpint(target, group.GetModulus());
    SSH::PutMpint(target, group.GetSubgroupOrder());
    SSH::PutMpint(target, group.GetSubgroupGenerator());
    SSH::PutMpint(target, pub.GetPublicElement());
  } else if (m_rsa) {
    SSH::PutCString(target, kRsa);
    SSH::PutMpint(target, m_rsa->GetPublicExponent());
    SSH::PutMpint(target, m_rsa->GetModulus());
  } else {
    ThrowOther("Signer: no public key to encode");
  }
}

std::string Signer::Sign(CryptoPP::RandomNumberGenerator& rng, const void* data, std::size_t length) const {
  const auto* message = static_cast<const CryptoPP::byte*>(data);
  CryptoPP::ByteQueue blob;
  if (m_dsa) {
    CryptoPP::SecByteBlock signature(m_dsa->MaxSignatureLength());
    // n is the length actually written, which may be less than the buffer.
    std::size_t n = m_dsa->SignMessage(rng, message, length, signature);
    SSH::PutCString(blob, kDss);
    SSH::PutString(blob, signature.data(), n);
  } else if (m_rsa) {
    RsaSha1::Signer signer(*m_rsa);
    CryptoPP::SecByteBlock signature(signer.MaxSignatureLength());
    std::size_t n = signer.SignMessage(rng, message, length, signature);
    SSH::PutCString(blob, kRsa);
    SSH::PutString(blob, signature.data(), n);
  } else {
    ThrowOther("Signer: no private key to sign with");
  }
  // The result is the signature blob: the algorithm name, then the signature bytes, each as a
  // string.
  return QueueBytes(blob);
}

// Every parse or crypto exception becomes false, through the catch-all below.
bool VerifyHostKeySignature(const std::string& hostKey, const void* data, std::size_t length,
                            const std::string& signature) {
  const auto* message = static_cast<const CryptoPP::byte*>(data);
  try {
    CryptoPP::StringSource key(hostKey, true);
    std::string algorithm;
    SSH::GetStdString(key, algorithm);
    std::string bare;
    if (algorithm == kDss) {
      Integer p, q, g, y;
      SSH::GetMpint(key, p);
      SSH::GetMpint(key, q);
      SSH::GetMpint(key, g);
      SSH::GetMpint(key, y);
      CryptoPP::DSA::Verifier verifier;
      verifier.AccessKey().Initialize(p, q, g, y);
      // A DSA signature is accepted bare, when it is exactly the verifier's length (r and s), or
      // else wrapped with the name "ssh-dss".
      if (signature.size() == verifier.SignatureLength()) {
        bare = signature;
      } else {
        CryptoPP::StringSource wrapped(signature, true);
        std::string name;
        SSH::GetStdString(wrapped, name);
        if (name != kDss) return false;
        SSH::GetByteString(wrapped, bare);
      }
      // The verifier reads exactly r and s.
      if (bare.size() != verifier.SignatureLength()) return false;
      return verifier.VerifyMessage(message, length, reinterpret_cast<const CryptoPP::byte*>(bare.data()), bare.size());
    }
    if (algorithm == kRsa) {
      Integer e, n;
      SSH::GetMpint(key, e);
      SSH::GetMpint(key, n);
      RsaSha1::Verifier verifier(n, e);
      // An RSA signature is accepted only in the wrapped form with the name "ssh-rsa".
      CryptoPP::StringSource wrapped(signature, true);
      std::string name;
      SSH::GetStdString(wrapped, name);
      if (name != kRsa) return false;
      SSH::GetByteString(wrapped, bare);
      return verifier.VerifyMessage(message, length, reinterpret_cast<const CryptoPP::byte*>(bare.data()), bare.size());
    }
    // A key of any other algorithm verifies nothing.
    return false;
  } catch (...) {
    return false;
  }
}
