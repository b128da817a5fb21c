// SshKeypair, the sealed blobs and the client keypair file, judged by an
// independent Python opener of the seal and python3-cryptography.
#include "key_fixtures.h"
#include "keys/keypair_blobs.h"
#include "keys/keypair_keys.h"
#include "keys/ssh_keypair.h"
#include "testing/judges.h"
#include "testing/thrown.h"

#include "SSH2/quassh/private_key_der.h"
#include "SSH2/quassh/ssh_wire.h"
#include "VoRarEzu/containers/datavect.h"
#include "winplat/testing.h"
#include "winwrap/registry.h"

#include <cryptopp/asn.h>
#include <cryptopp/filters.h>
#include <cryptopp/queue.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace keypair_tests {

using namespace keytest;

namespace {

// Writes a registry value of the given type, REG_BINARY by default, under the keypair-keys path of
// the emulated machine.
void SetSetting(const char* name, const std::string& bytes, DWORD type = REG_BINARY) {
  datavect<unsigned char> data;
  data.Assign(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
  RUDuv::RegValueWriter writer(kKeypairKeysPath, name, data, type);
  ASSERT_TRUE(writer.Succeeded());
}

// The fields of a client keypair file, read as the format says.
struct ClientFile {
  CryptoPP::byte version = 0;
  std::string comment, publicBlob, privateBlob;
  bool passphrase = true;
  CryptoPP::byte flag = 0;
  std::uint64_t time = 0;
  std::string rest;
};

// The fields are read in file order: the version byte, three length-prefixed strings, a boolean, a
// flag byte and a 64-bit time. Whatever follows is kept as rest.
ClientFile ReadClientFile(const CryptoPP::SecByteBlock& bytes) {
  CryptoPP::ArraySource in(bytes.data(), bytes.size(), true);
  ClientFile f;
  SSH::GetByte(in, f.version);
  SSH::GetByteString(in, f.comment);
  SSH::GetByteString(in, f.publicBlob);
  SSH::GetByteString(in, f.privateBlob);
  SSH::GetBoolean(in, f.passphrase);
  SSH::GetByte(in, f.flag);
  SSH::GetUInt64(in, f.time);
  f.rest.resize(static_cast<std::size_t>(in.MaxRetrievable()));
  if (!f.rest.empty()) in.Get(reinterpret_cast<CryptoPP::byte*>(&f.rest[0]), f.rest.size());
  return f;
}

// These 50 characters are the length that the key settings accept; 49 and 51 are refused.
const std::string kKnownKey = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN";

class Keypair : public ::testing::Test {
 protected:
  winplat::testing::FreshMachine m_machine;
};

}  // namespace

TEST_F(Keypair, NewDsaKeypairWritesTheClientFile) {
  const std::int64_t before = DateTime::Now(1).Value();
  SshKeypair k(AsciiText("ssh-dss"), 1024);
  const std::int64_t after = DateTime::Now(1).Value();
  EXPECT_EQ(k.GetAlgorithmName().Str(), "ssh-dss");
  EXPECT_EQ(k.GetKeySize(), 1024u);

  CryptoPP::SecByteBlock file = k.EncodeClientFormat();
  // The first five bytes are version 1 followed by a zero-length comment.
  EXPECT_EQ(Hex(Str(file).substr(0, 5)), "0100000000");
  ClientFile f = ReadClientFile(file);
  EXPECT_EQ(f.version, 1);
  EXPECT_EQ(f.comment, "");
  EXPECT_EQ(f.publicBlob, Str(k.GetBlob()));
  EXPECT_EQ(f.privateBlob, Str(k.GetPrivateBlob(false)));
  EXPECT_FALSE(f.passphrase);
  EXPECT_EQ(f.flag, 1);
  EXPECT_GE(static_cast<std::int64_t>(f.time), before);
  EXPECT_LE(static_cast<std::int64_t>(f.time), after);
  EXPECT_EQ(f.rest, "");

  // The private blob is the DER encoding sealed under the default key.
  CryptoPP::SecByteBlock der = k.GetPrivateBlob(true);
  // A sealed blob of n plain bytes has n + 46 − n mod 15 bytes. For example, a 448-byte DER gives
  // 46 + 15·29 = 481.
  EXPECT_EQ(f.privateBlob.size(), 46 + 15 * (der.size() / 15));
  EXPECT_EQ(PythonOpen(Str(BuiltInBlobKey()), k.GetPrivateBlob(false)), Str(der));
  // The Python judge reports the algorithm, the modulus bits and the subgroup bits.
  EXPECT_EQ(PythonKeyCheck(der, k.GetBlob()), "dsa 1024 160");
  CryptoPP::DSA::Signer signer;
  EXPECT_NO_THROW(LoadDsaPrivateKey(der, signer));

  // The creation time counts microseconds since 0001-01-01 UTC.
  const std::int64_t python = std::stoll(
      Shell("/usr/bin/python3 -c 'import datetime as d; t = d.datetime.now(d.timezone.utc).replace(tzinfo=None);"
            " print((t - d.datetime(1, 1, 1)) // d.timedelta(microseconds=1))'"));
  // Python counts microseconds since year 1, so the stored time must fall within five minutes of
  // its count.
  EXPECT_LT(std::llabs(python - static_cast<std::int64_t>(f.time)), 5LL * 60 * 1000000);
}

TEST_F(Keypair, RsaKeypairHasExponent17) {
  SshKeypair k(AsciiText("ssh-rsa"), 1024);
  // After the 4-byte length and the 7 bytes of "ssh-rsa", the exponent mpint is the length
  // 00000001 followed by the byte 0x11, which is 17.
  EXPECT_EQ(Hex(Str(k.GetBlob()).substr(11, 5)), "0000000111");
  EXPECT_EQ(PythonKeyCheck(k.GetPrivateBlob(true), k.GetBlob()), "rsa 1024 17");
}

TEST_F(Keypair, DsaAboveTheLibrarySizesKeepsA160BitSubgroup) {
  SshKeypair k(AsciiText("ssh-dss"), 1536);
  EXPECT_EQ(k.GetKeySize(), 1536u);
  EXPECT_EQ(PythonKeyCheck(k.GetPrivateBlob(true), k.GetBlob()), "dsa 1536 160");
}

TEST_F(Keypair, BlobKeySetting) {
  SetSetting(kBuiltInBlobKeyName, kKnownKey);
  SshKeypair k(AsciiText("ssh-dss"), 1024);
  // With the setting present, the private blob is sealed under that text instead of the built-in
  // key.
  EXPECT_EQ(PythonOpen(kKnownKey, k.GetPrivateBlob(false)), Str(k.GetPrivateBlob(true)));
  // Any other key text fails to open the seal.
  EXPECT_EQ(PythonOpen("m+q(ikK#^y#xL5PsmZ.Lgdg=.=q|9g)L|>]*7;!)X%E.;x:Zh1", k.GetPrivateBlob(false)), "invalid");

  struct Case {
    const char* what;
    std::string bytes;
    DWORD type;
  } cases[] = {{"49 bytes", kKnownKey.substr(0, 49), REG_BINARY},
               {"51 bytes", kKnownKey + "x", REG_BINARY},
               {"empty", "", REG_BINARY},
               {"a string", kKnownKey, REG_SZ}};
  // A wrong length, an empty value or a string type is refused both by construction and by opening
  // the blob that k sealed earlier, so the setting is read again on every call.
  for (const Case& c : cases) {
    SetSetting(kBuiltInBlobKeyName, c.bytes, c.type);
    EXPECT_EQ(qtest::Thrown<CryptoPP::InvalidArgument>([] { SshKeypair bad(AsciiText("ssh-dss"), 1024); }),
              "invalid BuiltInBlobKey setting")
        << c.what;
    EXPECT_EQ(qtest::Thrown<CryptoPP::InvalidArgument>([&] { k.GetPrivateBlob(true); }),
              "invalid BuiltInBlobKey setting")
        << c.what;
  }
}

TEST_F(Keypair, PassphraseKeySetting) {
  SshKeypair k(AsciiText("ssh-dss"), 1024);
  // SetPassphrase keeps the text only when this flag is set.
  k.m_record.m_passphraseFlag = true;
  SetSetting(kBuiltInPassphraseKeyName, kKnownKey);
  ASSERT_TRUE(k.SetPassphrase(Utf8Text("open sesame")));
  EXPECT_EQ(PythonOpen(kKnownKey, k.m_record.m_sealedPassphrase), "open sesame");
  EXPECT_EQ(Str(k.GetPassphrase()), "open sesame");
  // 49 characters are refused for both reading and setting.
  SetSetting(kBuiltInPassphraseKeyName, kKnownKey.substr(1));
  EXPECT_EQ(qtest::Thrown<CryptoPP::InvalidArgument>([&] { k.GetPassphrase(); }),
            "invalid BuiltInPassphraseKey setting");
  EXPECT_EQ(qtest::Thrown<CryptoPP::InvalidArgument>([&] { k.SetPassphrase(Utf8Text("x")); }),
            "invalid BuiltInPassphraseKey setting");
  // Without a sealed passphrase the setting is not needed.
  EXPECT_FALSE(k.SetPassphrase(Utf8Text("")));
  EXPECT_TRUE(k.GetPassphrase().empty());
}

TEST_F(Keypair, SetPassphrase) {
  SshKeypair k(AsciiText("ssh-dss"), 1024);
  EXPECT_TRUE(k.m_record.m_sealedPassphrase.empty());
  struct Case {
    bool flag;
    const char* text;
    bool kept;
  } cases[] = {
      {false, "secret", false}, {false, "", false}, {true, "", false}, {true, "secret", true}, {true, "", false}};
  // The text is kept only when the flag is set and the text is not empty. An empty text clears a
  // passphrase kept earlier, which is why the last case follows the secret one.
  for (const Case& c : cases) {
    k.m_record.m_passphraseFlag = c.flag;
    EXPECT_EQ(k.SetPassphrase(Utf8Text(c.text)), c.kept) << c.flag << " " << c.text;
    EXPECT_EQ(k.m_record.m_sealedPassphrase.empty(), !c.kept) << c.flag << " " << c.text;
    EXPECT_EQ(k.m_record.m_passphraseFlag, c.flag);
    EXPECT_EQ(Str(k.GetPassphrase()), c.kept ? c.text : "");
  }
}

TEST_F(Keypair, PassphraseSealsThePrivateBlob) {
  SshKeypair k(AsciiText("ssh-dss"), 1024);
  k.m_record.m_passphraseFlag = true;
  ASSERT_TRUE(k.SetPassphrase(Utf8Text("p\xC3\xA4ss")));
  // Once a passphrase is set, Generate seals the private blob under that passphrase instead of the
  // built-in key.
  k.Generate();
  EXPECT_EQ(PythonOpen("p\xC3\xA4ss", k.GetPrivateBlob(false)), Str(k.GetPrivateBlob(true)));
  EXPECT_EQ(PythonOpen(Str(BuiltInBlobKey()), k.GetPrivateBlob(false)), "invalid");
  EXPECT_EQ(PythonKeyCheck(k.GetPrivateBlob(true), k.GetBlob()), "dsa 1024 160");
  ClientFile f = ReadClientFile(k.EncodeClientFormat());
  EXPECT_TRUE(f.passphrase);
}

TEST_F(Keypair, FailedGenerateKeepsThePreviousKey) {
  SshKeypair k(AsciiText("ssh-dss"), 1024);
  k.m_record.m_creationTime = DateTime(12345);
  const CryptoPP::SecByteBlock blob = k.GetBlob(), sealed = k.GetPrivateBlob(false);
  k.m_record.m_passphraseFlag = true;  // without a sealed passphrase
  // A set flag with no sealed passphrase fails before any key is made.
  EXPECT_EQ(qtest::Thrown<CryptoPP::InvalidArgument>([&] { k.Generate(); }), "empty passphrase");
  SetSetting(kBuiltInBlobKeyName, "short");
  k.m_record.m_passphraseFlag = false;
  // A setting of the wrong length also fails, and the earlier blob, sealed blob and creation time
  // are left in place.
  EXPECT_EQ(qtest::Thrown<CryptoPP::InvalidArgument>([&] { k.Generate(); }), "invalid BuiltInBlobKey setting");
  EXPECT_EQ(Str(k.GetBlob()), Str(blob));
  EXPECT_EQ(Str(k.GetPrivateBlob(false)), Str(sealed));
  EXPECT_EQ(k.m_record.m_creationTime.Value(), 12345);
}

TEST_F(Keypair, GenerateKeepsAlgorithmSizeAndComment) {
  SshKeypair k(AsciiText("ssh-dss"), 1024);
  k.m_record.m_comment = Utf8Text("kept");
  k.m_record.m_algorithmName = AsciiText("ssh-rsa");
  k.m_record.m_bits = 2048;
  const CryptoPP::SecByteBlock blob = k.GetBlob();
  // Generate takes its algorithm and size from the keypair and writes them back into the record;
  // the comment stays.
  k.Generate();
  EXPECT_NE(Str(k.GetBlob()), Str(blob));
  EXPECT_EQ(k.GetAlgorithmName().Str(), "ssh-dss");
  EXPECT_EQ(k.GetKeySize(), 1024u);
  EXPECT_EQ(k.m_record.m_algorithmName.Str(), "ssh-dss");
  EXPECT_EQ(k.m_record.m_bits, 1024u);
  EXPECT_EQ(k.GetComment().Str(), "kept");
}

TEST_F(Keypair, BadAlgorithmsAndSizes) {
  EXPECT_EQ(qtest::Thrown<CryptoPP::InvalidArgument>([] { SshKeypair k(AsciiText("ssh-ed25519"), 256); }),
            "unrecognized algorithm id");
  // A DSA size the library rejects: its own error passes.
  std::string text = qtest::Thrown<CryptoPP::Exception>([] { SshKeypair k(AsciiText("ssh-dss"), 512); });
  EXPECT_NE(text, "");
  EXPECT_NE(text, "unrecognized algorithm id");
}

TEST_F(Keypair, SealedBlobsOpenOnlyWithTheirKey) {
  SshKeypair k(AsciiText("ssh-rsa"), 1024);
  CryptoPP::SecByteBlock sealed = k.GetPrivateBlob(false);
  EXPECT_EQ(qtest::Thrown<CryptoPP::InvalidArgument>([&] { DecryptWithKey(sealed, BuiltInPassphraseKey()); }),
            "incorrect key");
  // Flipping one bit at the start, the middle or the end is detected, so every part of the seal is
  // checked.
  for (std::size_t i : {std::size_t(0), sealed.size() / 2, sealed.size() - 1}) {
    CryptoPP::SecByteBlock altered = sealed;
    altered[i] ^= 0x40;
    EXPECT_EQ(qtest::Thrown<CryptoPP::InvalidArgument>([&] { DecryptWithKey(altered, BuiltInBlobKey()); }),
              "incorrect key")
        << i;
  }
  // 45 bytes is one below the smallest sealed size of 46.
  EXPECT_EQ(qtest::Thrown<CryptoPP::InvalidArgument>([&] { DecryptWithKey(Block(std::string(45, 'x')), Block("k")); }),
            "incorrect key");
  // An empty sealed input opens to empty with any key.
  for (const std::string& key : {std::string(), std::string("any key")})
    EXPECT_TRUE(DecryptWithKey(CryptoPP::SecByteBlock(), Block(key)).empty());
  // Sealed size: n + 46 - n mod 15; the empty key text works as any other.
  for (std::size_t n : {0, 1, 14, 15, 16, 100}) {
    CryptoPP::SecByteBlock plain = Block(std::string(n, 'a'));
    CryptoPP::SecByteBlock s = EncryptWithKey(plain, Block(""));
    // For example, n = 0 or 14 gives 46, 15 or 16 gives 61, and 100 gives 136.
    EXPECT_EQ(s.size(), n + 46 - n % 15) << n;
    EXPECT_EQ(Str(DecryptWithKey(s, Block(""))), Str(plain)) << n;
    EXPECT_EQ(PythonOpen("", s), Str(plain)) << n;
  }
}

TEST_F(Keypair, ClientFileCarriesCommentFlagAndExtraBytes) {
  SshKeypair k(AsciiText("ssh-dss"), 1024);
  k.m_record.m_comment = Utf8Text("caf\xC3\xA9 key");
  k.m_record.m_recordFlag = 7;
  k.m_record.m_creationTime = DateTime(0x0102030405060708);
  k.m_record.m_extra.Put(reinterpret_cast<const CryptoPP::byte*>("XYZ"), 3);
  CryptoPP::SecByteBlock first = k.EncodeClientFormat();
  // Encoding twice gives identical bytes, so encoding leaves the extra bytes in the record.
  EXPECT_EQ(Str(k.EncodeClientFormat()), Str(first));
  ClientFile f = ReadClientFile(first);
  EXPECT_EQ(f.comment, "caf\xC3\xA9 key");
  EXPECT_EQ(f.flag, 7);
  EXPECT_EQ(f.time, 0x0102030405060708u);
  EXPECT_EQ(f.rest, "XYZ");
  // The last 11 bytes are the big-endian time followed by the extra bytes.
  EXPECT_EQ(Hex(Str(first).substr(first.size() - 11)), "0102030405060708" + Hex(std::string("XYZ")));
}

TEST(DsaPrivateKey, LoadsKeygenKeysAndRefusesBadOnes) {
  TempDir dir;
  Shell("ssh-keygen -q -t dsa -m PEM -N '' -f " + qtest::Quote(dir.File("dsa")));
  // Removes the PEM marker lines and decodes the rest to DER.
  CryptoPP::SecByteBlock body = Block(Shell("sed '1d;$d' " + qtest::Quote(dir.File("dsa")) + " | base64 -d"));
  CryptoPP::DSA::Signer signer;
  LoadDsaPrivateKey(body, signer);
  const auto& group = signer.GetKey().GetGroupParameters();
  const CryptoPP::Integer p = group.GetModulus(), q = group.GetSubgroupOrder(), g = group.GetSubgroupGenerator();
  EXPECT_EQ(p.BitCount(), 1024u);
  EXPECT_EQ(q.BitCount(), 160u);

  // SEQUENCE { INTEGER version, p, q, g, y, x, more... }
  auto seq = [](std::initializer_list<CryptoPP::Integer> values) {
    CryptoPP::ByteQueue out;
    CryptoPP::DERSequenceEncoder sequence(out);
    for (const CryptoPP::Integer& v : values) v.DEREncode(sequence);
    sequence.MessageEnd();
    CryptoPP::SecByteBlock b(static_cast<std::size_t>(out.MaxRetrievable()));
    out.Get(b, b.size());
    return b;
  };
  const CryptoPP::Integer zero = CryptoPP::Integer::Zero(), one = CryptoPP::Integer::One();
  const CryptoPP::Integer x = signer.GetKey().GetPrivateExponent();
  const CryptoPP::Integer y = a_exp_b_mod_c(g, x, p);
  // This confirms the layout: version 0, then p, q, g, y and x, with nothing after them.
  ASSERT_EQ(Str(seq({zero, p, q, g, y, x})), Str(body));

  struct Case {
    const char* what;
    CryptoPP::SecByteBlock der;
    const char* text;
  } cases[] = {{"x = 0", seq({zero, p, q, g, y, zero}), "private key sanity check failed"},
               {"x = q", seq({zero, p, q, g, y, q}), "private key sanity check failed"},
               {"x above q", seq({zero, p, q, g, y, q + 5}), "private key sanity check failed"},
               {"p even", seq({zero, p - 1, q, g, y, x}), "private key sanity check failed"},
               {"g = 1", seq({zero, p, q, one, y, x}), "private key sanity check failed"},
               {"version 1", seq({one, p, q, g, y, x}), "BERDecodeErr: BER decode error"},
               {"version 2^32", seq({CryptoPP::Integer::Power2(32), p, q, g, y, x}), "BERDecodeErr: BER decode error"},
               {"x missing", seq({zero, p, q, g, y}), "BERDecodeErr: BER decode error"},
               {"more after x", seq({zero, p, q, g, y, x, zero}), "BERDecodeErr: BER decode error"},
               {"empty", CryptoPP::SecByteBlock(), "BERDecodeErr: BER decode error"}};
  // x = 0, x ≥ q, an even p or g = 1 fail the sanity check. A non-zero version, a missing or extra
  // field, or empty input fail BER decoding; those errors are prefixed so the expected texts tell
  // the two kinds apart. If nothing throws, the text stays empty and the case fails.
  for (const Case& c : cases) {
    std::string text;
    try {
      CryptoPP::DSA::Signer s;
      LoadDsaPrivateKey(c.der, s);
    } catch (const CryptoPP::BERDecodeErr& e) {
      text = std::string("BERDecodeErr: ") + e.what();
    } catch (const CryptoPP::InvalidDataFormat& e) {
      text = e.what();
    }
    EXPECT_EQ(text, c.text) << c.what;
  }
}

}  // namespace keypair_tests
