// datavect<T>: the growable array of the base library. It never throws: a failed
// allocation is recorded in `af_` (the size in bytes of the failed request) and returned;
// using a failed container again is an assertion (AssertionFailed, source
// "VoRarEzu\datavect"). Elements are copied bytewise and never constructed or destroyed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "VoRarEzu/assertion.h"
#include "VoRarEzu/containers/nocrt_alloc.h"

// Called on storage before it is freed and on the part that falls out of use
// (buffer, size in bytes); wiping hooks overwrite it.
using DataVectFreeHook = void (*)(void* buffer, uint32_t bytes);

// The failure size of a request that does not fit in 32 bits.
inline constexpr uint32_t kDataVectTooLarge = 0xFFFFFFFFu;

namespace datavect_detail {

inline constexpr const char* kSource = "VoRarEzu\\datavect";

inline void Check(bool condition, const char* text, int line) {
  if (!condition) AssertionFailed(text, kSource, line);
}

// Pointer order without comparing unrelated pointers.
inline bool Within(const void* p, const void* first, const void* last) {
  auto v = reinterpret_cast<uintptr_t>(p);
  return v >= reinterpret_cast<uintptr_t>(first) && v < reinterpret_cast<uintptr_t>(last);
}

}  // namespace datavect_detail

template <class T>
class datavect {
  static_assert(std::is_trivially_copyable_v<T>, "datavect copies its elements bytewise");

 public:
  // 0 while sound; after a failed allocation, the size in bytes of the failed request.
  uint32_t af_ = 0;

  datavect() = default;
  // n elements of value 0; on failure `af_` is set and the vector is empty.
  explicit datavect(uint32_t n) { Resize(n, T{}); }
  // A copy; a failed source makes this failed with the same `af_`.
  datavect(const datavect& other) { *this = other; }
  // Hands the whole storage to the hook, then frees it.
  ~datavect() { Release(); }

  // A failed target stays failed; a failed source passes its `af_` on; otherwise the old
  // storage goes through the hook and exactly the source's elements are copied, with its
  // hook (failure: `af_` = their size, this left empty). An empty source leaves this empty
  // without storage and with its own hook.
  datavect& operator=(const datavect& other) {
    if (this == &other || af_) return *this;
    if (other.af_) {
      af_ = other.af_;
      return *this;
    }
    Release();
    p_ = nullptr;
    s_ = c_ = 0;
    if (other.s_ == 0) return *this;
    const uint32_t bytes = static_cast<uint32_t>(other.s_ * sizeof(T));
    p_ = static_cast<T*>(NoCrtAlloc(bytes));
    if (!p_) {
      af_ = bytes;
      return *this;
    }
    std::memcpy(p_, other.p_, bytes);
    s_ = c_ = other.s_;
    hook_ = other.hook_;
    return *this;
  }

  void SetFreeHook(DataVectFreeHook hook) { hook_ = hook; }
  DataVectFreeHook FreeHook() const { return hook_; }

  // Capacity at least n (exactly n when it grows) -> 0, or the failed size with nothing changed.
  uint32_t Reserve(uint32_t n) {
    datavect_detail::Check(!af_, "!af_", 87);
    return Grow(n);
  }

  // n elements; new ones take fill, the cut tail (up to the capacity) goes to the hook.
  // Resize(0) also clears `af_`. -> 0, or the failed size with nothing changed.
  uint32_t Resize(uint32_t n, T fill = T{}) {
    if (n == 0)
      af_ = 0;
    else
      datavect_detail::Check(!af_, "!af_", 111);
    if (c_ < n && Grow(n)) return af_;
    if (n > s_) {
      for (uint32_t i = s_; i < n; ++i) p_[i] = fill;
    } else if (n < s_ && hook_) {
      hook_(p_ + n, static_cast<uint32_t>((c_ - n) * sizeof(T)));
    }
    s_ = n;
    return 0;
  }

  // The contents become the n given elements; grows to 2n. -> 0, or the failed size.
  uint32_t Assign(const T* data, uint32_t n) {
    datavect_detail::Check(!af_, "!af_", 185);
    s_ = 0;
    if (n > c_ && GrowTo(2 * static_cast<uint64_t>(n))) return af_;
    if (n) std::memmove(p_, data, n * sizeof(T));
    s_ = n;
    return 0;
  }

  // Appends; a full vector grows to 2 x capacity + 2. -> 0, or the failed size.
  uint32_t PushBack(const T& value) {
    datavect_detail::Check(!af_, "!af_", 221);
    if (s_ == c_) {
      const T copy = value;  // the value may live in the old storage
      if (GrowTo(2 * static_cast<uint64_t>(c_) + 2)) return af_;
      p_[s_++] = copy;
      return 0;
    }
    p_[s_++] = value;
    return 0;
  }

  // Drops the last element (the hook is not called).
  void PopBack() {
    datavect_detail::Check(!af_ && s_, "!af_ && s_", 217);
    --s_;
  }

  // Inserts [first, last) before where -> the first inserted element, or null when growing
  // failed (then `af_` is set and nothing changed). The range may lie in this vector.
  T* Insert(T* where, const T* first, const T* last) {
    datavect_detail::Check(!af_, "!af_", 242);
    datavect_detail::Check((where >= p_) && (where <= p_ + s_), "(where >= p_) && (where <= p_ + s_)", 243);
    const ptrdiff_t count = last - first;
    datavect_detail::Check(count >= 0, "count >= 0", 246);
    if (count == 0) return where;
    const uint32_t at = static_cast<uint32_t>(where - p_);
    const uint32_t oldSize = s_;
    const bool inside = datavect_detail::Within(first, p_, p_ + s_);
    const uint32_t from = inside ? static_cast<uint32_t>(first - p_) : 0;
    const uint64_t newSize = static_cast<uint64_t>(s_) + static_cast<uint64_t>(count);
    if (newSize > UINT32_MAX) {
      af_ = kDataVectTooLarge;
      return nullptr;
    }
    if (Resize(static_cast<uint32_t>(newSize), T{})) return nullptr;
    const uint32_t n = static_cast<uint32_t>(count);
    std::memmove(p_ + at + n, p_ + at, (oldSize - at) * sizeof(T));
    if (!inside) {
      std::memcpy(p_ + at, first, n * sizeof(T));
    } else {
      // Source elements at or after the insert position have moved up by n.
      for (uint32_t i = 0; i < n; ++i) {
        const uint32_t src = from + i;
        p_[at + i] = p_[src < at ? src : src + n];
      }
    }
    return p_ + at;
  }
  // Inserts count copies of value before where; as above.
  T* Insert(T* where, uint32_t count, const T& value) {
    datavect_detail::Check(!af_, "!af_", 242);
    datavect_detail::Check((where >= p_) && (where <= p_ + s_), "(where >= p_) && (where <= p_ + s_)", 243);
    if (count == 0) return where;
    const uint32_t at = static_cast<uint32_t>(where - p_);
    const uint32_t oldSize = s_;
    const T copy = value;
    const uint64_t newSize = static_cast<uint64_t>(s_) + count;
    if (newSize > UINT32_MAX) {
      af_ = kDataVectTooLarge;
      return nullptr;
    }
    if (Resize(static_cast<uint32_t>(newSize), T{})) return nullptr;
    std::memmove(p_ + at + count, p_ + at, (oldSize - at) * sizeof(T));
    for (uint32_t i = 0; i < count; ++i) p_[at + i] = copy;
    return p_ + at;
  }
  T* Insert(T* where, const T& value) { return Insert(where, 1u, value); }

  // Removes [p1, p2) -> p1; the freed tail goes to the hook.
  T* Erase(T* p1, T* p2) {
    datavect_detail::Check(!af_, "!af_", 282);
    datavect_detail::Check((p1 >= p_) && (p1 <= p_ + s_), "(p1 >= p_) && (p1 <= p_ + s_)", 283);
    datavect_detail::Check((p2 >= p1) && (p2 <= p_ + s_), "(p2 >= p1) && (p2 <= p_ + s_)", 284);
    if (p1 == p2) return p1;
    const uint32_t removed = static_cast<uint32_t>(p2 - p1);
    std::memmove(p1, p2, static_cast<size_t>(p_ + s_ - p2) * sizeof(T));
    s_ -= removed;
    if (hook_) hook_(p_ + s_, static_cast<uint32_t>(removed * sizeof(T)));
    return p1;
  }
  T* EraseAt(T* p) { return Erase(p, p + 1); }

  // Exchanges the whole state with another vector: elements, storage, failure and hook.
  void Swap(datavect& other) {
    std::swap(af_, other.af_);
    std::swap(p_, other.p_);
    std::swap(s_, other.s_);
    std::swap(c_, other.c_);
    std::swap(hook_, other.hook_);
  }

  // Empties the vector and clears `af_`; capacity and storage stay, the hook is not called.
  void Clear() {
    af_ = 0;
    s_ = 0;
  }

  // Checked access: each asserts that the container did not fail.
  T* Data() const { return Checked(318); }
  T* Buffer() const { return Checked(320); }
  T* Begin() const { return Checked(321); }
  T* End() const {
    datavect_detail::Check(!af_, "!af_", 324);
    return p_ + s_;
  }
  uint32_t Size() const {
    datavect_detail::Check(!af_, "!af_", 326);
    return s_;
  }
  bool Empty() const {
    datavect_detail::Check(!af_, "!af_", 327);
    return s_ == 0;
  }
  // Element i; asserts "!af_ && i<s_".
  T* At(uint32_t i) const {
    datavect_detail::Check(!af_ && i < s_, "!af_ && i<s_", kAtLine);
    return p_ + i;
  }
  T& operator[](uint32_t i) const { return *At(i); }

  // Unchecked.
  T* data() const { return p_; }
  uint32_t Capacity() const { return c_; }

 protected:
  // Line of the element check, by element size.
  static constexpr int kAtLine = sizeof(T) == 1 ? 332 : sizeof(T) == 2 ? 334 : 335;

  T* Checked(int line) const {
    datavect_detail::Check(!af_, "!af_", line);
    return p_;
  }

  // Capacity at least n elements, without the failure check.
  uint32_t Grow(uint32_t n) { return c_ >= n ? 0 : GrowTo(n); }

  // Reallocates to exactly n elements; a request beyond 32 bits fails as kDataVectTooLarge.
  uint32_t GrowTo(uint64_t n) {
    const uint64_t bytes = n * sizeof(T);
    if (n > UINT32_MAX || bytes > UINT32_MAX) {
      af_ = kDataVectTooLarge;
      return af_;
    }
    T* fresh = static_cast<T*>(NoCrtAlloc(static_cast<size_t>(bytes)));
    if (!fresh) {
      af_ = static_cast<uint32_t>(bytes);
      return af_;
    }
    if (s_) std::memcpy(fresh, p_, s_ * sizeof(T));
    Release();
    p_ = fresh;
    c_ = static_cast<uint32_t>(n);
    return 0;
  }

  // Whole storage through the hook, then freed (fields are left to the caller).
  void Release() {
    if (p_ && c_ && hook_) hook_(p_, static_cast<uint32_t>(c_ * sizeof(T)));
    NoCrtFree(p_);
  }

  T* p_ = nullptr;
  uint32_t s_ = 0;
  uint32_t c_ = 0;
  DataVectFreeHook hook_ = nullptr;
};
