/*
 * Writes and reads the KEXINIT record field by field in one fixed wire order, which Encode and
 * Decode must share because the peer reads the fields by position. The direction setters fill one
 * or both lists of each per-direction pair.
 */
#include "SSH2/quassh/transport/kex_init_packet.h"

#include "SSH2/quassh/ssh_wire.h"

namespace SSH {

namespace {

// A bit test on directions: both bits set both lists, and 0 leaves both unchanged.
void SetPair(std::string& clientToServer, std::string& serverToClient, const std::string& list,
             std::uint32_t directions) {
  if (directions & kClientToServer) clientToServer = list;
  if (directions & kServerToClient) serverToClient = list;
}

}  // namespace

void KexInitPacket::Encode(CryptoPP::BufferedTransformation& out) const {
  PutByte(out, kMsgKexInit);
  // The 16-byte cookie is written raw, with no length prefix, unlike the name lists that follow.
  PutRaw(out, m_cookie, sizeof(m_cookie));
  PutStdString(out, m_kexAlgorithms);
  PutStdString(out, m_hostKeyAlgorithms);
  PutStdString(out, m_ciphersClientToServer);
  PutStdString(out, m_ciphersServerToClient);
  PutStdString(out, m_macsClientToServer);
  PutStdString(out, m_macsServerToClient);
  PutStdString(out, m_compressionsClientToServer);
  PutStdString(out, m_compressionsServerToClient);
  PutStdString(out, m_languagesClientToServer);
  PutStdString(out, m_languagesServerToClient);
  // The flag is sent as stored; nothing here sends or checks a guessed packet.
  PutBoolean(out, m_firstKexPacketFollows);
  PutUInt32(out, 0);  // reserved
}

void KexInitPacket::Decode(CryptoPP::BufferedTransformation& in) {
  ExpectMessage(in, kMsgKexInit);
  GetBytes(in, m_cookie, sizeof(m_cookie));
  GetStdString(in, m_kexAlgorithms);
  GetStdString(in, m_hostKeyAlgorithms);
  GetStdString(in, m_ciphersClientToServer);
  GetStdString(in, m_ciphersServerToClient);
  GetStdString(in, m_macsClientToServer);
  GetStdString(in, m_macsServerToClient);
  GetStdString(in, m_compressionsClientToServer);
  GetStdString(in, m_compressionsServerToClient);
  GetStdString(in, m_languagesClientToServer);
  GetStdString(in, m_languagesServerToClient);
  GetBoolean(in, m_firstKexPacketFollows);
  // The reserved word is read only to consume it, and its value is ignored.
  std::uint32_t reserved = 0;
  GetUInt32(in, reserved);
}

void KexInitPacket::SetCiphers(const std::string& list, std::uint32_t directions) {
  SetPair(m_ciphersClientToServer, m_ciphersServerToClient, list, directions);
}

void KexInitPacket::SetMacs(const std::string& list, std::uint32_t directions) {
  SetPair(m_macsClientToServer, m_macsServerToClient, list, directions);
}

void KexInitPacket::SetCompressions(const std::string& list, std::uint32_t directions) {
  SetPair(m_compressionsClientToServer, m_compressionsServerToClient, list, directions);
}

}  // namespace SSH
