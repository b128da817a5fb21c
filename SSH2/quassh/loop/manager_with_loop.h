#pragma once
// A session manager that runs its connection itself: one single-threaded
// loop over one connected socket, one wait per pass. It builds the input and
// output chains, sends the version, pumps input, services the channels,
// keeps the connection alive, re-keys by time and volume, notices a silent
// peer and an unauthenticated client that stays too long, and ends the
// connection with a DISCONNECT on any error.
//
// The settings are plain members, read on every pass.

#include "SSH2/quassh/manager/manager.h"

#include <cryptopp/filters.h>
#include <cryptopp/hrtimer.h>

#include <cstdint>

namespace CryptoPP {
class Socket;
class SocketSink;
class SocketSource;
class WaitObjectContainer;
}  // namespace CryptoPP

namespace SSH {

class ManagerWithLoop : public Manager {
 public:
  // authTimeoutSeconds by the side: 120 on a server, off on a client.
  static constexpr std::uint32_t kAuthTimeoutBySide = 0xFFFFFFFF;
  // The most wait objects one container waits on.
  static constexpr unsigned int kMaxWaitObjects = 4032;

  ManagerWithLoop(TransportState& transport, UserAuthHandler& authenticator);
  // Lets go of the keep-alive handler before the manager releases what is
  // still pending.
  ~ManagerWithLoop() override;

  // Runs the connection over a connected socket with its source and sink
  // (used, not owned), which must outlive the loop. Never returns: it ends
  // with RemoteDisconnect (the peer closed, reset or sent DISCONNECT),
  // RemoteNotResponding (no answer in time), or the error that made it send
  // a DISCONNECT: a CauseToDisconnect with its own reason, any other with
  // reason 11.
  [[noreturn]] void DoLoop(CryptoPP::Socket& socket, CryptoPP::SocketSource& source, CryptoPP::SocketSink& sink,
                           const VersionInfo& ours);
  // Sends e as DISCONNECT (unless already disconnected), ends the sink's
  // output and flushes it for at most a second; never throws. Later output
  // vanishes.
  void Terminate(const CauseToDisconnect& e);
  // SSH_MSG_IGNORE with an empty string.
  void SendKeepAliveIgnore();
  // Milliseconds since the loop started.
  std::uint64_t ElapsedTime() { return m_timer.ElapsedTime(); }
  bool InLoop() const { return m_inLoop; }
  // Bytes received and sent before our latest NEWKEYS, and since it.
  std::uint64_t BytesInBeforeLastKex() const { return m_bytesInBeforeLastKex; }
  std::uint64_t BytesOutBeforeLastKex() const { return m_bytesOutBeforeLastKex; }

  unsigned int MaxWaitObjects() const override { return kMaxWaitObjects; }
  // Time and volume limits count from here.
  void OnOutgoingKeysChanged() override;

  // ---- hooks; each does nothing unless said ----

  // The longest one wait may last, in milliseconds. No bound.
  virtual std::uint32_t MaxWaitTime();
  // keepAliveSeconds passed without input.
  virtual void OnKeepAliveInterval();
  // Around each channel service while the outgoing state is in service.
  virtual void BeforeChannelService();
  virtual void AfterChannelService();

  // ---- settings ----

  bool reKeyEnabled = true;
  // Received and sent bytes, and seconds, since our latest NEWKEYS.
  std::uint64_t reKeyBytes = 0x40000000;
  std::uint64_t reKeySeconds = 3600;
  // 0 not yet decided, 1 keep-alive requests with a reply expected, 2
  // IGNOREs only.
  int keepAliveMode = 0;
  // 0: no keep-alives.
  std::uint32_t keepAliveSeconds = 60;
  // How long a peer may stay silent when an answer is due; 0 asks for no
  // answers (IGNOREs only) and gives the version line no time at all.
  std::uint32_t responseTimeoutSeconds = 30;
  // How long a connection may stay unauthenticated; 0 for ever.
  std::uint32_t authTimeoutSeconds = kAuthTimeoutBySide;

 private:
  class KeepAliveReplyHandler : public GlobalRequestHandler {
   public:
    bool CountsAsActivity() override { return false; }
    void OnReply(Manager&, bool, CryptoPP::BufferedTransformation&) override {}
  };

  // What the loop keeps between passes; times in milliseconds.
  struct LoopTimes {
    bool awaiting = true;
    std::uint64_t lastInput = 0;
    std::uint64_t lastRequest = 0;
  };
  // The longest the next wait may last.
  unsigned long WaitTime(const LoopTimes& times);
  void Pass(CryptoPP::WaitObjectContainer& container, LoopTimes& times);
  void KeepAlive(LoopTimes& times, std::uint64_t now);
  // The effective authentication time-out in seconds; 0 off.
  std::uint32_t AuthTimeout() const;
  bool PeerVersionArrived() const;
  void FlushSink();

  CryptoPP::SocketSource* m_source = nullptr;
  CryptoPP::SocketSink* m_sink = nullptr;
  CryptoPP::MeterFilter* m_inMeter = nullptr;
  CryptoPP::MeterFilter* m_outMeter = nullptr;
  std::uint64_t m_bytesInBeforeLastKex = 0;
  std::uint64_t m_bytesOutBeforeLastKex = 0;
  KeepAliveReplyHandler m_keepAliveReplyHandler;
  bool m_inLoop = false;
  CryptoPP::Timer m_timer{CryptoPP::Timer::MILLISECONDS};
  std::uint64_t m_lastKexTime = 0;
};

}  // namespace SSH
