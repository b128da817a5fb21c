// Signer and VerifyHostKeySignature, judged by ssh-keygen, openssl and
// python3-cryptography.
#include "SSH2/quassh/private_key_der.h"
#include "SSH2/quassh/signer.h"
#include "SSH2/quassh/ssh_wire.h"

#include <cryptopp/asn.h>
#include <cryptopp/filters.h>
#include <cryptopp/oids.h>
#include <cryptopp/osrng.h>
#include <cryptopp/queue.h>

#include <gtest/gtest.h>

#include "testing/hex.h"
#include "testing/judges.h"
#include "testing/keygen_keys.h"
#include "testing/temp_dir.h"
#include "testing/thrown.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>

namespace signer_tests {

namespace {

using qtest::Quote;
using qtest::Shell;

// The command line of the signature oracle, its arguments to follow.
std::string Tool() { return qtest::PythonCommand("signature_tool.py") + " "; }

// Moves every retrievable byte out of the queue into a string, leaving the queue empty. An empty
// queue gives "" without calling Get.
std::string Drain(CryptoPP::ByteQueue& q) {
  std::string out(static_cast<std::size_t>(q.MaxRetrievable()), '\0');
  if (!out.empty()) q.Get(reinterpret_cast<CryptoPP::byte*>(&out[0]), out.size());
  return out;
}

// The bytes one of the encoders writes.
std::string Encoded(const std::function<void(CryptoPP::ByteQueue&)>& write) {
  // Runs the writer into a fresh queue and returns what it wrote, so output written to a
  // BufferedTransformation can be compared as a string.
  CryptoPP::ByteQueue q;
  write(q);
  return Drain(q);
}

// A server private-key record: uint32 version, string name, the DER key.
std::string Record(std::uint32_t version, const std::string& name, const std::string& der) {
  // The DER is appended raw, with no length prefix. This is the layout LoadBlob reads and
  // EncodePrivateKey must reproduce byte for byte.
  return Encoded([&](CryptoPP::ByteQueue& q) {
    SSH::PutUInt32(q, version);
    SSH::PutStdString(q, name);
    SSH::PutRaw(q, der.data(), der.size());
  });
}

// Builds a signature blob, name first and then the signature as a length-prefixed byte string.
// This is the form Unwrap splits.
std::string Wrap(const std::string& name, const std::string& signature) {
  return Encoded([&](CryptoPP::ByteQueue& q) {
    SSH::PutStdString(q, name);
    SSH::PutByteString(q, signature);
  });
}

// The name and the signature of a signature blob.
std::pair<std::string, std::string> Unwrap(const std::string& blob) {
  // Reads the two fields in the order Wrap writes them; any trailing bytes are left unread.
  CryptoPP::StringSource in(blob, true);
  std::pair<std::string, std::string> parts;
  SSH::GetStdString(in, parts.first);
  SSH::GetByteString(in, parts.second);
  return parts;
}

// The whole record is pumped into a source, and LoadFromBlob reads from it.
void LoadBlob(Signer& s, const std::string& record) {
  CryptoPP::StringSource in(record, true);
  s.LoadFromBlob(in);
}

// type names the PEM key kind, such as "DSA" or "RSA"; der is the body with the armour already
// removed.
void LoadPem(Signer& s, const std::string& der, const std::string& type) {
  CryptoPP::StringSource in(der, true);
  s.LoadFromPem(in, type);
}

// Passes the message to VerifyHostKeySignature as a pointer and a length.
bool Verify(const std::string& key, const std::string& message, const std::string& signature) {
  return VerifyHostKeySignature(key, message.data(), message.size(), signature);
}

// One ssh-keygen key and the forms that external tools derive from it. The tests compare Signer's
// output against these forms.
struct KeygenKey {
  std::string path;
  std::string type;       // "DSA" or "RSA"
  std::string algorithm;  // "ssh-dss" or "ssh-rsa"
  std::string pemBody;    // the DER inside the PEM file
  std::string pkcs8;      // the same key as PKCS #8 DER, by openssl
  std::string blob;       // the public-key blob ssh-keygen -y prints
};

// The keys are made once in SetUpTestSuite and shared by every test of the fixture. The temporary
// directory is held by a raw pointer and deleted in TearDownTestSuite.
class SignerKeys : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_dir = new qtest::TempDir("signer");
    s_dsa = Make("dsa", "DSA", "ssh-dss", 0);
    s_rsa = Make("rsa", "RSA", "ssh-rsa", 2048);
    // Only the public blob is kept. It serves as a host key of an algorithm that verification must
    // reject.
    s_ed25519Blob = qtest::MakeKeygenKey(*s_dir, "ed", "ed25519", 0, "").blob;
  }
  static void TearDownTestSuite() { delete s_dir; }

  static KeygenKey Make(const std::string& file, const std::string& type, const std::string& algorithm, int bits) {
    KeygenKey k;
    // "-m PEM" makes ssh-keygen write the private key in PEM form, which is what the sed and
    // openssl steps below expect.
    k.path = qtest::MakeKeygenKey(*s_dir, file, file, bits, "", "-m PEM").privatePath;
    k.type = type;
    k.algorithm = algorithm;
    // sed drops the first and last lines (the BEGIN and END markers), and base64 -d turns the rest
    // into the DER body. The empty passphrase keeps that body unencrypted.
    k.pemBody = Shell("sed '1d;$d' " + Quote(k.path) + " | base64 -d");
    // -topk8 -nocrypt gives the same key as unencrypted PKCS #8 DER.
    k.pkcs8 = Shell("openssl pkcs8 -topk8 -nocrypt -in " + Quote(k.path) + " -outform DER");
    // ssh-keygen -y prints "type base64 comment". Field 2, decoded, is the binary public-key blob.
    k.blob = Shell("ssh-keygen -y -f " + Quote(k.path) + " | cut -d' ' -f2 | base64 -d");
    return k;
  }

  static std::string File(const std::string& name) { return s_dir->File(name); }

  static qtest::TempDir* s_dir;
  static KeygenKey s_dsa;
  static KeygenKey s_rsa;
  static std::string s_ed25519Blob;
};

qtest::TempDir* SignerKeys::s_dir;
KeygenKey SignerKeys::s_dsa;
KeygenKey SignerKeys::s_rsa;
std::string SignerKeys::s_ed25519Blob;

}  // namespace

TEST_F(SignerKeys, PemBodiesLoadAndEncodeBack) {
  for (const KeygenKey* k : {&s_dsa, &s_rsa}) {
    Signer s;
    LoadPem(s, k->pemBody, k->type);
    EXPECT_EQ(s.GetAlgorithmName(), k->algorithm);
    EXPECT_EQ(s.GetKeyTypeName(), k->type);
    // The public key must match ssh-keygen's blob, and re-encoding must give back the very DER
    // that was loaded.
    EXPECT_EQ(Encoded([&](CryptoPP::ByteQueue& q) { s.EncodePublicKey(q); }), k->blob) << k->type;
    EXPECT_EQ(Encoded([&](CryptoPP::ByteQueue& q) { s.EncodePemPrivateKey(q); }), k->pemBody) << k->type;
  }
}

TEST_F(SignerKeys, RecordsOfOpensslKeysLoadAndEncodeBack) {
  for (const KeygenKey* k : {&s_dsa, &s_rsa}) {
    Signer s;
    // A version-0 record wrapped around openssl's PKCS #8 DER; EncodePrivateKey must give back the
    // whole record.
    std::string record = Record(0, k->algorithm, k->pkcs8);
    LoadBlob(s, record);
    EXPECT_EQ(s.GetAlgorithmName(), k->algorithm);
    EXPECT_EQ(Encoded([&](CryptoPP::ByteQueue& q) { s.EncodePublicKey(q); }), k->blob) << k->type;
    EXPECT_EQ(Encoded([&](CryptoPP::ByteQueue& q) { s.EncodePrivateKey(q); }), record) << k->type;
  }
}

TEST_F(SignerKeys, SignaturesVerifyInPython) {
  const std::string message = "exchange hash \x00\x01\xff";
  qtest::WriteFile(File("message"), message);
  CryptoPP::AutoSeededRandomPool rng;
  for (const KeygenKey* k : {&s_dsa, &s_rsa}) {
    Signer s;
    LoadPem(s, k->pemBody, k->type);
    // Sign returns a wrapped blob. Unwrap splits it so the bare signature can go to the Python
    // tool.
    std::string blob = s.Sign(rng, message.data(), message.size());
    auto [name, signature] = Unwrap(blob);
    EXPECT_EQ(name, k->algorithm);
    if (k->type == "DSA") {
      // An ssh-dss signature is r and s of 20 bytes each.
      EXPECT_EQ(signature.size(), 40u);
    }
    qtest::WriteFile(File("signature"), signature);
    EXPECT_EQ(
        Shell(Tool() + "verify " + Quote(k->path) + " " + Quote(File("message")) + " " + Quote(File("signature"))),
        "ok\n")
        << k->type;
    // Verification takes the wrapped blob together with ssh-keygen's public blob, and must fail
    // once the message changes.
    EXPECT_TRUE(Verify(k->blob, message, blob)) << k->type;
    EXPECT_FALSE(Verify(k->blob, message + "x", blob)) << k->type;
  }
}

TEST_F(SignerKeys, PythonSignaturesVerify) {
  const std::string message = "session identifier";
  qtest::WriteFile(File("message"), message);
  auto signWith = [&](const KeygenKey& k) {
    // The tool writes the bare signature to a file, and cat reads it back as Shell's output.
    Shell(Tool() + "sign " + Quote(k.path) + " " + Quote(File("message")) + " " + Quote(File("sig")));
    return Shell("cat " + Quote(File("sig")));
  };
  std::string dsa = signWith(s_dsa);
  std::string rsa = signWith(s_rsa);
  // Checked first because the cases below index dsa[39] and take substrings of dsa.
  ASSERT_EQ(dsa.size(), 40u);
  // The cases show the rules verification keeps. A DSA signature is accepted bare or wrapped, an
  // RSA one only wrapped. The wrapped name must match the key, and the signature length must be
  // exact. A cut or empty key or signature must give false, since an exception would fail the
  // test.
  struct Case {
    const char* what;
    const std::string& key;
    std::string signature;
    bool valid;
  } cases[] = {{"DSA bare", s_dsa.blob, dsa, true},
               {"DSA wrapped", s_dsa.blob, Wrap("ssh-dss", dsa), true},
               {"DSA named ssh-rsa", s_dsa.blob, Wrap("ssh-rsa", dsa), false},
               {"DSA bare, one bit changed", s_dsa.blob, std::string(dsa).replace(39, 1, 1, char(dsa[39] ^ 1)), false},
               {"DSA wrapped, cut short", s_dsa.blob, Wrap("ssh-dss", dsa).substr(0, 50), false},
               {"DSA under the RSA key", s_rsa.blob, Wrap("ssh-dss", dsa), false},
               {"RSA wrapped", s_rsa.blob, Wrap("ssh-rsa", rsa), true},
               {"RSA named ssh-dss", s_rsa.blob, Wrap("ssh-dss", rsa), false},
               {"RSA bare", s_rsa.blob, rsa, false},
               {"RSA wrapped, cut short", s_rsa.blob, Wrap("ssh-rsa", rsa).substr(0, 100), false},
               {"RSA signature one byte short", s_rsa.blob, Wrap("ssh-rsa", rsa.substr(0, rsa.size() - 1)), false},
               {"RSA signature one byte long", s_rsa.blob, Wrap("ssh-rsa", rsa + "x"), false},
               {"RSA signature empty", s_rsa.blob, Wrap("ssh-rsa", ""), false},
               {"DSA signature one byte short", s_dsa.blob, Wrap("ssh-dss", dsa.substr(1)), false},
               {"DSA signature one byte long", s_dsa.blob, Wrap("ssh-dss", dsa + "x"), false},
               {"RSA under the DSA key", s_dsa.blob, Wrap("ssh-rsa", rsa), false},
               {"host key of another algorithm", s_ed25519Blob, Wrap("ssh-dss", dsa), false},
               {"host key cut short", s_dsa.blob.substr(0, 60), dsa, false},
               {"empty host key", "", dsa, false},
               {"empty signature", s_dsa.blob, "", false}};
  // Each row is checked on its own, and a failure is labelled with its description.
  for (const Case& c : cases) EXPECT_EQ(Verify(c.key, message, c.signature), c.valid) << c.what;
}

// Bad keys are built in both the record and the PEM encodings. Each case then compares the text
// that qtest::Thrown gives for the named exception type. Record failures name the SSH algorithm,
// while PEM failures name the OpenSSH key type.
TEST_F(SignerKeys, FailuresGiveTheirTexts) {
  using CryptoPP::InvalidArgument;
  using CryptoPP::InvalidDataFormat;
  CryptoPP::AutoSeededRandomPool rng;

  // Valid DSA domain parameters with a bad x, and an RSA key with an even d.
  CryptoPP::DSA::PrivateKey dsa;
  {
    CryptoPP::StringSource in(s_dsa.pemBody, true);
    // The real domain parameters come from the ssh-keygen key, so each bad key is wrong in only
    // one value.
    ASSERT_TRUE(SSH::BerDecodeDsaPrivateKey(in, dsa));
  }
  const auto& group = dsa.GetGroupParameters();
  // The private value x is set to q itself, which the DSA sanity check must reject.
  std::string dsaBadPem = Encoded([&](CryptoPP::ByteQueue& q) {
    SSH::DerEncodeDsaPrivateKey(q, group.GetModulus(), group.GetSubgroupOrder(), group.GetSubgroupGenerator(),
                                group.GetSubgroupOrder());
  });
  // p is an odd prime, so p - 1 is even.
  const CryptoPP::Integer evenP = group.GetModulus() - 1;
  std::string dsaEvenPem = Encoded([&](CryptoPP::ByteQueue& q) {
    // A hand-built OpenSSL DSA sequence: version 0, the even p, q, g, a public value of 1, and the
    // real x.
    CryptoPP::DERSequenceEncoder seq(q);
    for (const CryptoPP::Integer& v :
         {CryptoPP::Integer::Zero(), evenP, group.GetSubgroupOrder(), group.GetSubgroupGenerator(),
          CryptoPP::Integer::One(), dsa.GetPrivateExponent()})
      v.DEREncode(seq);
    // The encoder writes the finished SEQUENCE into q only when MessageEnd is called.
    seq.MessageEnd();
  });
  // PKCS #8 (RFC 5208) PrivateKeyInfo of DSA (RFC 3279, 2.3.2) with an even p.
  std::string dsaEvenRecord = Record(0, "ssh-dss", Encoded([&](CryptoPP::ByteQueue& q) {
                                       CryptoPP::DERSequenceEncoder info(q);
                                       CryptoPP::DEREncodeUnsigned<CryptoPP::word32>(info, 0);
                                       {
                                         CryptoPP::DERSequenceEncoder algorithm(info);
                                         CryptoPP::ASN1::id_dsa().DEREncode(algorithm);
                                         CryptoPP::DERSequenceEncoder params(algorithm);
                                         evenP.DEREncode(params);
                                         group.GetSubgroupOrder().DEREncode(params);
                                         group.GetSubgroupGenerator().DEREncode(params);
                                         // Each nested encoder must end before its parent ends or
                                         // writes more, because it writes into that parent on
                                         // MessageEnd.
                                         params.MessageEnd();
                                         algorithm.MessageEnd();
                                       }
                                       CryptoPP::ByteQueue x;
                                       dsa.GetPrivateExponent().DEREncode(x);
                                       // x is first DER-encoded as an INTEGER, then wrapped in the
                                       // OCTET STRING of the PrivateKeyInfo.
                                       std::string xBytes = Drain(x);
                                       CryptoPP::DEREncodeOctetString(
                                           info, reinterpret_cast<const CryptoPP::byte*>(xBytes.data()), xBytes.size());
                                       info.MessageEnd();
                                     }));
  CryptoPP::DSA::PrivateKey dsaBad;
  // The same x = q key is built through Crypto++, and Save gives its DER for the record case.
  dsaBad.Initialize(group.GetModulus(), group.GetSubgroupOrder(), group.GetSubgroupGenerator(),
                    group.GetSubgroupOrder());
  std::string dsaBadRecord = Record(0, "ssh-dss", Encoded([&](CryptoPP::ByteQueue& q) { dsaBad.Save(q); }));

  CryptoPP::InvertibleRSAFunction rsa;
  {
    CryptoPP::StringSource in(s_rsa.pemBody, true);
    SSH::BerDecodeRsaPrivateKey(in, rsa);
  }
  CryptoPP::InvertibleRSAFunction rsaBad;
  // Every value is kept from the real key except d, which is replaced by 2, making d even.
  rsaBad.Initialize(rsa.GetModulus(), rsa.GetPublicExponent(), CryptoPP::Integer(2), rsa.GetPrime1(), rsa.GetPrime2(),
                    rsa.GetModPrime1PrivateExponent(), rsa.GetModPrime2PrivateExponent(),
                    rsa.GetMultiplicativeInverseOfPrime2ModPrime1());
  // The same bad key in both forms: the SSH encoder's PEM body and Crypto++'s own DER for the
  // record.
  std::string rsaBadPem = Encoded([&](CryptoPP::ByteQueue& q) { SSH::DerEncodeRsaPrivateKey(q, rsaBad); });
  std::string rsaBadRecord = Record(0, "ssh-rsa", Encoded([&](CryptoPP::ByteQueue& q) { rsaBad.DEREncode(q); }));

  std::string version1Pem = s_dsa.pemBody;
  // The three bytes at offset 4 are the version INTEGER of the body; byte 6 is its value, changed
  // from 0 to 1.
  ASSERT_EQ(qtest::Hex(version1Pem.substr(4, 3)), "020100");
  version1Pem[6] = 1;

  // One Signer is reused by every load case. The cases run in table order while the array is
  // built.
  Signer s;
  struct Case {
    const char* what;
    std::string text;
    const char* expected;
  } cases[] = {
      {"constructor", qtest::Thrown<InvalidArgument>([&] { Signer bad(rng, "ssh-ed25519", 1024); }),
       "Signer: unrecognized private key algorithm"},
      {"record version 1", qtest::Thrown<InvalidDataFormat>([&] { LoadBlob(s, Record(1, "ssh-dss", s_dsa.pkcs8)); }),
       "Signer: unsupported private key version"},
      {"record algorithm",
       qtest::Thrown<InvalidDataFormat>([&] { LoadBlob(s, Record(0, "ssh-ed25519", s_dsa.pkcs8)); }),
       "Signer: unsupported private key algorithm"},
      {"record DSA x = q", qtest::Thrown<InvalidDataFormat>([&] { LoadBlob(s, dsaBadRecord); }),
       "Signer: ssh-dss private key sanity check failed"},
      {"record DSA p even", qtest::Thrown<InvalidDataFormat>([&] { LoadBlob(s, dsaEvenRecord); }),
       "Signer: ssh-dss private key sanity check failed"},
      {"record RSA d even", qtest::Thrown<InvalidDataFormat>([&] { LoadBlob(s, rsaBadRecord); }),
       "Signer: ssh-rsa private key sanity check failed"},
      {"PEM type", qtest::Thrown<InvalidArgument>([&] { LoadPem(s, s_dsa.pemBody, "EC"); }),
       "Signer: unrecognized PEM private key algorithm"},
      {"PEM DSA x = q", qtest::Thrown<InvalidDataFormat>([&] { LoadPem(s, dsaBadPem, "DSA"); }),
       "Signer: OpenSSH DSA private key sanity check failed"},
      {"PEM DSA p even", qtest::Thrown<InvalidDataFormat>([&] { LoadPem(s, dsaEvenPem, "DSA"); }),
       "Signer: OpenSSH DSA private key sanity check failed"},
      {"PEM RSA d even", qtest::Thrown<InvalidDataFormat>([&] { LoadPem(s, rsaBadPem, "RSA"); }),
       "Signer: OpenSSH RSA private key sanity check failed"},
      {"PEM version 1", qtest::Thrown<CryptoPP::BERDecodeErr>([&] { LoadPem(s, version1Pem, "DSA"); }),
       "BER decode error"},
      {"PEM body of the other type", qtest::Thrown<CryptoPP::BERDecodeErr>([&] { LoadPem(s, s_dsa.pemBody, "RSA"); }),
       "BER decode error"},
      {"short record", qtest::Thrown<SSH::CauseToDisconnect>([&] { LoadBlob(s, std::string(3, '\0')); }),
       "SSH: cause to disconnect: unexpected end of packet"},
      {"record without a key", qtest::Thrown<CryptoPP::BERDecodeErr>([&] { LoadBlob(s, Record(0, "ssh-rsa", "")); }),
       "BER decode error"}};
  // A short record of three zero bytes ends before the version is read, so it gives
  // CauseToDisconnect rather than a Crypto++ error.
  for (const Case& c : cases) EXPECT_EQ(c.text, c.expected) << c.what;
}

// A failed load clears any key loaded before it. After the RSA PEM, a rejected record empties the
// algorithm name, and after a good DSA record, a failed PEM decode empties the key type.
TEST_F(SignerKeys, FailedLoadLeavesNoKey) {
  Signer s;
  LoadPem(s, s_rsa.pemBody, "RSA");
  ASSERT_EQ(s.GetAlgorithmName(), "ssh-rsa");
  EXPECT_THROW(LoadBlob(s, Record(1, "ssh-dss", s_dsa.pkcs8)), CryptoPP::InvalidDataFormat);
  EXPECT_EQ(s.GetAlgorithmName(), "");
  LoadBlob(s, Record(0, "ssh-dss", s_dsa.pkcs8));
  EXPECT_THROW(LoadPem(s, s_rsa.pemBody, "DSA"), CryptoPP::BERDecodeErr);
  EXPECT_EQ(s.GetKeyTypeName(), "");
}

TEST(Signer, EmptySignerHasNoKey) {
  Signer s;
  CryptoPP::AutoSeededRandomPool rng;
  EXPECT_EQ(s.GetAlgorithmName(), "");
  EXPECT_EQ(s.GetKeyTypeName(), "");
  CryptoPP::ByteQueue q;
  struct Case {
    std::function<void()> call;
    const char* text;
  } cases[] = {{[&] { s.EncodePrivateKey(q); }, "Signer: no private key to encode"},
               {[&] { s.EncodePemPrivateKey(q); }, "Signer: no private key to encode"},
               {[&] { s.EncodePublicKey(q); }, "Signer: no public key to encode"},
               {[&] { s.Sign(rng, "x", 1); }, "Signer: no private key to sign with"}};
  // Each call on a key-less Signer must throw a Crypto++ Exception with its own text and the
  // OTHER_ERROR type.
  for (const Case& c : cases) {
    try {
      c.call();
      // Reached only when the call did not throw.
      ADD_FAILURE() << "no exception: " << c.text;
    } catch (const CryptoPP::Exception& e) {
      EXPECT_EQ(e.GetWhat(), c.text);
      EXPECT_EQ(e.GetErrorType(), CryptoPP::Exception::OTHER_ERROR) << c.text;
    }
  }
  // The failed encoders must leave no partial output in the queue.
  EXPECT_EQ(q.MaxRetrievable(), 0u);
}

// Keys generated by Signer are checked by the Python tool. It reads the DER part of the private
// record and prints an OpenSSH public-key line, which must decode to Signer's own public blob.
TEST(Signer, GeneratedKeysWorkInPython) {
  const qtest::TempDir dir("signer");
  CryptoPP::AutoSeededRandomPool rng;
  struct Case {
    const char* algorithm;
    unsigned bits;
  } cases[] = {{"ssh-dss", 1024}, {"ssh-rsa", 1024}};
  for (const Case& c : cases) {
    Signer s(rng, c.algorithm, c.bits);
    EXPECT_EQ(s.GetAlgorithmName(), c.algorithm);
    std::string blob = Encoded([&](CryptoPP::ByteQueue& q) { s.EncodePublicKey(q); });
    std::string record = Encoded([&](CryptoPP::ByteQueue& q) { s.EncodePrivateKey(q); });
    // A record with an empty DER is exactly the version and name header, so the rest of the real
    // record is the key's DER.
    std::string prefix = Record(0, c.algorithm, "");
    ASSERT_EQ(record.substr(0, prefix.size()), prefix);
    qtest::WriteFile(dir.File("key.der"), record.substr(prefix.size()));
    std::string line = Shell(Tool() + "openssh-public " + Quote(dir.File("key.der")));
    EXPECT_EQ(line.substr(0, line.find(' ')), c.algorithm);
    EXPECT_EQ(Shell("echo " + line.substr(line.find(' ') + 1) + " | base64 -d"), blob) << c.algorithm;
    if (std::string(c.algorithm) == "ssh-rsa") {
      // Offset 11 skips the 4-byte length and the 7 bytes of "ssh-rsa". What follows is e's 4-byte
      // length of 1 and its single byte.
      EXPECT_EQ(qtest::Hex(blob.substr(11, 5)), "0000000111");  // e = 17
    }
    std::string signature = s.Sign(rng, "m", 1);
    // The signature must verify for "m" and fail for "n".
    EXPECT_TRUE(VerifyHostKeySignature(blob, "m", 1, signature)) << c.algorithm;
    EXPECT_FALSE(VerifyHostKeySignature(blob, "n", 1, signature)) << c.algorithm;
  }
}

}  // namespace signer_tests
