// VirtualEntry: the base of group and account entries, a member map whose virtual flag
// is fixed at construction.
#pragma once

#include "config/access/virtual_flag.h"
#include "evaluators/member_map.h"

class VirtualEntry : public MemberMapEvaluator {
 public:
  bool IsVirtual() const { return m_virtual.IsVirtual(); }

 protected:
  explicit VirtualEntry(bool isVirtual) : m_virtual(isVirtual) {}
  VirtualEntry(const VirtualEntry& other) = default;
  // Throws the VirtualFlag WException, changing nothing, when the flags differ; then the
  // member map part. The derived entry assigns its own data members.
  VirtualEntry& operator=(const VirtualEntry& other) {
    m_virtual = other.m_virtual;
    MemberMapEvaluator::operator=(other);
    return *this;
  }
  ~VirtualEntry() override = default;

 private:
  VirtualFlag m_virtual;
};
