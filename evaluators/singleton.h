// Singleton<T>: a virtual base of T that allows one object of T at a time; building a
// second one while the first exists throws Singleton<T>::AlreadyExists.
#pragma once

#include <exception>

template <class T>
class Singleton {
 public:
  // No text of its own.
  class AlreadyExists : public std::exception {};

 protected:
  Singleton() { Claim(); }
  Singleton(const Singleton&) { Claim(); }
  Singleton& operator=(const Singleton&) { return *this; }
  ~Singleton() { s_exists = false; }

 private:
  static void Claim() {
    if (s_exists) throw AlreadyExists();
    s_exists = true;
  }

  static inline bool s_exists = false;
};
