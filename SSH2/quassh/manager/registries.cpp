// What the application plugs into the manager: global requests with their
// reply handlers, channels it opens, channel-open handlers and components.
#include "SSH2/quassh/channels/channel.h"
#include "SSH2/quassh/manager/manager.h"
#include "SSH2/quassh/ssh_wire.h"
#include "SSH2/quassh/transport/message_numbers.h"

#include <algorithm>

namespace SSH {

// RFC 4254, 4.
void Manager::SendGlobalRequest(const std::string& name, CryptoPP::BufferedTransformation* data,
                                GlobalRequestHandler* handler) {
  // The request goes out as one message on the attached transformation: message number, name, a
  // want-reply flag, then everything data holds, transferred whole, closed by MessageEnd.
  CryptoPP::BufferedTransformation& out = *AttachedTransformation();
  PutByte(out, kMsgGlobalRequest);
  PutStdString(out, name);
  PutBoolean(out, handler != nullptr);
  if (data) data->TransferTo(out);
  out.MessageEnd();
  // The handler is queued only after the message is written, so m_pendingRequests holds one entry
  // per request that asked for a reply, in sending order.
  if (handler) m_pendingRequests.push_back(handler);
}

// Every slot holding old is overwritten in place rather than erased, so the number of pending
// entries still matches the requests sent. Release is called once for each such slot, and a null
// replacement becomes the null handler.
void Manager::ReplaceRequestHandler(GlobalRequestHandler* old, GlobalRequestHandler* replacement) {
  // With the same pointer, nothing changes and old is not released.
  if (old == replacement) return;
  for (GlobalRequestHandler*& pending : m_pendingRequests) {
    if (pending != old) continue;
    old->Release();
    pending = replacement ? replacement : &NullGlobalRequestHandler();
  }
}

Channel* Manager::AddChannel(Channel* channel) {
  // The current total already counts every channel added so far. If adding this channel's count
  // would exceed MaxWaitObjects, TooManyWaitObjects is thrown and the channel is not added.
  if (MaxWaitObjects() < GetMaxWaitObjectCount() + channel->GetMaxWaitObjectCount()) throw TooManyWaitObjects();
  m_channels.Add(channel);
  return channel;
}

void Manager::SendChannelOpen(Channel& channel) { channel.SendOpen(*this, *AttachedTransformation()); }

Channel* Manager::GetChannel(std::size_t slot) const {
  // Slots at or past the table's size give null without calling Find.
  return slot < m_channels.Size() ? m_channels.Find(static_cast<std::uint32_t>(slot)) : nullptr;
}

void Manager::AddChannelOpenHandler(ChannelOpenHandler* handler) {
  // Erasing first means a second add of the same handler moves it to the end instead of listing it
  // twice.
  std::erase(m_channelOpenHandlers, handler);
  m_channelOpenHandlers.push_back(handler);
}

void Manager::RemoveChannelOpenHandler(ChannelOpenHandler* handler) {
  auto listed = std::find(m_channelOpenHandlers.begin(), m_channelOpenHandlers.end(), handler);
  if (listed == m_channelOpenHandlers.end()) return;
  // OnRemoved runs only for a handler that was listed, and it runs before the handler leaves the
  // list.
  handler->OnRemoved();
  std::erase(m_channelOpenHandlers, handler);
}

void Manager::AddComponent(Component* component, bool owned) {
  // A repeated add replaces the earlier entry, so the owned flag from the latest call wins.
  std::erase_if(m_components, [&](const ComponentEntry& e) { return e.component == component; });
  m_components.push_back({component, owned});
}

void Manager::RemoveComponent(Component* component) {
  auto listed = std::find_if(m_components.begin(), m_components.end(),
                             [&](const ComponentEntry& e) { return e.component == component; });
  if (listed == m_components.end()) return;
  // The flag is read before the entry is erased below.
  const bool owned = listed->owned;
  // Each channel bound to this component is told and detached first. Exceptions from its hook are
  // swallowed so every such channel still has m_component cleared and m_componentRemoved set.
  for (std::size_t slot = 0; slot < m_channels.Size(); ++slot) {
    Channel* channel = m_channels.Find(static_cast<std::uint32_t>(slot));
    if (!channel || channel->m_component != component) continue;
    try {
      channel->OnComponentRemoved();
    } catch (...) {
    }
    channel->m_component = nullptr;
    channel->m_componentRemoved = true;
  }
  // The component's own hook runs after its channels are detached. Its exceptions are swallowed so
  // that the erase and the delete still happen.
  try {
    component->OnRemoved();
  } catch (...) {
  }
  std::erase_if(m_components, [&](const ComponentEntry& e) { return e.component == component; });
  // The component is deleted only if it was registered as owned, and only after it is out of the
  // list.
  if (owned) delete component;
}

bool Manager::IsComponentRegistered(const Component* component) const {
  return std::any_of(m_components.begin(), m_components.end(),
                     [&](const ComponentEntry& e) { return e.component == component; });
}

unsigned int Manager::GetMaxWaitObjectCount() const {
  // Sums the connection's own count, the attached output if any, every component and every
  // occupied channel slot. AddChannel checks new channels against this total.
  unsigned int count = ConnectionMaxWaitObjectCount();
  if (const CryptoPP::BufferedTransformation* output = AttachedTransformation())
    count += output->GetMaxWaitObjectCount();
  for (const ComponentEntry& entry : m_components) count += entry.component->GetMaxWaitObjectCount();
  for (std::size_t slot = 0; slot < m_channels.Size(); ++slot)
    if (const Channel* channel = m_channels.Find(static_cast<std::uint32_t>(slot)))
      count += channel->GetMaxWaitObjectCount();
  return count;
}

}  // namespace SSH
