// The manager's face to the event loop: what it and its parts wait on, and
// what runs after each wait.
#include "netwait/wait_objects.h"
#include "SSH2/quassh/channels/channel.h"
#include "SSH2/quassh/manager/manager.h"
#include "SSH2/quassh/transport/protocol_states.h"
#include "SSH2/quassh/transport/transport_state.h"
#include "netwait/sink_info.h"

#include <cryptopp/misc.h>

#include <algorithm>

namespace SSH {

namespace {

// Several channels on one sink take turns of a tenth of a second's worth
// of its speed, in whole KiB, at least this much.
const double kPaceShare = 0.1;
// The floor is applied after rounding, so a slow sink still gives 2048-byte turns.
const std::uint32_t kPaceFloor = 2048;

}  // namespace

// The connection and the attached output always add their objects. Components and channels are
// added only while the out state is IN_SERVICE.
void Manager::GetWaitObjects(CryptoPP::WaitObjectContainer& container, const CryptoPP::CallStack& callStack) {
  GetConnectionWaitObjects(container, CryptoPP::CallStack("Manager::GetWaitObjects() - connection", &callStack));
  AttachedTransformation()->GetWaitObjects(container,
                                           CryptoPP::CallStack("Manager::GetWaitObjects() - attachment", &callStack));
  if (m_transport->OutState() != OutStates::IN_SERVICE) return;

  // Components are visited from the last registered to the first, each with its index in the call
  // stack.
  for (std::size_t i = m_components.size(); i-- > 0;)
    m_components[i].component->GetWaitObjects(container, CryptoPP::CallStack("Manager::GetWaitObjects() - component",
                                                                             static_cast<unsigned int>(i), &callStack));

  const bool canSend = CanSendChannelData();
  // The chunk is reset on every call. With two or more channels and a known speed, it becomes
  // speed × 0.1, capped at kUnpaced − 1024, rounded up to whole KiB, and at least kPaceFloor. For
  // example, 100000 B/s gives 10000, which rounds to 10240; 5000 B/s gives 500, which rounds to
  // 1024 and is raised to 2048.
  m_maxChannelDataChunk = kUnpaced;
  const double speed = m_sinkInfo ? m_sinkInfo->GetMaxObservedSpeed() : 0;
  if (m_channels.Count() >= 2 && speed > 0) {
    const double share = std::min<double>(speed * kPaceShare, kUnpaced - 1024);
    const std::uint32_t rounded = CryptoPP::RoundUpToMultipleOf(static_cast<std::uint32_t>(share), 1024u);
    m_maxChannelDataChunk = std::max(rounded, kPaceFloor);
  }

  for (std::uint32_t slot = 0; slot < m_channels.Size(); ++slot) {
    Channel* c = m_channels.Find(slot);
    if (!c) continue;
    // The first channel that is held back, or that has data it may send now, sets no-wait and ends
    // the scan. Later channels add no objects, which is harmless because the loop will not block
    // this round.
    if (c->m_deliveryHeldBack) {
      container.SetNoWait(CryptoPP::CallStack("Manager::GetWaitObjects() - channel no wait", slot, &callStack));
      return;
    }
    if (canSend && c->SendPriority(m_maxChannelDataChunk) > 0) {
      container.SetNoWait(CryptoPP::CallStack("Manager::GetWaitObjects() - channel priority", slot, &callStack));
      return;
    }
    // A channel that has queued EOF or close, or has no room to send, registers without asking for
    // input.
    const bool noInput = c->m_eofQueued || c->m_closeQueued || c->SendRoom(m_maxChannelDataChunk) == 0;
    c->GetChannelWaitObjects(container, noInput,
                             CryptoPP::CallStack("Manager::GetWaitObjects() - channel collect", slot, &callStack));
  }
}

// Events run in this order: the connection first, then the components in reverse, then a tick for
// each occupied channel slot.
void Manager::DispatchEvents() {
  ProcessConnectionEvents();
  // The index is checked again because a component's ProcessEvents may shrink m_components during
  // the loop.
  for (std::size_t i = m_components.size(); i-- > 0;)
    if (i < m_components.size()) m_components[i].component->ProcessEvents();
  for (std::uint32_t slot = 0; slot < m_channels.Size(); ++slot)
    if (Channel* c = m_channels.Find(slot)) c->OnLoopTick();
}

}  // namespace SSH
