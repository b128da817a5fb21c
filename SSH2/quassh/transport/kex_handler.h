#pragma once
// A key-exchange method as the transport drives it.

#include "SSH2/quassh/transport/sides.h"

#include <cryptopp/cryptlib.h>

#include <cstdint>
#include <string>

namespace SSH {

class TransportState;

class KexHandler {
 public:
  // names: the comma-separated method names the handler implements.
  explicit KexHandler(std::string names);
  KexHandler(const KexHandler&) = delete;
  KexHandler& operator=(const KexHandler&) = delete;
  virtual ~KexHandler();

  std::string GetNames() const { return m_names; }
  // Set by Negotiate when the handler is chosen; null before.
  TransportState* GetTransport() const { return m_transport; }
  void SetTransport(TransportState* transport) { m_transport = transport; }

  // kSideClient or kSideServer.
  virtual std::uint32_t GetSide() const = 0;
  // False leaves the handler out of every KEXINIT after the first exchange.
  virtual bool UsableForReexchange() const = 0;
  // True lets the host-key list hold "null".
  virtual bool WorksWithoutHostKey() const = 0;
  // Right after Negotiate, on both sides; each message written ends with a MessageEnd.
  virtual void StartKeyExchange(CryptoPP::BufferedTransformation& writer) = 0;
  // One received message 30 to 49, its number still unread; true once the
  // exchange is complete.
  virtual bool ProcessKexPacket(CryptoPP::BufferedTransformation& reader, CryptoPP::BufferedTransformation& writer) = 0;
  // The hash of the key derivation.
  virtual CryptoPP::HashTransformation& GetHash() = 0;

 protected:
  std::string m_names;
  TransportState* m_transport = nullptr;
};

}  // namespace SSH
