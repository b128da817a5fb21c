#pragma once
// The Diffie-Hellman key exchanges: "diffie-hellman-group1-sha1" and
// "diffie-hellman-group14-sha1" (RFC 4253, 8) and
// "diffie-hellman-group-exchange-sha1" (RFC 4419), either side, SHA-1.
//
// Every failure of the exchange is CauseToDisconnect with reason 2 (protocol
// error), 3 (key exchange failed) or 9 (host key not verifiable); the
// transport keeps what the exchange stored before it failed.

#include "SSH2/quassh/dh_group.h"
#include "SSH2/quassh/transport/kex_handler.h"

#include <cryptopp/dh.h>
#include <cryptopp/integer.h>
#include <cryptopp/secblock.h>
#include <cryptopp/sha.h>

#include <cstdint>
#include <memory>
#include <string>

namespace SSH {

// The application's decision on the server's host key.
class HostKeyVerifier {
 public:
  virtual ~HostKeyVerifier();
  // hostKeyBlob: K_S as received; algorithm: the name at its start;
  // reexchange: whether this is not the connection's first exchange.
  virtual bool VerifyHostKey(const std::string& hostKeyBlob, const std::string& algorithm, bool reexchange) = 0;
};

class DhKexHandler : public KexHandler {
 public:
  // A client. The sizes (bits) are those a group-exchange request asks for;
  // a server's group outside [minBits, maxBits] is refused. names: a non-empty
  // list of the three method names, else CryptoPP::InvalidArgument
  // "DhKexHandler: key exchange algorithm unsupported".
  DhKexHandler(const std::string& names, HostKeyVerifier& verifier, std::uint32_t minBits = 1024,
               std::uint32_t preferredBits = 2048, std::uint32_t maxBits = 8192);
  // A server; the same check of names.
  explicit DhKexHandler(const std::string& names);
  ~DhKexHandler() override;

  std::uint32_t GetSide() const override;
  bool UsableForReexchange() const override { return true; }
  bool WorksWithoutHostKey() const override { return false; }
  // Client: SelectGroup, then KEXDH_INIT or KEX_DH_GEX_REQUEST. Server:
  // SelectGroup, nothing sent.
  void StartKeyExchange(CryptoPP::BufferedTransformation& writer) override;
  bool ProcessKexPacket(CryptoPP::BufferedTransformation& reader, CryptoPP::BufferedTransformation& writer) override;
  CryptoPP::HashTransformation& GetHash() override { return m_hash; }

  // From the negotiated method: the fixed group set (true), or the group
  // exchange started with no group (false). Throws CryptoPP::Exception
  // (OTHER_ERROR) "DhKexHandler: key exchange algorithm unsupported".
  bool SelectGroup();
  // A new DH domain over p and g; x sized to its private-key length.
  void SetGroup(const CryptoPP::Integer& p, const CryptoPP::Integer& g);
  // H over both versions, both KEXINIT payloads, K_S, the group-exchange
  // values, e, f and K; stored in the transport.
  void ComputeExchangeHash();
  // Client: new x and e; KEXDH_INIT or KEX_DH_GEX_INIT with e.
  void SendPublicValue(CryptoPP::BufferedTransformation& writer);

  // The current exchange.
  bool IsGroupExchange() const { return m_groupExchange; }
  bool IsOldRequest() const { return m_oldRequest; }
  std::uint32_t MinBits() const { return m_minBits; }
  std::uint32_t PreferredBits() const { return m_preferredBits; }
  std::uint32_t MaxBits() const { return m_maxBits; }
  const DhGroup& Group() const { return m_group; }
  const CryptoPP::Integer& E() const { return m_e; }
  const CryptoPP::Integer& F() const { return m_f; }

 private:
  TransportState& Transport() const;
  void ClientStart(CryptoPP::BufferedTransformation& writer);
  bool ClientProcess(CryptoPP::BufferedTransformation& reader, CryptoPP::BufferedTransformation& writer);
  bool ServerProcess(CryptoPP::BufferedTransformation& reader, CryptoPP::BufferedTransformation& writer);
  void ReadGroup(CryptoPP::BufferedTransformation& reader);
  void ReadGroupRequest(CryptoPP::BufferedTransformation& reader);
  // x and the public value; the public value as an integer.
  CryptoPP::Integer GenerateKeyPair();
  // K from x and the peer's public value; "invalid DH value" unless 1 < value < p-1.
  CryptoPP::Integer Agree(const CryptoPP::Integer& peerValue);

  std::uint32_t m_side;
  HostKeyVerifier* m_verifier;  // the client's
  bool m_groupExchange = false;
  bool m_oldRequest = false;
  std::uint32_t m_minBits = 0;
  std::uint32_t m_preferredBits = 0;
  std::uint32_t m_maxBits = 0;
  DhGroup m_group;
  std::unique_ptr<CryptoPP::DH> m_domain;
  CryptoPP::SecByteBlock m_x;
  CryptoPP::Integer m_e;
  CryptoPP::Integer m_f;
  CryptoPP::SHA1 m_hash;
};

}  // namespace SSH
