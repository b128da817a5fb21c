// EntryList<T>: the entries of one settings list, each {id, owned element}, kept in the
// element's sort order (NoCrtSortOrder<T>::Compare, three-way). Ids are unique and never
// 0. An element type with `bool IsDistinctFrom(const T& other) const` also has a content
// rule: no two entries may fail it. Nothing here throws except an element's own
// constructor; a failed allocation gives a null element or a status and is recorded in
// AllocFailure() (sticky; inserting afterwards asserts "!af_").
#pragma once

#include <concepts>
#include <cstdint>
#include <new>

#include "VoRarEzu/containers/datavect.h"
#include "VoRarEzu/containers/nocrt_alloc.h"
#include "VoRarEzu/containers/nocrt_sorted_list.h"

template <class T>
concept EntryHasContentRule = requires(const T& a, const T& b) {
  { a.IsDistinctFrom(b) } -> std::convertible_to<bool>;
};

template <class T>
class EntryList {
 public:
  using SortedList = NoCrtSortedList<T>;
  using Holder = typename SortedList::Holder;
  // Makes a new element, a copy of `source` when given; null when out of memory.
  using Factory = T* (*)(const T* source);

  // Insert statuses.
  static constexpr int kInserted = 0;
  static constexpr int kEqualInOrder = 1;
  static constexpr int kIdInUse = 2;
  static constexpr int kContentNotUnique = 3;
  static constexpr int kNoMemory = 4;

  // Reposition results; on the negative ones the holder is handed to the caller.
  static constexpr int kMoved = 1;
  static constexpr int kInPlace = 0;
  static constexpr int kOutContent = -1;
  static constexpr int kOutOrder = -2;
  static constexpr int kOutFailed = -3;

  EntryList() = default;
  // No factory and highest id 0, then CopyFrom(other).
  EntryList(const EntryList& other) { CopyFrom(other); }
  EntryList& operator=(const EntryList&) = delete;
  // Destroys every holder and its element, last first.
  virtual ~EntryList() { DestroyHolders(); }

  uint32_t Count() const { return m_sorted.m_entries.Size(); }
  bool IsEmpty() const { return Count() == 0; }
  // Index below Count(), else an assertion failure of the vector.
  T& GetAt(uint32_t index) const { return *m_sorted.m_entries[index]->entry; }
  uint32_t GetIdAt(uint32_t index) const { return m_sorted.m_entries[index]->id; }
  // Index of the entry with that id, or -1.
  int32_t FindIndexById(uint32_t id) const {
    for (uint32_t i = 0; i < Count(); ++i)
      if (GetIdAt(i) == id) return static_cast<int32_t>(i);
    return -1;
  }

  // The next id; 0 (nothing changed) once 4294967295 has been given out or accepted.
  uint32_t NewId() {
    if (m_highestId == UINT32_MAX) return 0;
    return ++m_highestId;
  }
  uint32_t HighestId() const { return m_highestId; }
  // 0, or the size in bytes of the first allocation that failed.
  uint32_t AllocFailure() const { return m_sorted.m_allocFailure; }

  void SetFactory(Factory factory) { m_factory = factory; }
  Factory GetFactory() const { return m_factory; }

  // Through the factory when one is set, else a copy of `source` or a default element;
  // null when out of memory. The element's constructor's exceptions pass through.
  T* CreateEntry(const T* source) const {
    if (m_factory != nullptr) return m_factory(source);
    return source != nullptr ? new (std::nothrow) T(*source) : new (std::nothrow) T();
  }

  // Inserts a holder with its own id: 0, or 3, 2, 1, 4 (nothing inserted, the caller keeps
  // the holder). The highest id is raised to the id before the sorted insert.
  void InsertWithId(int& status, Holder* holder) {
    if (!IsUniqueContent(*holder->entry)) {
      status = kContentNotUnique;
      return;
    }
    if (FindIndexById(holder->id) >= 0) {
      status = kIdInUse;
      return;
    }
    if (holder->id > m_highestId) m_highestId = holder->id;
    SortedInsert(status, holder);
  }

  // Inserts an element under a fresh id: 0 (the list owns it), or 3, 1, 4 (the caller
  // still owns it). A used-up id space gives 4.
  void InsertNew(int& status, T* entry) {
    if (!IsUniqueContent(*entry)) {
      status = kContentNotUnique;
      return;
    }
    Holder* holder = NewHolder(0, entry);
    if (holder == nullptr) {
      status = kNoMemory;
      return;
    }
    holder->id = NewId();
    if (holder->id == 0) {
      FreeHolder(holder);
      status = kNoMemory;
      return;
    }
    SortedInsert(status, holder);
    if (status != kInserted) FreeHolder(holder);
  }

  // No other entry compares equal to it (the entry itself is skipped).
  bool IsUniqueInSortOrder(const T& entry) const {
    for (uint32_t i = 0; i < Count(); ++i) {
      const T& other = GetAt(i);
      if (&other == &entry) continue;
      const int order = NoCrtSortOrder<T>::Compare(entry, other);
      if (order == 0) return false;
      if (order < 0) return true;
    }
    return true;
  }

  // Every other entry is distinct from it; always true without a content rule.
  bool IsUniqueContent(const T& entry) const {
    if constexpr (EntryHasContentRule<T>) {
      for (uint32_t i = 0; i < Count(); ++i) {
        const T& other = GetAt(i);
        if (&other != &entry && !other.IsDistinctFrom(entry)) return false;
      }
    }
    return true;
  }

  // Puts the changed entry at `index` back in order: 0 or 1, or a negative result with
  // its holder taken out of the list into `out` (null otherwise).
  int Reposition(uint32_t index, Holder*& out) {
    out = nullptr;
    Holder* holder = m_sorted.m_entries[index];
    if (!IsUniqueContent(*holder->entry)) {
      TakeOut(index);
      out = holder;
      return kOutContent;
    }
    bool equal = false;
    bool inPlace = true;
    if (index + 1 < Count()) {
      const int order = NoCrtSortOrder<T>::Compare(*holder->entry, GetAt(index + 1));
      equal = order == 0;
      inPlace = order < 0;
    }
    if (inPlace && index > 0) {
      const int order = NoCrtSortOrder<T>::Compare(GetAt(index - 1), *holder->entry);
      equal = order == 0;
      inPlace = order < 0;
    }
    if (inPlace) return kInPlace;
    TakeOut(index);
    out = holder;
    if (equal) return kOutOrder;
    int status = kInserted;
    SortedInsert(status, holder);
    if (status == kInserted) {
      out = nullptr;
      return kMoved;
    }
    return status == kEqualInOrder ? kOutOrder : kOutFailed;
  }

  // Destroys the entry at `index` and closes the gap.
  void EraseAt(uint32_t index) {
    Holder* holder = m_sorted.m_entries[index];
    TakeOut(index);
    DestroyHolder(holder);
  }

  // Destroys every entry, last first; the highest id becomes 0.
  void DeleteAll() {
    DestroyHolders();
    m_sorted.m_entries.Clear();
    m_highestId = 0;
  }

  // The entries become copies (CreateEntry of each) with the same ids and order; the
  // highest id is the largest copied id. Nothing happens for this list itself or when
  // this list has failed; a failed source passes its failure on and nothing is copied.
  // A failed copy stops with the failed size recorded, keeping what was copied.
  void CopyFrom(const EntryList& source) {
    if (&source == this || m_sorted.m_allocFailure != 0) return;
    m_sorted.m_allocFailure = source.m_sorted.m_allocFailure;
    if (m_sorted.m_allocFailure != 0) return;
    DeleteAll();
    for (uint32_t i = 0; i < source.Count(); ++i) {
      T* copy = CreateEntry(&source.GetAt(i));
      if (copy == nullptr) {
        m_sorted.m_allocFailure = sizeof(T);
        return;
      }
      const uint32_t id = source.GetIdAt(i);
      Holder* holder = NewHolder(id, copy);
      if (holder == nullptr) {
        delete copy;
        m_sorted.m_allocFailure = sizeof(Holder);
        return;
      }
      if (id > m_highestId) m_highestId = id;
      const uint32_t before = Count();
      m_sorted.m_entries.PushBack(holder);
      if (m_sorted.m_entries.af_ != 0) {
        m_sorted.m_allocFailure = m_sorted.m_entries.af_;
        m_failedCount = before;
        DestroyHolder(holder);
        return;
      }
    }
  }

  // A holder from the base library's allocator; null when out of memory.
  static Holder* NewHolder(uint32_t id, T* entry) {
    void* block = NoCrtAlloc(sizeof(Holder));
    return block != nullptr ? new (block) Holder{id, entry} : nullptr;
  }
  // Frees a holder without its element.
  static void FreeHolder(Holder* holder) { NoCrtFree(holder); }
  // Destroys the element through its virtual destructor, then frees the holder.
  static void DestroyHolder(Holder* holder) {
    if (holder == nullptr) return;
    delete holder->entry;
    FreeHolder(holder);
  }

 protected:
  // Records a failed allocation of `size` bytes unless one is recorded already.
  void RecordAllocFailure(uint32_t size) {
    if (m_sorted.m_allocFailure == 0) m_sorted.m_allocFailure = size;
  }

 private:
  void SortedInsert(int& status, Holder* holder) {
    const uint32_t before = Count();
    m_sorted.Insert(status, holder);
    if (status == SortedList::kNoMemory) m_failedCount = before;
  }

  void TakeOut(uint32_t index) { m_sorted.m_entries.EraseAt(m_sorted.m_entries.At(index)); }

  // Every holder, last first; a vector that failed to grow still holds m_failedCount.
  void DestroyHolders() {
    datavect<Holder*>& entries = m_sorted.m_entries;
    uint32_t count = entries.af_ != 0 ? m_failedCount : entries.Size();
    while (count > 0) DestroyHolder(entries.data()[--count]);
  }

  Factory m_factory = nullptr;
  uint32_t m_highestId = 0;
  SortedList m_sorted;
  // The entry count when the vector last failed to grow (the vector is then unreadable).
  uint32_t m_failedCount = 0;
};
