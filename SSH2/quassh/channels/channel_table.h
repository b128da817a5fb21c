#pragma once
// The manager's channels by local channel number: the number is the slot,
// the lowest free slot is taken first, and the table owns its channels.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace SSH {

class Channel;

class ChannelTable {
 public:
  ChannelTable() = default;
  ChannelTable(const ChannelTable&) = delete;
  ChannelTable& operator=(const ChannelTable&) = delete;
  // Deletes every channel.
  ~ChannelTable();

  // Takes the channel into the first empty slot (or a new one at the end)
  // and gives it that slot's number.
  void Add(Channel* channel);
  // The channel of that number; null for an empty slot or one beyond the end.
  Channel* Find(std::uint32_t number) const;
  // Deletes the channel and empties its slot; nothing beyond the end.
  void Remove(std::uint32_t number);

  // Slots, empty ones included, and live channels.
  std::size_t Size() const { return m_slots.size(); }
  std::size_t Count() const { return m_count; }

 private:
  std::vector<Channel*> m_slots;
  std::size_t m_count = 0;
};

}  // namespace SSH
