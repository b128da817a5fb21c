/*
 * Keeps three maps per enumeration. Every added name goes into the name-to-value and
 * name-to-caption maps, while the value-to-primary-name map is filled only through SetPrimaryName
 * or AddNamedValue. Input therefore accepts every name, but printing, listing and the value test
 * of GetName use only primary names. Describe builds its help text from ListNames plus every other
 * name, and DescribeValues looks each of them back up through FindByName. ResolveEnumValue turns a
 * literal or number result into a byte through the same lookups, and BooleanEnumInfo fills false
 * and true in its constructor.
 */
#include "evaluators/enum_info.h"

#include "VoRarEzu/text/number_text.h"
#include "evaluators/evaluation_err.h"
#include "evaluators/expression_result.h"

EnumInfo::EnumInfo(const WString& typeName) : m_typeName(typeName) {}

void EnumInfo::AddName(const WString& name, uint32_t value, const WString& caption) {
  // emplace leaves an existing entry untouched, so the first value and caption given for a name
  // stay: AddName("x", 1) then AddName("x", 2) keeps x -> 1.
  m_valueByName.emplace(name, value);
  m_captionByName.emplace(name, caption.empty() ? name : caption);
}

// emplace again: the first name set for a value wins, and later calls for that value change
// nothing.
void EnumInfo::SetPrimaryName(uint32_t value, const WString& name) { m_primaryNameByValue.emplace(value, name); }

void EnumInfo::AddNamedValue(const WString& name, uint32_t value, const WString& caption) {
  AddName(name, value, caption);
  // A name already taken by another value is not printed for this one: it would
  // read back as the other value.
  if (m_valueByName.find(name)->second == value) SetPrimaryName(value, name);
}

void EnumInfo::AddInputName(const WString& name, uint32_t value, const WString& caption) {
  AddName(name, value, caption);
}

bool EnumInfo::FindByName(const WString& name, uint32_t& value) const {
  const auto found = m_valueByName.find(name);
  if (found == m_valueByName.end()) return false;
  value = found->second;
  return true;
}

bool EnumInfo::GetCaption(const WString& name, WString& caption) const {
  const auto found = m_captionByName.find(name);
  if (found == m_captionByName.end()) return false;
  caption = found->second;
  return true;
}

bool EnumInfo::GetName(uint32_t value, WString& name) const {
  const auto found = m_primaryNameByValue.find(value);
  if (found == m_primaryNameByValue.end()) return false;
  name = found->second;
  return true;
}

void EnumInfo::ListNames(std::vector<WString>& names) const {
  names.clear();
  for (const auto& entry : m_primaryNameByValue) names.push_back(entry.second);
}

WString EnumInfo::DescribeValues(const std::vector<WString>& names) const {
  WString text;
  for (const WString& name : names) {
    uint32_t value = 0;
    // Describe passes the primary names, and SetPrimaryName does not check them against the name
    // map, so a primary name never given to AddName ends up here.
    if (!FindByName(name, value)) throw EvaluationErr(u"EnumInfo::DescribeValues() - unrecognized value name");
    if (!text.empty()) text += u", ";
    text += name + u" (" + UIntToWideString(value) + u")";
  }
  return text;
}

WString EnumInfo::Describe() const {
  std::vector<WString> primary;
  ListNames(primary);
  std::vector<WString> alternate;
  for (const auto& entry : m_valueByName) {
    bool isPrimary = false;
    // A name is alternate when it matches no primary name. For example, AddInputName("yes", 1)
    // beside the primary "true" for 1 lists "yes" under the alternate names.
    for (const WString& name : primary) isPrimary = isPrimary || name == entry.first;
    if (!isPrimary) alternate.push_back(entry.first);
  }
  WString text = m_typeName + u" enumeration type:\r\n";
  if (!primary.empty())
    text += u"  " + DescribeValues(primary) + u"\r\n";
  else if (!alternate.empty())
    text += u"  (no primary names)\r\n";
  else
    text += u"  (no primary names or alternate names)\r\n";
  if (!alternate.empty()) text += u"  Alternate names: " + DescribeValues(alternate) + u"\r\n";
  return text;
}

BooleanEnumInfo::BooleanEnumInfo() : EnumInfo(u"Boolean") {
  AddNamedValue(u"false", 0);
  AddNamedValue(u"true", 1);
}

const BooleanEnumInfo& BooleanEnumInfo::Instance() {
  // A function-local static is built on the first call, and the language makes that initialization
  // thread-safe.
  static const BooleanEnumInfo instance;
  return instance;
}

bool ResolveEnumValue(const ExpressionResult& result, const EnumInfo& info, BYTE& value) {
  if (result.m_type == ExpressionResult::kLiteral) {
    uint32_t named = 0;
    if (!info.FindByName(result.m_text, named)) return false;
    // The cast keeps the low 8 bits, so a name standing for 256 yields 0.
    value = static_cast<BYTE>(named);
    return true;
  }
  if (result.m_type == ExpressionResult::kNumber) {
    WString name;
    // Only a value with a primary name passes; a value reached only by input names is rejected
    // here.
    if (!info.GetName(result.m_value, name)) return false;
    value = static_cast<BYTE>(result.m_value);
    return true;
  }
  return false;
}
