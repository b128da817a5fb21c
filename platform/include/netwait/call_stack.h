// The label of a wait object: the place that added it, chained to the labels of the
// calls that led there. Labels live on the stack of their callers; a container keeps
// their texts, never the objects.
#pragma once

#include <string>

namespace CryptoPP {

class CallStack {
 public:
  CallStack(const char* info, const CallStack* prev) : m_info(info), m_prev(prev) {}
  // With a position: one of several objects added from the same place.
  CallStack(const char* info, unsigned int number, const CallStack* prev)
      : m_info(info), m_prev(prev), m_hasNumber(true), m_number(number) {}

  const CallStack* Prev() const { return m_prev; }
  // This level: "info", or "info: number".
  std::string Label() const;
  // Every level from this one out to the first caller, one per line.
  std::string Format() const;

 private:
  const char* m_info;
  const CallStack* m_prev;
  bool m_hasNumber = false;
  unsigned int m_number = 0;
};

}  // namespace CryptoPP
