// VirtualFlag: the flag that tells a virtual group or account entry from a Windows one.
// Fixed at construction; an assignment from a different flag throws.
#pragma once

#include "VoRarEzu/exceptions.h"
#include "VoRarEzu/text/text.h"
#include "win/types.h"

class VirtualFlag {
 public:
  explicit VirtualFlag(bool isVirtual) : m_value(isVirtual ? 1 : 0) {}
  VirtualFlag(const VirtualFlag& other) = default;
  // Throws WException "VirtualFlag: unable to copy from object with different virtual
  // flag" when the flags differ; otherwise nothing changes.
  VirtualFlag& operator=(const VirtualFlag& other) {
    if (other.m_value != m_value)
      throw WException(Utf16Text(u"VirtualFlag: unable to copy from object with different virtual flag"));
    return *this;
  }

  bool IsVirtual() const { return m_value != 0; }

 private:
  BYTE m_value;
};
