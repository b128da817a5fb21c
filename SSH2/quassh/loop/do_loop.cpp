// The loop of one connection: wait, pump the input, service the channels,
// re-key, keep alive, time out.
#include "SSH2/quassh/auth/user_auth_handler.h"
#include "SSH2/quassh/loop/manager_with_loop.h"
#include "SSH2/quassh/packets/packet_decoder.h"
#include "SSH2/quassh/packets/packet_encoder.h"
#include "SSH2/quassh/transport/log_sink.h"
#include "SSH2/quassh/transport/protocol_states.h"
#include "SSH2/quassh/transport/transport_state.h"
#include "netwait/socket_sink.h"
#include "netwait/socket_source.h"
#include "netwait/wait_objects.h"

#include <algorithm>
#include <memory>

namespace SSH {

namespace {

const std::size_t kMaxSinkBuffer = 0x400000;
const std::size_t kSinkAutoFlushBound = 0x8000;
// Input pumped in one pass.
const CryptoPP::lword kPumpBytes = 65536;
const std::uint32_t kDisconnectByApplication = 11;
const int kConnectionReset = 10054;

// Milliseconds left of a span of seconds begun at `since`, not below 0.
std::uint64_t Left(std::uint64_t seconds, std::uint64_t since, std::uint64_t now) {
  const std::uint64_t span = std::min<std::uint64_t>(seconds, UINT64_MAX / 1000) * 1000;
  const std::uint64_t passed = now - since;
  return passed >= span ? 0 : span - passed;
}

bool Reached(std::uint64_t seconds, std::uint64_t since, std::uint64_t now) { return Left(seconds, since, now) == 0; }

// Clears the in-loop flag however the loop ends.
struct LoopFlag {
  explicit LoopFlag(bool& flag) : m_flag(flag) { m_flag = true; }
  ~LoopFlag() { m_flag = false; }
  bool& m_flag;
};

}  // namespace

std::uint32_t ManagerWithLoop::AuthTimeout() const {
  if (authTimeoutSeconds != kAuthTimeoutBySide) return authTimeoutSeconds;
  return GetTransport().IsServer() ? 120 : 0;
}

bool ManagerWithLoop::PeerVersionArrived() const { return GetTransport().InState() != InStates::WAITING_FOR_VERSION; }

void ManagerWithLoop::FlushSink() { m_sink->Flush(false, -1, false); }

unsigned long ManagerWithLoop::WaitTime(const LoopTimes& times) {
  const TransportState& transport = GetTransport();
  const std::uint64_t now = ElapsedTime();
  std::uint64_t t = MaxWaitTime();
  if (times.awaiting) {
    t = std::min(t, Left(responseTimeoutSeconds, times.lastRequest, now));
  } else if (keepAliveSeconds != 0 && PeerVersionArrived()) {
    t = std::min(t, Left(keepAliveSeconds, times.lastInput, now));
  }
  if (reKeyEnabled && transport.InState() > InStates::WAITING_FOR_NEWKEYS &&
      transport.OutState() > OutStates::DOING_OUT_KEX)
    t = std::min(t, Left(reKeySeconds, m_lastKexTime, now));
  if (const std::uint32_t authTimeout = AuthTimeout(); authTimeout && !GetAuthenticator().IsAuthenticated())
    t = std::min(t, Left(authTimeout, 0, now));
  return static_cast<unsigned long>(std::min<std::uint64_t>(t, 0xFFFFFFFF));
}

void ManagerWithLoop::DoLoop(CryptoPP::Socket& socket, CryptoPP::SocketSource& source, CryptoPP::SocketSink& sink,
                             const VersionInfo& ours) {
  TransportState& transport = GetTransport();
  m_source = &source;
  m_sink = &sink;
  const BOOL noDelay = TRUE;
  if (setsockopt(socket.GetSocket(), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay),
                 sizeof noDelay) == SOCKET_ERROR)
    socket.HandleError("setsockopt");

  auto inChain = std::make_unique<CryptoPP::MeterFilter>(
      new PacketDecoder(transport, new CryptoPP::Redirector(*this, CryptoPP::Redirector::PASS_EVERYTHING)));
  m_inMeter = inChain.get();
  sink.SetMaxBufferSize(kMaxSinkBuffer);
  sink.SetAutoFlushBound(kSinkAutoFlushBound);
  m_outMeter = new CryptoPP::MeterFilter(new CryptoPP::Redirector(sink, CryptoPP::Redirector::PASS_EVERYTHING));
  Detach(new PacketEncoder(transport, m_outMeter));

  try {
    const LoopFlag inLoop(m_inLoop);
    m_timer.StartTimer();
    SetSinkInfo(&sink);
    SendVersion(ours);
    if (transport.IsClient()) SendKexInit(false);
    FlushSink();
    source.TransferAllTo(*inChain);
    source.Detach(inChain.release());

    CryptoPP::WaitObjectContainer container(transport.GetLogSink());
    LoopTimes times;
    for (;;) {
      container.Clear();
      Pass(container, times);
    }
  } catch (const CauseToDisconnect& e) {
    Terminate(e);
    throw;
  } catch (const CryptoPP::Socket::Err& e) {
    if (e.GetErrorCode() == kConnectionReset) throw RemoteDisconnect();
    Terminate(CauseToDisconnect(kDisconnectByApplication, "", "en"));
    throw;
  } catch (const RemoteDisconnect&) {
    throw;
  } catch (...) {
    Terminate(CauseToDisconnect(kDisconnectByApplication, "", "en"));
    throw;
  }
}

void ManagerWithLoop::Pass(CryptoPP::WaitObjectContainer& container, LoopTimes& times) {
  TransportState& transport = GetTransport();
  // An unauthenticated connection may not stay for ever.
  if (const std::uint32_t authTimeout = AuthTimeout();
      authTimeout && !GetAuthenticator().IsAuthenticated() && Reached(authTimeout, 0, ElapsedTime()))
    throw CauseToDisconnect(kDisconnectByApplication, "authentication timed out", "en");

  m_source->GetWaitObjects(container, CryptoPP::CallStack("ManagerWithLoop::DoLoop() - socket source", nullptr));
  container.Wait(WaitTime(times));
  container.Clear();
  DispatchEvents();

  // A re-exchange inside the pump resets the meters: the pump counts.
  const CryptoPP::lword received = m_source->GeneralPump(kPumpBytes, 0, false);
  if (transport.InState() == InStates::DISCONNECTED || m_source->SourceExhausted()) throw RemoteDisconnect();

  const bool inService = transport.OutState() == OutStates::IN_SERVICE;
  if (inService) BeforeChannelService();
  ServiceChannels();
  if (transport.OutState() == OutStates::IN_SERVICE) AfterChannelService();

  const std::uint64_t now = ElapsedTime();
  if (reKeyEnabled && transport.IsKexSettled()) {
    if (Reached(reKeySeconds, m_lastKexTime, now) ||
        (m_inMeter && m_outMeter && m_inMeter->GetTotalBytes() + m_outMeter->GetTotalBytes() >= reKeyBytes))
      SendKexInit(false);
  }

  if (received != 0 && PeerVersionArrived()) {
    times.lastInput = now;
    times.awaiting = false;
    if (keepAliveMode == 0) keepAliveMode = transport.IsClient() || transport.PeerVersion().IsQuasshPeer() ? 1 : 2;
  } else if (keepAliveSeconds != 0 && !times.awaiting && PeerVersionArrived() &&
             Reached(keepAliveSeconds, times.lastInput, now)) {
    KeepAlive(times, now);
  } else if (times.awaiting && Reached(responseTimeoutSeconds, times.lastRequest, now)) {
    throw RemoteNotResponding();
  }
  FlushSink();
}

// The peer stayed silent for a keep-alive interval: ask it to answer, or
// just show that we are still here.
void ManagerWithLoop::KeepAlive(LoopTimes& times, std::uint64_t now) {
  OnKeepAliveInterval();
  const TransportState& transport = GetTransport();
  if (responseTimeoutSeconds != 0 && keepAliveMode == 1 && transport.OutState() == OutStates::IN_SERVICE &&
      GetAuthenticator().IsAuthenticated()) {
    if (PendingRequestCount() != 0) {
      SendKeepAliveIgnore();
    } else {
      SendGlobalRequest(kKeepAliveRequest, nullptr, &m_keepAliveReplyHandler);
    }
    times.lastRequest = now;
    times.awaiting = true;
  } else {
    SendKeepAliveIgnore();
    times.lastInput = now;
  }
}

}  // namespace SSH
