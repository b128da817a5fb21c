// Owning holders of single objects or arrays, and the scope cleanup.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>

// Owns an object until its destructor runs, unless MarkReleased() gave it up.
template <class T>
class OwningHolder {
 public:
  explicit OwningHolder(T* pointer) : m_ptr(pointer), m_released(false) {}
  ~OwningHolder() {
    if (!m_released) delete m_ptr;
  }
  OwningHolder(const OwningHolder&) = delete;
  OwningHolder& operator=(const OwningHolder&) = delete;

  void MarkReleased() { m_released = true; }
  T* Get() const { return m_ptr; }
  T* operator->() const { return m_ptr; }

 private:
  T* m_ptr;
  bool m_released;
};

// Owns an object (new) or an array (new[], when `array` is set) and destroys it at
// scope end: destructors run, every element's for an array.
template <class T>
class ScopedOwner {
 public:
  explicit ScopedOwner(T* pointer, bool array = false) : m_ptr(pointer), m_owns(true), m_array(array) {}
  ~ScopedOwner() { Reset(); }
  ScopedOwner(const ScopedOwner&) = delete;
  ScopedOwner& operator=(const ScopedOwner&) = delete;

  // Gives up ownership; the pointer stays readable.
  T* Release() {
    m_owns = false;
    return m_ptr;
  }
  // Destroys the object when it is owned; the pointer is null afterwards.
  void Reset() {
    if (m_ptr != nullptr && m_owns) {
      if (m_array)
        delete[] m_ptr;
      else
        delete m_ptr;
    }
    m_ptr = nullptr;
  }
  T* Get() const { return m_ptr; }
  T* operator->() const { return m_ptr; }
  T& operator[](size_t index) const { return m_ptr[index]; }

 private:
  T* m_ptr;
  bool m_owns;
  bool m_array;
};

// Calls a cleanup when the scope ends unless dismissed: a member function of an
// object, or a function with one argument. An exception from the cleanup is dropped.
class ScopedCleanup {
 public:
  template <class Object, class Result>
  ScopedCleanup(Object& object, Result (Object::*member)()) {
    Store(MemberCall<Object, Result>{&object, member});
  }
  template <class Parameter, class Result, class Argument>
  ScopedCleanup(Result (*function)(Parameter), Argument argument) {
    Store(FunctionCall<Parameter, Result>{function, static_cast<Parameter>(argument)});
  }
  ~ScopedCleanup() {
    if (m_dismissed) return;
    try {
      m_run(m_storage);
    } catch (...) {
    }
  }
  ScopedCleanup(const ScopedCleanup&) = delete;
  ScopedCleanup& operator=(const ScopedCleanup&) = delete;

  void Dismiss() { m_dismissed = true; }

 private:
  template <class Object, class Result>
  struct MemberCall {
    Object* object;
    Result (Object::*member)();
    void operator()() const { (object->*member)(); }
  };
  template <class Parameter, class Result>
  struct FunctionCall {
    Result (*function)(Parameter);
    Parameter argument;
    void operator()() const { function(argument); }
  };

  template <class Call>
  void Store(const Call& call) {
    static_assert(sizeof(Call) <= sizeof m_storage && std::is_trivially_copyable_v<Call>,
                  "the cleanup's argument must be small and trivially copyable");
    new (m_storage) Call(call);
    m_run = [](const void* storage) { (*std::launder(static_cast<const Call*>(storage)))(); };
  }

  bool m_dismissed = false;
  void (*m_run)(const void*) = nullptr;
  alignas(std::max_align_t) unsigned char m_storage[4 * sizeof(void*)];
};
