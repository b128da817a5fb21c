// OwnedLists<L>: a vector of owned lists with its own failure value, the "further lists"
// of the rule sections. Nothing in the settings adds to it; it is stored, deep-copied by
// assignment and destroyed with its owner.
#pragma once

#include <cstdint>
#include <new>

#include "VoRarEzu/containers/datavect.h"

template <class L>
class OwnedLists {
 public:
  OwnedLists() = default;
  OwnedLists(const OwnedLists&) = delete;
  OwnedLists& operator=(const OwnedLists&) = delete;
  ~OwnedLists() { Clear(); }

  uint32_t Count() const { return m_count; }
  L& At(uint32_t index) const { return *m_lists[index]; }

  // Takes ownership; false (the list not taken) when the vector cannot grow.
  bool Append(L* list) {
    if (af_ != 0) return false;
    if (m_lists.PushBack(list) != 0) {
      af_ = m_lists.af_;
      return false;
    }
    ++m_count;
    return true;
  }

  // Destroys every list, the last first.
  void Clear() {
    L** lists = m_lists.data();
    while (m_count > 0) delete lists[--m_count];
    m_lists.Resize(0);
  }

  // The guarded copy: a failed vector stays as it is; a failed source passes its failure
  // on; otherwise the lists become deep copies of the source's, stopping at the first
  // list object that cannot be made (its size recorded). -> the failure value.
  uint32_t GuardedAssign(const OwnedLists& source) {
    if (&source == this || af_ != 0) return af_;
    af_ = source.af_;
    if (af_ != 0) return af_;
    Clear();
    for (uint32_t i = 0; i < source.m_count; ++i) {
      L* copy = new (std::nothrow) L(source.At(i));
      if (copy == nullptr) {
        af_ = sizeof(L);
        break;
      }
      if (!Append(copy)) {
        delete copy;
        break;
      }
    }
    return af_;
  }

  // 0, or the failure value of the first allocation that failed.
  uint32_t af_ = 0;

 private:
  datavect<L*> m_lists;
  uint32_t m_count = 0;
};
