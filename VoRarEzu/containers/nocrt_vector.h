// NoCrtVector<T>: a datavect<T> behind an allocation-failure mark of its own. It never
// throws: a failed growth sets `af_` (the failed size in bytes), keeps the contents and
// returns the size; every later access asserts "!af_" (source "VoRarEzu\NoCrtVector")
// until Clear. NoCrtVector<T*> owns its pointees and deletes them.
#pragma once

#include <cstdint>
#include <new>

#include "VoRarEzu/assertion.h"
#include "VoRarEzu/containers/datavect.h"

template <class T>
class NoCrtVector {
 public:
  uint32_t af_ = 0;
  datavect<T> v_;  // stays sound: a failure is kept in af_ alone

  // Appends -> 0, or the failed size (then kept in `af_`).
  uint32_t PushBack(const T& value) {
    CheckSound();
    return Note(v_.PushBack(value));
  }
  // Drops the last element; asserts on an empty vector.
  void PopBack() {
    CheckSound();
    v_.PopBack();
  }
  // Element i by value; asserts "!af_", then the vector's "!af_ && i<s_".
  T At(uint32_t i) const {
    CheckSound();
    return *v_.At(i);
  }
  uint32_t Size() const {
    CheckSound();
    return v_.Size();
  }
  bool Empty() const {
    CheckSound();
    return v_.Empty();
  }
  // Empties the vector and clears `af_`.
  void Clear() {
    af_ = 0;
    v_.Clear();
  }

 protected:
  void CheckSound() const {
    if (af_) AssertionFailed("!af_", "VoRarEzu\\NoCrtVector", 323);
  }
  uint32_t Note(uint32_t result) {
    if (result) {
      af_ = result;
      v_.af_ = 0;
    }
    return result;
  }
};

template <class T>
class NoCrtVector<T*> {
 public:
  uint32_t af_ = 0;
  datavect<T*> v_;  // stays sound: a failure is kept in af_ alone

  NoCrtVector() = default;
  NoCrtVector(const NoCrtVector&) = delete;
  NoCrtVector& operator=(const NoCrtVector&) = delete;
  ~NoCrtVector() { DeleteAll(); }

  // Appends and takes ownership of `owned`, also on failure (it is deleted then).
  // -> 0, or the failed size (then kept in `af_`).
  uint32_t PushBack(T* owned) {
    CheckSound();
    const uint32_t result = Note(v_.PushBack(owned));
    if (result) delete owned;
    return result;
  }
  // Deletes the last pointee and drops it; asserts on an empty vector.
  void PopBack() {
    CheckSound();
    T* last = v_.Size() ? *v_.At(v_.Size() - 1) : nullptr;
    v_.PopBack();
    delete last;
  }
  // The contents become copies of the pointees of [first, last) (a null stays null).
  // -> 0, or the failed size (then kept in `af_`, with the copies made so far).
  uint32_t Assign(T* const* first, T* const* last) {
    CheckSound();
    DeleteAll();
    if (last - first > 0 && Note(v_.Reserve(static_cast<uint32_t>(last - first)))) return af_;
    for (; first != last; ++first) {
      T* copy = nullptr;
      if (*first) {
        copy = new (std::nothrow) T(**first);
        if (!copy) return Note(static_cast<uint32_t>(sizeof(T)));
      }
      if (PushBack(copy)) return af_;
    }
    return 0;
  }
  // Pointee i (still owned); asserts "!af_", then the vector's "!af_ && i<s_".
  T* At(uint32_t i) const {
    CheckSound();
    return *v_.At(i);
  }
  uint32_t Size() const {
    CheckSound();
    return v_.Size();
  }
  bool Empty() const {
    CheckSound();
    return v_.Empty();
  }
  // The owned pointers as a range [Begin(), End()).
  T* const* Begin() const {
    CheckSound();
    return v_.Begin();
  }
  T* const* End() const {
    CheckSound();
    return v_.End();
  }
  // Deletes every pointee, empties the vector and clears `af_`.
  void Clear() {
    DeleteAll();
    af_ = 0;
  }

 private:
  void CheckSound() const {
    if (af_) AssertionFailed("!af_", "VoRarEzu\\NoCrtVector", 323);
  }
  uint32_t Note(uint32_t result) {
    if (result) {
      af_ = result;
      v_.af_ = 0;
    }
    return result;
  }
  // Deletes the pointees, last first, and empties the vector.
  void DeleteAll() {
    for (uint32_t i = v_.Size(); i > 0; --i) delete *v_.At(i - 1);
    v_.Clear();
  }
};
