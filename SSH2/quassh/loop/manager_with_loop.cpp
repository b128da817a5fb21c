// ManagerWithLoop's settings, hooks and the ways a connection ends.
#include "SSH2/quassh/loop/manager_with_loop.h"

#include "SSH2/quassh/ssh_wire.h"
#include "SSH2/quassh/transport/message_numbers.h"
#include "netwait/socket_sink.h"

namespace SSH {

namespace {

// How long Terminate waits for the DISCONNECT to leave.
const unsigned long kTerminateFlushMilliseconds = 1000;

}  // namespace

ManagerWithLoop::ManagerWithLoop(TransportState& transport, UserAuthHandler& authenticator)
    : Manager(transport, authenticator) {}

// The manager's destructor releases the pending handlers; ours dies first.
ManagerWithLoop::~ManagerWithLoop() { ReplaceRequestHandler(&m_keepAliveReplyHandler, nullptr); }

void ManagerWithLoop::Terminate(const CauseToDisconnect& e) {
  try {
    SendDisconnect(e);
    if (m_sink) {
      m_sink->MessageEnd(-1, false);
      m_sink->TimedFlush(kTerminateFlushMilliseconds);
    }
  } catch (...) {
  }
  m_outMeter = nullptr;
  Detach(new CryptoPP::BitBucket);
}

void ManagerWithLoop::SendKeepAliveIgnore() {
  CryptoPP::BufferedTransformation& out = *AttachedTransformation();
  PutByte(out, kMsgIgnore);
  PutUInt32(out, 0);
  out.MessageEnd();
}

void ManagerWithLoop::OnOutgoingKeysChanged() {
  m_lastKexTime = ElapsedTime();
  if (m_inMeter) {
    m_bytesInBeforeLastKex += m_inMeter->GetTotalBytes();
    m_inMeter->ResetMeter();
  }
  if (m_outMeter) {
    m_bytesOutBeforeLastKex += m_outMeter->GetTotalBytes();
    m_outMeter->ResetMeter();
  }
}

std::uint32_t ManagerWithLoop::MaxWaitTime() { return 0xFFFFFFFF; }
void ManagerWithLoop::OnKeepAliveInterval() {}
void ManagerWithLoop::BeforeChannelService() {}
void ManagerWithLoop::AfterChannelService() {}

}  // namespace SSH
