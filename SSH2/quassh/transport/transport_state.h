#pragma once
// The transport layer of one SSH-2 connection (RFC 4253): the application's
// algorithm choices, host keys and key-exchange handlers, the results of each
// key exchange, the sequence numbers and states, and the six packet stages.
//
// The random generator, log sink, handlers and signers are the application's
// and must outlive the transport.

#include "SSH2/quassh/transport/cipher_stage.h"
#include "SSH2/quassh/transport/compressor_stage.h"
#include "SSH2/quassh/transport/kex_init_packet.h"
#include "SSH2/quassh/transport/mac_stage.h"
#include "SSH2/quassh/transport/sides.h"
#include "SSH2/quassh/transport/version_info.h"

#include <cryptopp/cryptlib.h>
#include <cryptopp/integer.h>
#include <cryptopp/secblock.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class Signer;

namespace SSH {

class KexHandler;
class LogSink;

class TransportState {
 public:
  // A negative compression level gives deflate level 4 once "zlib" is chosen.
  TransportState(CryptoPP::RandomNumberGenerator& rng, LogSink* logSink, std::uint64_t queuedBytesLimit,
                 std::uint64_t queuedMessagesLimit, int compressionLevel);
  TransportState(const TransportState&) = delete;
  TransportState& operator=(const TransportState&) = delete;
  ~TransportState();

  // ---- configuration; each throws CryptoPP::InvalidArgument and then changes nothing ----

  // Latches the side: "Operation conflicts with previous operations determining
  // protocol side" when another side is stored.
  void SetProtocolSide(std::uint32_t side);
  // Latches the handler's side, then appends it.
  void AddKexHandler(KexHandler& handler);
  // Latches the server side; "TransportState: a signer for algorithm '<name>'
  // has already been added" for a second key of one algorithm.
  void AddSigner(const Signer& signer);
  // Latches the client side; the list is stored unchecked.
  void SetHostKeyAlgorithms(const std::string& list);
  // Each list must be a non-empty subset of the supported names without empty
  // elements, else "KexInitPacket::Set...Algorithms(): invalid algorithm list".
  void SetEncryptionAlgorithms(const std::string& list);
  void SetMacAlgorithms(const std::string& list);
  void SetCompressionAlgorithms(const std::string& list);

  const std::string& HostKeyAlgorithms() const { return m_hostKeyAlgorithms; }
  const std::string& EncryptionAlgorithms() const { return m_ciphers; }
  const std::string& MacAlgorithms() const { return m_macs; }
  const std::string& CompressionAlgorithms() const { return m_compressions; }
  // The algorithm names of the signers, each once, in the order added.
  const std::string& SignerNames() const { return m_signerNames; }

  // ---- side, states and counters ----

  CryptoPP::RandomNumberGenerator& Rng() { return m_rng; }
  LogSink* GetLogSink() const { return m_logSink; }
  std::uint64_t QueuedBytesLimit() const { return m_queuedBytesLimit; }
  std::uint64_t QueuedMessagesLimit() const { return m_queuedMessagesLimit; }

  std::uint32_t Side() const { return m_side; }
  bool IsClient() const { return m_side == kSideClient; }
  bool IsServer() const { return m_side == kSideServer; }
  // CauseToDisconnect(2, "received packet meant for client" / "...server").
  void RequireClient() const;
  void RequireServer() const;

  // 0 is the version line expected (incoming) and READY_TO_SEND_VERSION (outgoing).
  std::uint32_t InState() const { return m_inState; }
  std::uint32_t OutState() const { return m_outState; }
  void SetInState(std::uint32_t state) { m_inState = state; }
  void SetOutState(std::uint32_t state) { m_outState = state; }
  // CauseToDisconnect(2, text) unless the state equals expected.
  void RequireInState(std::uint32_t expected, const std::string& text) const;
  void RequireOutState(std::uint32_t expected, const std::string& text) const;
  // kClientToServer or kServerToClient as seen from this side.
  std::uint32_t IncomingDirection() const;
  std::uint32_t OutgoingDirection() const;

  // Whether no key exchange is under way: incoming WAITING_FOR_SERVICE_REQUEST,
  // WAITING_FOR_SERVICE_ACCEPT or IN_SERVICE, outgoing NEWKEYS_SENT or IN_SERVICE.
  bool IsKexSettled() const;

  std::uint32_t InSeq() const { return m_inSeq; }
  std::uint32_t OutSeq() const { return m_outSeq; }
  void IncrementInSeq() { ++m_inSeq; }  // modulo 2^32
  void IncrementOutSeq() { ++m_outSeq; }

  std::uint32_t KexCount() const { return m_kexCount; }
  void SetKexCount(std::uint32_t count) { m_kexCount = count; }
  std::uint32_t KexReason() const { return m_kexReason; }
  void SetKexReason(std::uint32_t reason) { m_kexReason = reason; }
  bool PeerKexInitHeld() const { return m_peerKexInitHeld; }
  void SetPeerKexInitHeld(bool held) { m_peerKexInitHeld = held; }
  bool OwnKexInitSent() const { return m_ownKexInitSent; }
  void SetOwnKexInitSent(bool sent) { m_ownKexInitSent = sent; }
  bool ServiceStarted() const { return m_serviceStarted; }
  void SetServiceStarted(bool started) { m_serviceStarted = started; }

  // ---- versions and KEXINIT ----

  const VersionInfo& OwnVersion() const { return m_ownVersion; }
  const VersionInfo& PeerVersion() const { return m_peerVersion; }
  void SetOwnVersion(const VersionInfo& version) { m_ownVersion = version; }
  void SetPeerVersion(const VersionInfo& version) { m_peerVersion = version; }
  const VersionInfo& ClientVersion() const { return IsClient() ? m_ownVersion : m_peerVersion; }
  const VersionInfo& ServerVersion() const { return IsClient() ? m_peerVersion : m_ownVersion; }

  // Fills our KEXINIT from the configuration (fresh cookie), keeps its encoding
  // as the payload we send, clears "own KEXINIT sent" and returns the record.
  // A server with no signer and no handler working without one fails the
  // assertion "(m_signers.size() > 0) || nullPermitted".
  const KexInitPacket& BuildKexInit();
  // Keep a KEXINIT payload (message byte included) exactly as sent or
  // received, and its decoded record; the exchange hash covers these bytes.
  // Decoding failures are CauseToDisconnect(2, ...) and change nothing.
  void SetOwnKexInitPayload(const std::string& payload);
  void SetPeerKexInitPayload(const std::string& payload);
  const KexInitPacket& OwnKexInit() const { return m_ownKexInit; }
  const KexInitPacket& PeerKexInit() const { return m_peerKexInit; }
  const std::string& OwnKexInitPayload() const { return m_ownKexInitPayload; }
  const std::string& PeerKexInitPayload() const { return m_peerKexInitPayload; }
  const KexInitPacket& ClientKexInit() const { return IsClient() ? m_ownKexInit : m_peerKexInit; }
  const KexInitPacket& ServerKexInit() const { return IsClient() ? m_peerKexInit : m_ownKexInit; }
  const std::string& ClientKexInitPayload() const { return IsClient() ? m_ownKexInitPayload : m_peerKexInitPayload; }
  const std::string& ServerKexInitPayload() const { return IsClient() ? m_peerKexInitPayload : m_ownKexInitPayload; }

  // Picks the algorithms from both KEXINITs (the client's order decides), the
  // handler and, on a server, the host key. Failures are CauseToDisconnect(3,
  // "failed to negotiate ...", "a kex handler for the negotiated key exchange
  // method could not be found", "a host key for the negotiated host key
  // algorithm could not be found").
  void Negotiate();
  // The negotiated names, computed from the two records ("" when none matches).
  std::string NegotiatedKex() const;
  std::string NegotiatedHostKey() const;
  std::string NegotiatedCipher(std::uint32_t direction) const;
  std::string NegotiatedMac(std::uint32_t direction) const;
  std::string NegotiatedCompression(std::uint32_t direction) const;

  // Whether a key-exchange packet that the peer sent on a guess (its
  // first_kex_packet_follows) must be dropped: the first kex or host-key
  // names of the two KEXINITs differ, or an algorithm cannot be agreed.
  bool PeerGuessedWrong() const;

  // ---- results of the key exchange ----

  KexHandler* CurrentHandler() const { return m_currentHandler; }
  const Signer* ChosenSigner() const { return m_chosenSigner; }

  void SetSharedSecret(const CryptoPP::Integer& k) { m_sharedSecret = k; }
  const CryptoPP::Integer& SharedSecret() const { return m_sharedSecret; }
  // Stores H; the first H of the connection also becomes the session identifier.
  void SetExchangeHash(const CryptoPP::SecByteBlock& h);
  const CryptoPP::SecByteBlock& ExchangeHash() const { return m_exchangeHash; }
  std::size_t ExchangeHashLength() const { return m_exchangeHash.size(); }
  const CryptoPP::SecByteBlock& SessionId() const { return m_sessionId; }
  // K_S of the current exchange and the algorithm named in it.
  void SetHostKey(const std::string& blob, const std::string& algorithm);
  std::string HostKeyBlob() const { return m_hostKeyBlob; }
  const std::string& HostKeyAlgorithm() const { return m_hostKeyAlgorithm; }

  // ---- the six stages ----

  // The packet size without MAC for a payload: length + 9 rounded up to the
  // outgoing packet block size.
  std::size_t PacketSizeFor(std::size_t payloadLength) const;
  // The longest payload whose packet (without MAC) is at most limit rounded
  // down to the outgoing packet block size; 0 when none fits.
  std::size_t MaxPayloadFor(std::size_t limit) const;

  Cipher& IncomingCipher() { return m_inCipher; }
  Cipher& OutgoingCipher() { return m_outCipher; }
  Mac& IncomingMac() { return m_inMac; }
  Mac& OutgoingMac() { return m_outMac; }
  Compressor& IncomingDecompressor() { return m_inCompressor; }
  Compressor& OutgoingCompressor() { return m_outCompressor; }

 private:
  bool Offers(const KexHandler& handler) const;
  std::string KexList() const;
  std::string HostKeyList() const;

  CryptoPP::RandomNumberGenerator& m_rng;
  LogSink* m_logSink;
  std::uint32_t m_side = kSideUndetermined;
  std::uint32_t m_inState = 0;
  std::uint32_t m_outState = 0;
  VersionInfo m_peerVersion;
  VersionInfo m_ownVersion;
  std::uint32_t m_inSeq = 0;
  std::uint32_t m_outSeq = 0;
  std::uint32_t m_kexCount = 0;
  std::uint32_t m_kexReason = 0;
  bool m_peerKexInitHeld = false;
  bool m_ownKexInitSent = false;
  KexInitPacket m_peerKexInit;
  KexInitPacket m_ownKexInit;
  std::string m_peerKexInitPayload;
  std::string m_ownKexInitPayload;
  std::uint64_t m_queuedBytesLimit;
  std::uint64_t m_queuedMessagesLimit;
  CryptoPP::Integer m_sharedSecret;
  CryptoPP::SecByteBlock m_exchangeHash;
  CryptoPP::SecByteBlock m_sessionId;
  bool m_serviceStarted = false;
  std::vector<KexHandler*> m_kexHandlers;
  KexHandler* m_currentHandler = nullptr;
  std::vector<const Signer*> m_signers;
  const Signer* m_chosenSigner = nullptr;
  std::string m_signerNames;
  std::string m_hostKeyAlgorithms;
  std::string m_ciphers;
  std::string m_macs;
  std::string m_compressions;
  std::string m_hostKeyBlob;
  std::string m_hostKeyAlgorithm;
  Cipher m_inCipher;
  Cipher m_outCipher;
  Mac m_inMac;
  Mac m_outMac;
  Compressor m_inCompressor;
  Compressor m_outCompressor;
};

}  // namespace SSH
