// Element types and a settings section for the list tests: a binding-like entry with a
// content rule, a rule-like entry with a record codec and no content rule, and a section
// that holds lists of both.
#pragma once

#include <cstdint>
#include <string>

#include "VoRarEzu/codec/codec_log.h"
#include "VoRarEzu/codec/encode_decode_context.h"
#include "VoRarEzu/containers/nocrt_string.h"
#include "evaluators/member_map.h"
#include "evaluators/rule_list.h"
#include "evaluators/sorted_list_evaluator.h"

namespace listtest {

inline int ThreeWay(uint32_t a, uint32_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

// An interface address and a port; distinct unless the ports agree and the interfaces
// are not both set and different.
class Binding : public MemberMapEvaluator {
 public:
  Binding() { SetDefaults(false); }
  Binding(uint32_t address, uint32_t p) : iface(address), port(p) {}
  Binding(const Binding& other) : MemberMapEvaluator(other), iface(other.iface), port(other.port) {}
  Binding& operator=(const Binding& other) {
    iface = other.iface;
    port = other.port;
    return *this;
  }

  void RegisterMembers(MemberMap& map) override {
    AddMember(map, MemberInfo::MakeIpAddress(u"interface", &iface, 0).SetSortKey().SetUnique());
    AddMember(map, MemberInfo::MakeWord32(u"port", &port, 22).SetSortKey().SetUnique());
  }
  bool IsDistinctFrom(const Binding& other) const {
    return port != other.port || (iface != 0 && other.iface != 0 && iface != other.iface);
  }
  void OnMembersChanged() override { ++changes; }

  uint32_t iface = 0;
  uint32_t port = 22;
  // Instructions carried out on this object (not copied).
  int changes = 0;
};

// A port range with a label; ordered by from, then to; no content rule.
class Rule : public MemberMapEvaluator {
 public:
  Rule() { SetDefaults(false); }
  Rule(uint32_t f, uint32_t t) : from(f), to(t) {}
  Rule(const Rule& other) : MemberMapEvaluator(other), from(other.from), to(other.to), label(other.label) {}
  Rule& operator=(const Rule& other) {
    from = other.from;
    to = other.to;
    label = other.label;
    return *this;
  }

  void RegisterMembers(MemberMap& map) override {
    AddMember(map, MemberInfo::MakeWord32(u"from", &from, 0).SetSortKey());
    AddMember(map, MemberInfo::MakeWord32(u"to", &to, 65535).SetSortKey());
    AddMember(map, MemberInfo::MakeCodePageStringNc(u"label", &label, "", 65001));
  }

  uint32_t Encode(EncoderSinkBase& sink) {
    const uint32_t a = EncodeWord32(sink, from);
    const uint32_t b = a ? EncodeWord32(sink, to) : 0;
    const uint32_t c = b ? EncodeString(sink, label) : 0;
    if (c == 0) sink.AddError("called from Rule::Encode()");
    return c ? a + b + c : 0;
  }
  // `version` is what the list passes through; 0 refuses every record.
  uint32_t Decode(EncodeDecodeContext& context, uint32_t version) {
    lastVersion = version;
    if (version == 0) {
      context.AddError("Rule::Decode() - unsupported version");
      return 0;
    }
    const uint32_t a = DecodeWord32(context, from);
    const uint32_t b = a ? DecodeWord32(context, to) : 0;
    const uint32_t c = b ? DecodeString(context, label) : 0;
    if (c == 0) context.AddError("called from Rule::Decode()");
    return c ? a + b + c : 0;
  }
  bool IsValid(CodecLog& log) {
    if (from <= to) return true;
    log.AddError("Rule::IsValid() - reversed port range");
    return false;
  }

  uint32_t from = 0;
  uint32_t to = 65535;
  NoCrtString label;
  uint32_t lastVersion = 0;
};

}  // namespace listtest

template <>
struct NoCrtSortOrder<listtest::Binding> {
  static int Compare(const listtest::Binding& a, const listtest::Binding& b) {
    const int order = listtest::ThreeWay(a.iface, b.iface);
    return order != 0 ? order : listtest::ThreeWay(a.port, b.port);
  }
};

template <>
struct NoCrtSortOrder<listtest::Rule> {
  static int Compare(const listtest::Rule& a, const listtest::Rule& b) {
    const int order = listtest::ThreeWay(a.from, b.from);
    return order != 0 ? order : listtest::ThreeWay(a.to, b.to);
  }
};

namespace listtest {

// bindings keeps a default entry, spare has none; rules is a rule list.
class Section : public MemberMapEvaluator {
 public:
  Section() {
    bindings.SetHasDefaultEntry(true);
    bindings.SetDefaults(true);
  }
  void RegisterMembers(MemberMap& map) override {
    AddMember(map, MemberInfo::MakeWord32(u"level", &level, 1));
    AddMember(map, MemberInfo::MakeConstructed(u"bindings", &bindings));
    AddMember(map, MemberInfo::MakeConstructed(u"spare", &spare));
    AddMember(map, MemberInfo::MakeConstructed(u"rules", &rules));
  }

  uint32_t level = 1;
  SortedListEvaluator<Binding> bindings;
  SortedListEvaluator<Binding> spare;
  RuleList<Rule> rules;
};

}  // namespace listtest
