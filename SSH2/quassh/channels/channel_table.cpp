/*
 * Keeps channels in a vector indexed by local channel number: Add fills the lowest empty slot or
 * appends one, Remove deletes a channel and nulls its slot without shrinking the vector, and the
 * destructor deletes what remains.
 */
#include "SSH2/quassh/channels/channel_table.h"

#include "SSH2/quassh/channels/channel.h"

#include <algorithm>

namespace SSH {

ChannelTable::~ChannelTable() {
  for (Channel* channel : m_slots) delete channel;
}

void ChannelTable::Add(Channel* channel) {
  auto slot = std::find(m_slots.begin(), m_slots.end(), nullptr);
  if (slot == m_slots.end()) slot = m_slots.insert(slot, nullptr);
  *slot = channel;
  // The slot index is the channel number, so other channels keep their numbers.
  channel->m_localId = static_cast<std::uint32_t>(slot - m_slots.begin());
  ++m_count;
}

Channel* ChannelTable::Find(std::uint32_t number) const { return number < m_slots.size() ? m_slots[number] : nullptr; }

void ChannelTable::Remove(std::uint32_t number) {
  if (number >= m_slots.size() || !m_slots[number]) return;
  Channel* channel = m_slots[number];
  m_slots[number] = nullptr;
  --m_count;
  delete channel;
}

}  // namespace SSH
