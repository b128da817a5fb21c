/*
 * Defines one listening address of the server: an IPv4 interface kept as a host-order number
 * together with its dotted text, and a port. Both fields are registered as sort keys and as
 * unique. OnMembersChanged rebuilds the dotted text from the number. IsDistinctFrom supplies the
 * list's conflict rule and CompareSortOrder supplies its order. The list constructor turns on a
 * default entry before applying the defaults.
 */
#include "config/sections/binding.h"

#include "evaluators/validators.h"

Binding::Binding() {
  SetDefaults(false);
  OnMembersChanged();
}

Binding::Binding(const Binding& other)
    : MemberMapEvaluator(other),
      m_interface(other.m_interface),
      m_port(other.m_port),
      m_interfaceText(other.m_interfaceText) {}

// Copies only the three fields; the MemberMapEvaluator base part keeps its own state.
Binding& Binding::operator=(const Binding& other) {
  if (this == &other) return *this;
  m_interface = other.m_interface;
  m_interfaceText = other.m_interfaceText;
  m_port = other.m_port;
  return *this;
}

void Binding::RegisterMembers(MemberMap& map) {
  AddMember(map, MemberInfo::MakeIpAddress(u"interface", &m_interface, 0)
                     .SetCaption(u"Listening interface")
                     .SetHelp(u"A local IP address at which Halvern will listen for incoming connections. The "
                              u"address 0.0.0.0 accepts connections on all network interfaces; the address of one "
                              u"network card accepts them only on that card, and 127.0.0.1 only from the local "
                              u"host. Note: on some machines, an address other than 0.0.0.0 has made the listening "
                              u"socket fail at system start-up; if that happens, use 0.0.0.0.")
                     .SetSortKey()
                     .SetUnique());
  AddMember(map, MemberInfo::MakeWord32(u"port", &m_port, 22)
                     .SetValidator(new RangeValidator(1, 65535))
                     .SetCaption(u"Listening port")
                     .SetHelp(u"The port at which Halvern will listen for incoming connections. The standard SSH "
                              u"port number is 22. If this setting is changed to a value different than 22, the "
                              u"port number will have to be configured explicitly in clients connecting to this "
                              u"server.")
                     .SetSortKey()
                     .SetUnique());
}

void Binding::OnMembersChanged() {
  m_interfaceText = std::to_string(m_interface >> 24) + "." + std::to_string((m_interface >> 16) & 0xFF) + "." +
                    std::to_string((m_interface >> 8) & 0xFF) + "." + std::to_string(m_interface & 0xFF);
}

bool Binding::IsDistinctFrom(const Binding& other) const {
  if (m_port != other.m_port) return true;
  return m_interface != 0 && other.m_interface != 0 && m_interface != other.m_interface;
}

// Returns -1, 0 or 1. Only equal interface and equal port give 0.
int Binding::CompareSortOrder(const Binding& a, const Binding& b) {
  if (a.m_interface != b.m_interface) return a.m_interface < b.m_interface ? -1 : 1;
  if (a.m_port != b.m_port) return a.m_port < b.m_port ? -1 : 1;
  return 0;
}

BindingsList::BindingsList() {
  // The default entry is turned on before the base SetDefaults runs, with recursive set to true.
  SetHasDefaultEntry(true);
  SortedListEvaluator<Binding>::SetDefaults(true);
}

// The delegating constructor first sets up the default entry, then the defaulted assignment copies
// the other list.
BindingsList::BindingsList(const BindingsList& other) : BindingsList() { *this = other; }
