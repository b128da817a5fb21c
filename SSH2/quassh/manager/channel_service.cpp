// The manager's pass over its channels, once per pass of the event loop.
#include "SSH2/quassh/auth/user_auth_handler.h"
#include "SSH2/quassh/channels/channel.h"
#include "SSH2/quassh/channels/channel_open_failure.h"
#include "SSH2/quassh/manager/manager.h"
#include "SSH2/quassh/transport/protocol_states.h"
#include "SSH2/quassh/transport/transport_state.h"

#include "netwait/sink_info.h"

#include <algorithm>

namespace SSH {

namespace {

// Below this many bytes held by the socket sink, channels may send.
const std::size_t kSinkLowWater = 1024;

}  // namespace

bool Manager::CanSendChannelData() const { return !m_sinkInfo || m_sinkInfo->GetCurrentBufferSize() < kSinkLowWater; }

void Manager::FlushOutput() { AttachedTransformation()->Flush(false, -1, false); }

void Manager::ApplyAutoClose(Channel& c) {
  if (c.m_autoClose && !c.m_closeSent && c.m_eofSent && (c.m_eofReceived || c.m_failed)) c.CloseNow();
}

void Manager::ServiceChannels() {
  if (m_transport->OutState() != OutStates::IN_SERVICE || !m_authenticator->IsAuthenticated()) {
    FlushOutput();
    return;
  }
  BeforeServiceChannels();
  for (std::uint32_t slot = 0; slot < m_channels.Size(); ++slot) {
    Channel* channel = m_channels.Find(slot);
    if (!channel) continue;
    Channel& c = *channel;
    if (c.m_state == Channel::OPEN_RECEIVED) {
      CryptoPP::ByteQueue response;
      try {
        if (c.PollOpen(*this, response)) {
          c.m_state = Channel::OPEN;
          WriteOpenConfirmation(c, response);
        }
      } catch (const ChannelOpenFailure& failure) {
        const std::uint32_t recipient = c.m_remoteId;
        m_channels.Remove(slot);
        WriteOpenFailure(recipient, failure);
      }
    } else if (c.m_state == Channel::OPEN) {
      if (c.m_closeReceived && !c.m_closeSent) c.CloseNow();
      c.DeliverIncoming();
      const bool busy = c.IsBusy();
      if (!c.m_eofReceived && !c.m_failed && !c.m_closeReceived && !c.m_closeSent) c.UpdateWindow();
      if (!c.m_eofQueued && !c.m_closeQueued) c.PumpOutgoing(c.SendRoom(m_maxChannelDataChunk));
      ApplyAutoClose(c);
      if (c.m_closeSent && c.m_closeReceived && c.m_inSegments.empty() && !busy) m_channels.Remove(slot);
    }
  }
  FlushOutput();

  if (!CanSendChannelData()) return;
  // The highest priority sends; the earliest slot wins a tie.
  Channel* best = nullptr;
  double bestPriority = 0;
  for (std::uint32_t slot = 0; slot < m_channels.Size(); ++slot) {
    Channel* c = m_channels.Find(slot);
    if (!c) continue;
    const double priority = c->SendPriority(m_maxChannelDataChunk);
    if (priority > bestPriority) {
      best = c;
      bestPriority = priority;
    }
  }
  if (!best) return;
  best->SendQueued(best->SendTurn(m_maxChannelDataChunk));
  ApplyAutoClose(*best);
  FlushOutput();
  OnActivity();
}

}  // namespace SSH
