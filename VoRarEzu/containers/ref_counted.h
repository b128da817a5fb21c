// Intrusive reference counting: the virtual base RefCounted, its implementation
// RefCountedBase (a count under the object's own critical section) and RefPtr.
#pragma once

#include "VoRarEzu/assertion.h"
#include "VoRarEzu/critical_section.h"

// The virtual base of every counted class.
class RefCounted {
 public:
  virtual ~RefCounted() = default;
  virtual void AddRef() = 0;
  // The call that brings the count to 0 destroys the object.
  virtual void Release() = 0;
};

// Counted classes derive from it virtually. A new object has count 0; the first
// RefPtr that takes it makes 1. An object never given to a RefPtr is deleted by
// its creator.
class RefCountedBase : public virtual RefCounted {
 public:
  RefCountedBase() = default;
  // A copy is a new object: its own section, count 0.
  RefCountedBase(const RefCountedBase&) : RefCountedBase() {}
  RefCountedBase& operator=(const RefCountedBase&) { return *this; }
  ~RefCountedBase() override = default;

  void AddRef() override;
  // Destroys the object, after leaving the section, when the count reaches 0.
  void Release() override;

 protected:
  LONG RefCount() const { return m_count; }

 private:
  CriticalSection m_section;
  LONG m_count = 0;
};

// Holds one reference to a counted object, or null.
template <class T>
class RefPtr {
 public:
  RefPtr() : m_ptr(nullptr) {}
  RefPtr(T* pointer) : m_ptr(nullptr) { Assign(pointer); }
  RefPtr(const RefPtr& other) : m_ptr(nullptr) { Assign(other.m_ptr); }
  template <class U>
  RefPtr(const RefPtr<U>& other) : m_ptr(nullptr) {
    Assign(other.Get());
  }
  ~RefPtr() {
    if (m_ptr != nullptr) m_ptr->Release();
  }

  RefPtr& operator=(const RefPtr& other) {
    Assign(other.m_ptr);
    return *this;
  }
  template <class U>
  RefPtr& operator=(const RefPtr<U>& other) {
    Assign(other.Get());
    return *this;
  }
  RefPtr& operator=(T* pointer) {
    Assign(pointer);
    return *this;
  }

  // Takes the new reference before it drops the old one, so assigning the pointer
  // already held is safe.
  void Assign(T* pointer) {
    if (pointer != nullptr) pointer->AddRef();
    if (m_ptr != nullptr) m_ptr->Release();
    m_ptr = pointer;
  }
  // Drops the reference and leaves the pointer null; nothing when already null.
  void Release() {
    T* old = m_ptr;
    m_ptr = nullptr;
    if (old != nullptr) old->Release();
  }

  // An empty pointer is an assertion failure.
  T* operator->() const {
    if (m_ptr == nullptr) AssertionFailed("m_ptr != 0", "VoRarEzu\\RefPtr", 49);
    return m_ptr;
  }
  T& operator*() const { return *operator->(); }
  T* Get() const { return m_ptr; }

 private:
  T* m_ptr;
};
