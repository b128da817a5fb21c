// EnumInfo: an enumeration's values, the names accepted on input, the one name
// printed for each value and the captions of the editor. Filled once by the
// enumeration's constructor, read-only afterwards.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "evaluators/singleton.h"
#include "win/types.h"

class ExpressionResult;

class EnumInfo {
 public:
  explicit EnumInfo(const WString& typeName);
  virtual ~EnumInfo() = default;

  // name -> value and name -> caption (the name when the caption is empty); a name
  // already present is left as it was. On its own this makes an input-only name.
  void AddName(const WString& name, uint32_t value, const WString& caption = WString());
  // value -> name, the name printed for the value; a value already named keeps its name.
  void SetPrimaryName(uint32_t value, const WString& name);
  // AddName, then SetPrimaryName unless the name already stood for another value.
  void AddNamedValue(const WString& name, uint32_t value, const WString& caption = WString());
  // AddName only: accepted on input, never printed.
  void AddInputName(const WString& name, uint32_t value, const WString& caption = WString());

  // Exact, case-sensitive lookups; false for an unknown name or a value without a
  // primary name (so GetName is also the test of a valid value).
  bool FindByName(const WString& name, uint32_t& value) const;
  bool GetCaption(const WString& name, WString& caption) const;
  bool GetName(uint32_t value, WString& name) const;
  // The primary names in value order.
  void ListNames(std::vector<WString>& names) const;
  // "name (value)" for each name, joined by ", "; an unknown name throws
  // EvaluationErr "EnumInfo::DescribeValues() - unrecognized value name".
  WString DescribeValues(const std::vector<WString>& names) const;
  // The "?" text: "<type> enumeration type:", the primary names and, when there are
  // any, the alternate names, each line ending in CR LF.
  WString Describe() const;

  const WString& TypeName() const { return m_typeName; }

 private:
  WString m_typeName;
  std::map<WString, uint32_t> m_valueByName;
  std::map<WString, WString> m_captionByName;
  std::map<uint32_t, WString> m_primaryNameByValue;
};

// "Boolean": false (0) and true (1).
class BooleanEnumInfo : public EnumInfo, public virtual Singleton<BooleanEnumInfo> {
 public:
  // Throws Singleton<BooleanEnumInfo>::AlreadyExists while another one exists.
  BooleanEnumInfo();
  // The program's instance, built on first use and destroyed at exit.
  static const BooleanEnumInfo& Instance();
};

// A literal gives the low 8 bits of its value by name; a number must have a primary
// name and gives its own low 8 bits; anything else, or a failed lookup, is false.
bool ResolveEnumValue(const ExpressionResult& result, const EnumInfo& info, BYTE& value);
