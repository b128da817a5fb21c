// SettingsSingleton<T>(): the program's one instance of a static object of the
// settings model (an enumeration, a composed help text), built on its first use and
// destroyed at exit, so that the order of static initialisation never matters.
#pragma once

template <class T>
const T& SettingsSingleton() {
  static const T instance;
  return instance;
}
