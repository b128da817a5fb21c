// Binding: one listening address of the server (an entry of the bindings list), and
// BindingsList, the list with its default entry 0.0.0.0 port 22. A binding with
// interface 0 listens on every interface and so conflicts with every other binding of
// the same port.
#pragma once

#include <cstdint>
#include <string>

#include "VoRarEzu/containers/nocrt_sorted_list.h"
#include "evaluators/member_map.h"
#include "evaluators/sorted_list_evaluator.h"

class Binding : public MemberMapEvaluator {
 public:
  // Interface 0, port 22, and the dotted text of the interface.
  Binding();
  // Every field, the dotted text included.
  Binding(const Binding& other);
  Binding& operator=(const Binding& other);

  void RegisterMembers(MemberMap& map) override;
  // Refreshes the dotted text of the interface.
  void OnMembersChanged() override;

  // The list's content rule: the ports differ, or both interfaces are non-zero and differ.
  bool IsDistinctFrom(const Binding& other) const;
  // Interface ascending, then port ascending (unsigned).
  static int CompareSortOrder(const Binding& a, const Binding& b);

  const std::string& InterfaceText() const { return m_interfaceText; }

  // Host order, first octet most significant; 0 is every interface.
  uint32_t m_interface = 0;
  uint32_t m_port = 22;

 private:
  // "%u.%u.%u.%u" of m_interface, kept for display.
  std::string m_interfaceText;
};

template <>
struct NoCrtSortOrder<Binding> {
  static int Compare(const Binding& a, const Binding& b) { return Binding::CompareSortOrder(a, b); }
};

// The bindings list: plain Binding entries and one default entry.
class BindingsList : public SortedListEvaluator<Binding> {
 public:
  BindingsList();
  // As the constructor, then the assignment.
  BindingsList(const BindingsList& other);
  BindingsList& operator=(const BindingsList& other) = default;

  // The port check that saving runs on every binding.
  bool CheckEntryForSaving(Evaluator& entry, WString& error) override;
};
