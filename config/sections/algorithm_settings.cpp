#include "config/sections/algorithm_settings.h"

#include "SSH2/quassh/kex_names.h"

#include <initializer_list>
#include <utility>

namespace {

// "<name>," for each switch that is on, in order, without the last comma.
std::string BuildNameList(std::initializer_list<std::pair<BYTE, const char*>> switches) {
  std::string list;
  for (const auto& [on, text] : switches)
    if (on) list += text;
  if (!list.empty()) list.pop_back();
  return list;
}

std::string WithComma(const char* name) { return std::string(name) + ","; }

MemberInfo Switch(const WCHAR* name, BYTE* field, BYTE defaultValue, const WCHAR* help) {
  return MemberInfo::MakeBoolean(name, field, defaultValue).SetHelp(help);
}

}  // namespace

const char* KexNameDhGroup1Sha1() { return SSH::kKexDhGroup1Sha1; }
const char* KexNameDhGroup14Sha1() { return SSH::kKexDhGroup14Sha1; }
const char* KexNameDhGexSha1() { return SSH::kKexDhGexSha1; }
// The suffix is Base64(MD5(DER of the Kerberos 5 mechanism OID 1.2.840.113554.1.2.2)).
const char* KexNameGssGroup1Sha1Krb5() { return "gss-group1-sha1-toWM5Slw5Ew8Mqkay+al2g=="; }
const char* KexNameGssGexSha1Krb5() { return "gss-gex-sha1-toWM5Slw5Ew8Mqkay+al2g=="; }

// ---- key exchange ----

KexAlgorithms::KexAlgorithms() {
  KexAlgorithms::SetDefaults(false);
  KexAlgorithms::OnMembersChanged();
}

KexAlgorithms::~KexAlgorithms() = default;

void KexAlgorithms::RegisterMembers(MemberMap& map) {
  AddMember(map, MemberInfo::MakeBoolean(u"dhG1Sha1", &dhG1Sha1, 1)
                     .SetCaption(u"diffie-hellman-group1-sha1")
                     .SetHelp(u"Whether to support the standard 1024-bit Diffie Hellman key exchange method with "
                              u"public key-based host authentication. WARNING: choosing not to support this key "
                              u"exchange method means incompatibility with a large portion of SSH clients."));
  AddMember(map, MemberInfo::MakeBoolean(u"dhG14Sha1", &dhG14Sha1, 1)
                     .SetCaption(u"diffie-hellman-group14-sha1")
                     .SetHelp(u"Whether to support the standard 2048-bit Diffie Hellman key exchange method with "
                              u"public key-based host authentication."));
  AddMember(map, MemberInfo::MakeBoolean(u"dhGexSha1", &dhGexSha1, 1)
                     .SetCaption(u"diffie-hellman-gex-sha1")
                     .SetHelp(u"Whether to support Diffie Hellman key exchange with group negotiation and public "
                              u"key-based host authentication. The client names the group size it wants and the "
                              u"server picks the best pregenerated match, choosing only between group 1 and "
                              u"group 14."));
  AddSeparator(map);
  AddMember(map, MemberInfo::MakeBoolean(u"gssG1Sha1Krb5", &gssG1Sha1Krb5, 1)
                     .SetCaption(u"gss-group1-sha1 with Kerberos 5")
                     .SetHelp(u"Whether to support the standard 1024-bit Diffie Hellman key exchange method with "
                              u"Kerberos 5 host authentication. This is a key exchange method; it does not itself "
                              u"authenticate the client."));
  AddMember(map, MemberInfo::MakeBoolean(u"gssGexSha1Krb5", &gssGexSha1Krb5, 1)
                     .SetCaption(u"gss-gex-sha1 with Kerberos 5")
                     .SetHelp(u"Whether to support Diffie Hellman key exchange with group negotiation, as for "
                              u"diffie-hellman-gex-sha1, with Kerberos 5 host authentication. It does not itself "
                              u"authenticate the client."));
}

void KexAlgorithms::OnMembersChanged() {
  nameList = BuildNameList({{dhG1Sha1, WithComma(KexNameDhGroup1Sha1()).c_str()},
                            {dhG14Sha1, WithComma(KexNameDhGroup14Sha1()).c_str()},
                            {dhGexSha1, WithComma(KexNameDhGexSha1()).c_str()}});
  gssNameList = BuildNameList({{gssG1Sha1Krb5, WithComma(KexNameGssGroup1Sha1Krb5()).c_str()},
                               {gssGexSha1Krb5, WithComma(KexNameGssGexSha1Krb5()).c_str()}});
}

// ---- encryption ----

EncryptionAlgorithms::EncryptionAlgorithms() {
  EncryptionAlgorithms::SetDefaults(false);
  EncryptionAlgorithms::OnMembersChanged();
}

EncryptionAlgorithms::~EncryptionAlgorithms() = default;

void EncryptionAlgorithms::RegisterMembers(MemberMap& map) {
  AddMember(map, Switch(u"aes256-cbc", &aes256Cbc, 1,
                        u"Whether to support encryption using AES (Rijndael) in CBC mode with a 256-bit key."));
  AddMember(map, Switch(u"twofish256-cbc", &twofish256Cbc, 1,
                        u"Whether to support encryption using Twofish in CBC mode with a 256-bit key."));
  AddMember(map, Switch(u"aes128-cbc", &aes128Cbc, 1,
                        u"Whether to support encryption using AES (Rijndael) in CBC mode with a 128-bit key. "
                        u"Support for this method is RECOMMENDED for interoperability with most clients."));
  AddMember(map, Switch(u"twofish128-cbc", &twofish128Cbc, 1,
                        u"Whether to support encryption using Twofish in CBC mode with a 128-bit key."));
  AddMember(map, Switch(u"blowfish-cbc", &blowfishCbc, 1,
                        u"Whether to support encryption using Blowfish in CBC mode with a 128-bit key."));
  AddMember(map, Switch(u"3des-cbc", &tripleDesCbc, 1,
                        u"Whether to support encryption using three-key triple DES in CBC mode with a 168-bit "
                        u"key (192 formally, but 24 are unused). Support for this method is RECOMMENDED for "
                        u"interoperability with the widest range of SSH clients."));
  AddMember(map, Switch(u"arcfour", &arcfour, 1,
                        u"Whether to support encryption using the Arcfour stream cipher with a 128-bit key. "
                        u"Arcfour is believed to be compatible with the RC4 cipher."));
  AddMember(map, Switch(u"cast128-cbc", &cast128Cbc, 1,
                        u"Whether to support encryption using the CAST-128 cipher in CBC mode with a 128-bit "
                        u"key."));
  AddMember(map, Switch(u"none", &none, 0,
                        u"Whether to allow clients to establish sessions with no encryption. Enabling this "
                        u"setting is NOT recommended."));
}

void EncryptionAlgorithms::OnMembersChanged() {
  nameList = BuildNameList({{aes256Cbc, "aes256-cbc,"},
                            {twofish256Cbc, "twofish256-cbc,twofish-cbc,"},
                            {aes128Cbc, "aes128-cbc,"},
                            {twofish128Cbc, "twofish128-cbc,"},
                            {blowfishCbc, "blowfish-cbc,"},
                            {tripleDesCbc, "3des-cbc,"},
                            {arcfour, "arcfour,"},
                            {cast128Cbc, "cast128-cbc,"},
                            {none, "none,"}});
}

// ---- data integrity ----

MacAlgorithms::MacAlgorithms() {
  MacAlgorithms::SetDefaults(false);
  MacAlgorithms::OnMembersChanged();
}

MacAlgorithms::~MacAlgorithms() = default;

void MacAlgorithms::RegisterMembers(MemberMap& map) {
  AddMember(map, Switch(u"hmac-sha1", &hmacSha1, 1,
                        u"Whether to support data integrity protection using HMAC-SHA1. Support for this method "
                        u"is RECOMMENDED for interoperability with the widest range of SSH clients."));
  AddMember(map, Switch(u"hmac-md5", &hmacMd5, 1, u"Whether to support data integrity protection using HMAC-MD5."));
  AddMember(map, Switch(u"hmac-sha1-96", &hmacSha1_96, 1,
                        u"Whether to support data integrity protection using HMAC-SHA1 truncated to 96 bits."));
  AddMember(map, Switch(u"hmac-md5-96", &hmacMd5_96, 1,
                        u"Whether to support data integrity protection using HMAC-MD5 truncated to 96 bits."));
  AddMember(map, Switch(u"none", &none, 0,
                        u"Whether to allow clients to establish sessions with no data integrity protection. "
                        u"Enabling this setting is NOT recommended."));
}

void MacAlgorithms::OnMembersChanged() {
  nameList = BuildNameList({{hmacSha1, "hmac-sha1,"},
                            {hmacMd5, "hmac-md5,"},
                            {hmacSha1_96, "hmac-sha1-96,"},
                            {hmacMd5_96, "hmac-md5-96,"},
                            {none, "none,"}});
}

// ---- compression ----

CompressionAlgorithms::CompressionAlgorithms() {
  CompressionAlgorithms::SetDefaults(false);
  CompressionAlgorithms::OnMembersChanged();
}

CompressionAlgorithms::~CompressionAlgorithms() = default;

void CompressionAlgorithms::RegisterMembers(MemberMap& map) {
  AddMember(map,
            Switch(u"zlib", &zlib, 1, u"Whether to support session data compression using the ZLIB (LZ77) algorithm."));
  AddMember(map, Switch(u"none", &none, 1,
                        u"Whether to support SSH sessions without compression. Support for this method is "
                        u"RECOMMENDED for interoperability with the widest range of SSH clients."));
}

void CompressionAlgorithms::OnMembersChanged() { nameList = BuildNameList({{zlib, "zlib,"}, {none, "none,"}}); }

// ---- the section ----

AlgorithmSettings::AlgorithmSettings() { AlgorithmSettings::SetDefaults(false); }

AlgorithmSettings::~AlgorithmSettings() = default;

void AlgorithmSettings::RegisterMembers(MemberMap& map) {
  AddMember(map, MemberInfo::MakeConstructed(u"kex", &kex).SetCaption(u"Key exchange"));
  AddMember(map, MemberInfo::MakeConstructed(u"encr", &encr).SetCaption(u"Encryption"));
  AddMember(map, MemberInfo::MakeConstructed(u"mac", &mac).SetCaption(u"Data integrity protection"));
  AddMember(map, MemberInfo::MakeConstructed(u"cmpr", &cmpr).SetCaption(u"Compression"));
}

void AlgorithmSettings::OnMembersChanged() {
  kex.OnMembersChanged();
  encr.OnMembersChanged();
  mac.OnMembersChanged();
  cmpr.OnMembersChanged();
}
