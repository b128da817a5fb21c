#pragma once
// The SSH_MSG_KEXINIT record (RFC 4253, 7.1).

#include "SSH2/quassh/transport/sides.h"

#include <cryptopp/cryptlib.h>

#include <cstdint>
#include <string>

namespace SSH {

inline constexpr CryptoPP::byte kMsgKexInit = 20;

class KexInitPacket {
 public:
  // Byte 20, the cookie, the ten lists as strings, the flag, uint32 0.
  void Encode(CryptoPP::BufferedTransformation& out) const;
  // Reads the same layout, the reserved word read and dropped. Short input
  // throws CauseToDisconnect(2, "unexpected end of packet"), another message
  // number CauseToDisconnect(2, "unexpected message number ..."); on failure the
  // record may hold the fields read so far.
  void Decode(CryptoPP::BufferedTransformation& in);

  void SetKexAlgorithms(const std::string& list) { m_kexAlgorithms = list; }
  void SetHostKeyAlgorithms(const std::string& list) { m_hostKeyAlgorithms = list; }
  // directions: kClientToServer, kServerToClient or both bits.
  void SetCiphers(const std::string& list, std::uint32_t directions);
  void SetMacs(const std::string& list, std::uint32_t directions);
  void SetCompressions(const std::string& list, std::uint32_t directions);

  CryptoPP::byte m_cookie[16] = {};
  std::string m_kexAlgorithms;
  std::string m_hostKeyAlgorithms;
  std::string m_ciphersClientToServer;
  std::string m_ciphersServerToClient;
  std::string m_macsClientToServer;
  std::string m_macsServerToClient;
  std::string m_compressionsClientToServer;
  std::string m_compressionsServerToClient;
  std::string m_languagesClientToServer;
  std::string m_languagesServerToClient;
  bool m_firstKexPacketFollows = false;
};

}  // namespace SSH
