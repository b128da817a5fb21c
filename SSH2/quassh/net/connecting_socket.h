#pragma once
// ConnectingSocket: one outbound TCP connection over IPv4 to a target (an IPv4 address
// or a DNS name, with a port), made directly or through a SOCKS4/4A, SOCKS5 or HTTP
// CONNECT proxy, without ever blocking. The owner calls StartConnect once, then Run on
// every wake-up of the wait objects it collects with GetWaitObjects, until either
// returns true; IsConnected then tells success. Names are resolved by lookup jobs. Each
// phase may last 30 seconds. A failure leaves one error record (operation, code,
// description); success leaves the socket with its receive source (whose attached
// queue keeps any bytes that followed the proxy's reply) and send sink to the owner.

#include <cryptopp/cryptlib.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "SSH2/quassh/net/host_lookup.h"
#include "SSH2/quassh/net/socket_address.h"
#include "VoRarEzu/containers/datavect.h"
#include "VoRarEzu/crypto/crypt_block.h"
#include "netwait/socket.h"
#include "netwait/socket_sink.h"
#include "netwait/socket_source.h"
#include "netwait/wait_objects.h"
#include "win/winsock.h"

namespace SSH {

class ConnectingSocket {
 public:
  enum : std::int32_t {
    CS_IDLE = 0,
    CS_RESOLVING = 1,
    CS_RESOLVED = 2,
    CS_RESOLVING_TARGET = 3,
    CS_READY = 4,
    CS_CONNECTING = 5,
    CS_NEGOTIATING = 6,
    CS_CONNECTED = 7,
    CS_FAILED = 8,
  };
  enum : std::int32_t { PS_ACTOUTPUT = 0, PS_SENDOUTPUT = 1, PS_WAITINPUT = 2 };
  enum : std::int32_t { PROXY_SOCKS4 = 0, PROXY_SOCKS5 = 1, PROXY_HTTP = 2 };
  // The longest a phase may last, in seconds.
  static constexpr std::time_t kPhaseLimit = 30;

  ConnectingSocket();
  ~ConnectingSocket();
  ConnectingSocket(const ConnectingSocket&) = delete;
  ConnectingSocket& operator=(const ConnectingSocket&) = delete;

  void SetTarget(const SocketAddress& target);
  // A proxy address of kind NONE means no proxy. The password stays the caller's; it is
  // only deciphered here (its plaintext wiped right after use).
  void SetProxy(std::int32_t type, const SocketAddress& address, const std::string& userName, CryptBlock* password);
  // With a proxy: resolve a DNS-name target here and hand the proxy an IPv4 address.
  void SetResolveTargetLocally(bool on) { m_resolveTargetLocally = on; }

  // Both true once the attempt has ended (connected or failed), false while it goes on.
  // StartConnect is allowed once; a DNS name (target or proxy) must pass the host-name
  // syntax check.
  bool StartConnect();
  bool Run();

  unsigned int GetMaxWaitObjectCount() const;
  // What the current state waits for; in every phase with a time limit also a wake-up
  // at its end. inputNotWanted matters once connected.
  void GetWaitObjects(CryptoPP::WaitObjectContainer& container, bool inputNotWanted,
                      const CryptoPP::CallStack& callStack);

  bool IsStarted() const { return m_state > CS_IDLE; }
  bool IsConnected() const { return m_state == CS_CONNECTED; }
  std::int32_t GetState() const { return m_state; }

  CryptoPP::Socket& GetSocket() { return m_socket; }
  CryptoPP::SocketSource& GetSource() { return m_source; }
  CryptoPP::SocketSink& GetSink() { return m_sink; }

  const std::string& GetErrorOperation() const { return m_errorOperation; }
  std::uint32_t GetErrorCode() const { return m_errorCode; }
  const std::string& GetErrorDesc() const { return m_errorDesc; }

  // BND.ADDR and BND.PORT of a SOCKS5 reply: kind IP4, IP6 or DNSNAME (NONE before).
  std::int32_t GetBoundKind() const { return m_boundKind; }
  const datavect<CryptoPP::byte>& GetBoundAddress() const { return m_boundAddress; }
  std::uint16_t GetBoundPort() const { return m_boundPort; }

 private:
  // Empties the request buffer, enters state 8 and keeps the record; true.
  bool SetError(const std::string& operation, std::uint32_t code, const std::string& description);
  // The connect's event, once the connect has ended: a descriptor less.
  void ReleaseConnectEvent();
  void StartPhase(std::int32_t state);
  void StartLookup(const std::string& name, std::int32_t state);
  // The done job's first address into `address` (AF_INET, port in network order).
  bool TakeLookup(std::uint16_t port, sockaddr_in* address, const char* operation, const char* text);
  bool Connect();
  bool CheckConnectEvent();
  bool PumpReceived();
  bool ComposeRequest();
  bool SendRequest();
  bool ReadReply();
  bool CheckTimeout();

  bool ComposeSocks4();
  bool ComposeSocks5();
  bool ComposeHttp();
  bool ReadSocks4();
  bool ReadSocks5();
  bool ReadHttp();
  bool HttpLineDone();
  // The proxy password deciphered into its plaintext buffer, or false with the error.
  bool DecipherPassword(bool required);
  void Append(const void* bytes, std::size_t length);
  void AppendByte(CryptoPP::byte b) { Append(&b, 1); }
  // The queue the source fills with received bytes.
  CryptoPP::BufferedTransformation& Received() { return *m_source.AttachedTransformation(); }

  std::int32_t m_state = CS_IDLE;
  std::int32_t m_proxyStep = PS_ACTOUTPUT;
  std::int32_t m_socks5Phase = 0;
  std::vector<std::string> m_httpLines;
  std::int32_t m_boundKind = SocketAddress::NONE;
  datavect<CryptoPP::byte> m_boundAddress;
  std::uint16_t m_boundPort = 0;
  SocketAddress m_connectTo;
  SocketAddress m_target;
  std::int32_t m_proxyType = PROXY_SOCKS4;
  SocketAddress m_proxyAddress;
  std::string m_proxyUserName;
  CryptBlock* m_proxyPassword = nullptr;
  bool m_resolveTargetLocally = false;
  sockaddr_in m_connectToAddress{};
  sockaddr_in m_targetAddress{};
  bool m_targetResolved = false;
  std::time_t m_phaseStart = 0;
  JobRef<ResolveHostName> m_lookup;
  HANDLE m_connectEvent = nullptr;
  CryptoPP::Socket m_socket;
  CryptoPP::SocketSource m_source;
  CryptoPP::SocketSink m_sink;
  datavect<CryptoPP::byte> m_request;
  bool m_requestPending = true;
  std::string m_errorOperation;
  std::uint32_t m_errorCode = 0;
  std::string m_errorDesc;
};

}  // namespace SSH
