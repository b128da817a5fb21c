// SshKeypair: generation, sealing and the client keypair file.
#include "keys/ssh_keypair.h"

#include "SSH2/quassh/private_key_der.h"
#include "SSH2/quassh/signer.h"
#include "SSH2/quassh/ssh_wire.h"
#include "VoRarEzu/text/number_text.h"
#include "keys/keypair_blobs.h"
#include "keys/keypair_keys.h"

#include <cryptopp/argnames.h>
#include <cryptopp/gfpcrypt.h>
#include <cryptopp/osrng.h>

namespace {

// Generate compares the record's algorithm name with these two ids only; any other name throws.
const char kDss[] = "ssh-dss";
const char kRsa[] = "ssh-rsa";

// The largest DSA modulus made by the library's own DSA parameters.
const std::uint32_t kDsaLibraryMaxBits = 1024;
// The subgroup size of "ssh-dss" keys: 40-byte signatures.
const int kDssSubgroupBits = 160;

// NarrowInt narrows the queue's size to the block's size type and throws on overflow; the queue is
// left empty.
CryptoPP::SecByteBlock QueueBlock(CryptoPP::ByteQueue& queue) {
  CryptoPP::SecByteBlock block(NarrowInt(queue.MaxRetrievable()));
  queue.Get(block.data(), block.size());
  return block;
}

// The public blob goes into the record in the clear; Generate seals the DER before it is kept.
struct NewKey {
  CryptoPP::SecByteBlock publicBlob;
  CryptoPP::SecByteBlock privateDer;
};

// "ssh-rsa" with exponent 17, or "ssh-dss" up to the library's DSA size.
NewKey FromSigner(CryptoPP::RandomNumberGenerator& rng, const char* algorithm, std::uint32_t bits) {
  Signer signer(rng, algorithm, bits);
  CryptoPP::ByteQueue publicBlob, privateDer;
  signer.EncodePublicKey(publicBlob);
  signer.EncodePemPrivateKey(privateDer);
  return NewKey{QueueBlock(publicBlob), QueueBlock(privateDer)};
}

// "ssh-dss" above the library's DSA sizes: a prime-field group with a 160-bit q.
NewKey LargeDss(CryptoPP::RandomNumberGenerator& rng, std::uint32_t bits) {
  CryptoPP::DL_GroupParameters_GFP group;
  // The group gets a modulus of the asked size with a 160-bit subgroup order, keeping the
  // "ssh-dss" signature size above 1024 bits.
  group.GenerateRandom(rng, CryptoPP::MakeParameters(CryptoPP::Name::ModulusSize(), static_cast<int>(bits))(
                                CryptoPP::Name::SubgroupOrderSize(), kDssSubgroupBits));
  const CryptoPP::Integer& p = group.GetModulus();
  const CryptoPP::Integer& q = group.GetSubgroupOrder();
  const CryptoPP::Integer& g = group.GetSubgroupGenerator();
  // The private exponent x is drawn from 1 to q - 1.
  const CryptoPP::Integer x(rng, CryptoPP::Integer::One(), q - CryptoPP::Integer::One());
  CryptoPP::ByteQueue publicBlob, privateDer;
  // The blob holds the name, then p, q, g and y = g^x mod p, each as an SSH mpint.
  SSH::PutCString(publicBlob, kDss);
  SSH::PutMpint(publicBlob, p);
  SSH::PutMpint(publicBlob, q);
  SSH::PutMpint(publicBlob, g);
  SSH::PutMpint(publicBlob, a_exp_b_mod_c(g, x, p));
  // The DER holds the same p, q, g and x as the public blob.
  SSH::DerEncodeDsaPrivateKey(privateDer, p, q, g, x);
  return NewKey{QueueBlock(publicBlob), QueueBlock(privateDer)};
}

// Copies the text's bytes without a terminator; an empty text gives an empty block.
CryptoPP::SecByteBlock TextBytes(const BasicText<char>& text) {
  return CryptoPP::SecByteBlock(reinterpret_cast<const CryptoPP::byte*>(text.Data()), text.Length());
}

}  // namespace

SshKeypair::SshKeypair(const AsciiText& algorithmName, std::uint32_t bits) {
  m_record.m_algorithmName = algorithmName;
  m_record.m_bits = bits;
  // With the flag clear, SetPassphrase drops any sealed passphrase, so Generate then seals under
  // BuiltInBlobKey.
  m_record.m_passphraseFlag = false;
  SetPassphrase(Utf8Text());
  Generate();
}

SshKeypair::~SshKeypair() = default;

Utf8Text SshKeypair::GetComment() const { return m_record.m_comment; }

CryptoPP::SecByteBlock SshKeypair::GetBlob() const { return m_record.m_publicBlob; }

void SshKeypair::Generate() {
  // A new keypair has no blob yet: nothing to parse (and no exception to unwind).
  if (!m_record.m_publicBlob.empty() && IsValid()) {
    // A blob that parses overrides what the record asks for: a record asking "ssh-rsa" at 2048
    // whose blob is a 1024-bit "ssh-dss" key regenerates "ssh-dss" at 1024.
    m_record.m_algorithmName = GetAlgorithmName();
    m_record.m_bits = GetKeySize();
  }
  const std::string& algorithm = m_record.m_algorithmName.Str();
  const std::uint32_t bits = m_record.m_bits;
  if (algorithm != kDss && algorithm != kRsa) throw CryptoPP::InvalidArgument("unrecognized algorithm id");

  // Seeded without blocking, with 64 bytes of seed.
  CryptoPP::AutoSeededRandomPool rng(false, 64);
  // "ssh-rsa" at any size and "ssh-dss" up to 1024 bits go through Signer; "ssh-dss" at 2048 takes
  // LargeDss.
  NewKey key =
      algorithm == kRsa || bits <= kDsaLibraryMaxBits ? FromSigner(rng, algorithm.c_str(), bits) : LargeDss(rng, bits);

  CryptoPP::SecByteBlock sealed;
  if (m_record.m_passphraseFlag) {
    // The flag set with no sealed passphrase fails here, before the new key reaches the record.
    if (m_record.m_sealedPassphrase.empty()) throw CryptoPP::InvalidArgument("empty passphrase");
    sealed = EncryptWithKey(key.privateDer, GetPassphrase());
  } else {
    sealed = EncryptWithKey(key.privateDer, BuiltInBlobKey());
  }

  // The record changes only after sealing succeeded; the old sealed blob swapped into sealed is
  // wiped when sealed goes.
  m_record.m_privateBlob.swap(sealed);
  m_record.m_publicBlob.swap(key.publicBlob);
  m_record.m_creationTime = DateTime::Now(1);
}

bool SshKeypair::SetPassphrase(const Utf8Text& passphrase) {
  const CryptoPP::SecByteBlock text = TextBytes(passphrase);
  // The flag must already be set; with it clear, any text is dropped and false returned.
  if (m_record.m_passphraseFlag && !text.empty()) {
    m_record.m_sealedPassphrase = EncryptWithKey(text, BuiltInPassphraseKey());
    return true;
  }
  // An empty sealed passphrase is what GetPassphrase and Generate read as no passphrase.
  m_record.m_sealedPassphrase.New(0);
  return false;
}

CryptoPP::SecByteBlock SshKeypair::GetPassphrase() const {
  // Nothing sealed: the key setting is not read.
  if (m_record.m_sealedPassphrase.empty()) return CryptoPP::SecByteBlock();
  return DecryptWithKey(m_record.m_sealedPassphrase, BuiltInPassphraseKey());
}

CryptoPP::SecByteBlock SshKeypair::GetPrivateBlob(bool open) const {
  // Without open, the bytes are returned as stored, still sealed.
  if (!open) return m_record.m_privateBlob;
  // The key is chosen by the flag as it stands now, so it must match the flag used when Generate
  // sealed the blob.
  if (m_record.m_passphraseFlag) return DecryptWithKey(m_record.m_privateBlob, GetPassphrase());
  return DecryptWithKey(m_record.m_privateBlob, BuiltInBlobKey());
}

CryptoPP::SecByteBlock SshKeypair::EncodeClientFormat() const {
  CryptoPP::ByteQueue out;
  // Strings below carry SSH length prefixes, in the order the header lists.
  SSH::PutByte(out, 1);
  SSH::PutString(out, m_record.m_comment.Data(), m_record.m_comment.Length());
  SSH::PutSecureString(out, m_record.m_publicBlob);
  SSH::PutSecureString(out, m_record.m_privateBlob);
  SSH::PutBoolean(out, m_record.m_passphraseFlag);
  SSH::PutByte(out, m_record.m_recordFlag);
  SSH::PutUInt64(out, static_cast<std::uint64_t>(m_record.m_creationTime.Value()));
  // CopyTo reads m_extra without consuming it, so this const method gives the same bytes on every
  // call.
  m_record.m_extra.CopyTo(out);
  return QueueBlock(out);
}
