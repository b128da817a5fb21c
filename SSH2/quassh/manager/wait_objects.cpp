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

// The channel data of one pass follows the sink's best speed: all of it for
// a single channel, a tenth when there are none or several; whole KiB
// between these bounds, plus a message header.
const std::uint32_t kChunkFloor = 2048;
const std::uint32_t kChunkCeiling = 16128;
const std::uint32_t kChunkHeader = 14;

}  // namespace

void Manager::GetWaitObjects(CryptoPP::WaitObjectContainer& container, const CryptoPP::CallStack& callStack) {
  GetConnectionWaitObjects(container, CryptoPP::CallStack("Manager::GetWaitObjects() - connection", &callStack));
  AttachedTransformation()->GetWaitObjects(container,
                                           CryptoPP::CallStack("Manager::GetWaitObjects() - attachment", &callStack));
  if (m_transport->OutState() != OutStates::IN_SERVICE) return;

  for (std::size_t i = m_components.size(); i-- > 0;)
    m_components[i].component->GetWaitObjects(container, CryptoPP::CallStack("Manager::GetWaitObjects() - component",
                                                                             static_cast<unsigned int>(i), &callStack));

  const bool canSend = CanSendChannelData();
  if (!m_sinkInfo) {
    m_maxChannelDataChunk = kDefaultChannelDataChunk;
  } else {
    const double factor = m_channels.Count() == 1 ? 1.0 : 0.1;
    const auto speed =
        static_cast<std::uint32_t>(std::min<double>(m_sinkInfo->GetMaxObservedSpeed() * factor, kChunkCeiling));
    const std::uint32_t rounded = CryptoPP::RoundUpToMultipleOf(speed, 1024u);
    m_maxChannelDataChunk = std::clamp(rounded, kChunkFloor, kChunkCeiling) + kChunkHeader;
  }

  for (std::uint32_t slot = 0; slot < m_channels.Size(); ++slot) {
    Channel* c = m_channels.Find(slot);
    if (!c) continue;
    if (c->m_deliveryHeldBack) {
      container.SetNoWait(CryptoPP::CallStack("Manager::GetWaitObjects() - channel no wait", slot, &callStack));
      return;
    }
    if (canSend && c->SendPriority(m_maxChannelDataChunk) > 0) {
      container.SetNoWait(CryptoPP::CallStack("Manager::GetWaitObjects() - channel priority", slot, &callStack));
      return;
    }
    const bool noInput = c->m_eofQueued || c->m_closeQueued || c->SendRoom(m_maxChannelDataChunk) == 0;
    c->GetChannelWaitObjects(container, noInput,
                             CryptoPP::CallStack("Manager::GetWaitObjects() - channel collect", slot, &callStack));
  }
}

void Manager::DispatchEvents() {
  ProcessConnectionEvents();
  for (std::size_t i = m_components.size(); i-- > 0;)
    if (i < m_components.size()) m_components[i].component->ProcessEvents();
  for (std::uint32_t slot = 0; slot < m_channels.Size(); ++slot)
    if (Channel* c = m_channels.Find(slot)) c->OnLoopTick();
}

}  // namespace SSH
