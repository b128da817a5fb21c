// NoCrtSortedList<T>: holders of entries kept in ascending order of their entries, where no
// two entries compare equal. The order is NoCrtSortOrder<T>::Compare(a, b) (negative, 0 or
// positive) unless another Order is given. The list owns neither holders nor entries.
#pragma once

#include <cstdint>

#include "VoRarEzu/assertion.h"
#include "VoRarEzu/containers/datavect.h"

// Each element kind defines its order by specialising this.
template <class T>
struct NoCrtSortOrder;

template <class T, class Order = NoCrtSortOrder<T>>
class NoCrtSortedList {
 public:
  struct Holder {
    uint32_t id;
    T* entry;
  };

  // Insert results.
  static constexpr int kInserted = 0;
  static constexpr int kEqualExists = 1;
  static constexpr int kNoMemory = 4;

  // 0 while sound; otherwise the failed size in bytes, taken over from the vector.
  uint32_t m_allocFailure = 0;
  datavect<Holder*> m_entries;

  // Inserts holder at its place, searching from the end: result 0 inserted, 1 an equal
  // entry exists (nothing inserted), 4 the vector failed to grow (m_allocFailure set).
  // Asserts "!af_" while m_allocFailure is set.
  void Insert(int& result, Holder* holder) {
    if (m_allocFailure) AssertionFailed("!af_", "VoRarEzu\\NoCrtSortedList", 284);
    uint32_t pos = m_entries.Size();
    for (; pos > 0; --pos) {
      const int order = Order::Compare(*m_entries[pos - 1]->entry, *holder->entry);
      if (order == 0) {
        result = kEqualExists;
        return;
      }
      if (order < 0) break;
    }
    m_entries.Insert(m_entries.Begin() + pos, holder);
    m_allocFailure = m_entries.af_;
    result = m_allocFailure ? kNoMemory : kInserted;
  }
};
