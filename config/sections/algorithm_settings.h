// AlgorithmSettings: the section "algs" of the server settings: which SSH-2 algorithms
// the server offers, one switch per algorithm in four sub-sections (key exchange,
// encryption, data integrity, compression). Each sub-section keeps its algorithm names
// as an SSH name-list, rebuilt from the switches by its after-change hook: after every
// instruction and at the end of construction, but not by SetDefaults alone, so a
// writer that changes switches otherwise (the stream decoder) runs OnMembersChanged.
#pragma once

#include <string>

#include "evaluators/member_map.h"
#include "win/types.h"

// The key-exchange method names (RFC 4253, RFC 4419; RFC 4462 with the Kerberos 5
// mechanism).
const char* KexNameDhGroup1Sha1();
const char* KexNameDhGroup14Sha1();
const char* KexNameDhGexSha1();
const char* KexNameGssGroup1Sha1Krb5();
const char* KexNameGssGexSha1Krb5();

class KexAlgorithms : public MemberMapEvaluator {
 public:
  KexAlgorithms();
  ~KexAlgorithms() override;
  void RegisterMembers(MemberMap& map) override;
  // Rebuilds nameList and gssNameList.
  void OnMembersChanged() override;

  BYTE dhG1Sha1 = 0;
  BYTE dhG14Sha1 = 0;
  BYTE dhGexSha1 = 0;
  std::string nameList;
  BYTE gssG1Sha1Krb5 = 0;
  BYTE gssGexSha1Krb5 = 0;
  std::string gssNameList;
};

class EncryptionAlgorithms : public MemberMapEvaluator {
 public:
  EncryptionAlgorithms();
  ~EncryptionAlgorithms() override;
  void RegisterMembers(MemberMap& map) override;
  // Rebuilds nameList ("twofish256-cbc" brings its alias "twofish-cbc").
  void OnMembersChanged() override;

  BYTE aes256Cbc = 0;
  BYTE twofish256Cbc = 0;
  BYTE aes128Cbc = 0;
  BYTE twofish128Cbc = 0;
  BYTE blowfishCbc = 0;
  BYTE tripleDesCbc = 0;
  BYTE arcfour = 0;
  BYTE cast128Cbc = 0;
  BYTE none = 0;
  std::string nameList;
};

class MacAlgorithms : public MemberMapEvaluator {
 public:
  MacAlgorithms();
  ~MacAlgorithms() override;
  void RegisterMembers(MemberMap& map) override;
  void OnMembersChanged() override;

  BYTE hmacSha1 = 0;
  BYTE hmacMd5 = 0;
  BYTE hmacSha1_96 = 0;
  BYTE hmacMd5_96 = 0;
  BYTE none = 0;
  std::string nameList;
};

class CompressionAlgorithms : public MemberMapEvaluator {
 public:
  CompressionAlgorithms();
  ~CompressionAlgorithms() override;
  void RegisterMembers(MemberMap& map) override;
  void OnMembersChanged() override;

  BYTE zlib = 0;
  BYTE none = 0;
  std::string nameList;
};

class AlgorithmSettings : public MemberMapEvaluator {
 public:
  AlgorithmSettings();
  ~AlgorithmSettings() override;
  void RegisterMembers(MemberMap& map) override;
  // Runs the four sub-sections' hooks, so that an instruction on this section
  // ("SetDefaults" included) leaves every name list matching its switches.
  void OnMembersChanged() override;

  KexAlgorithms kex;
  EncryptionAlgorithms encr;
  MacAlgorithms mac;
  CompressionAlgorithms cmpr;
};
