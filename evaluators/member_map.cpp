// The member map, defaults and instructions of MemberMapEvaluator.
#include "evaluators/member_map.h"

#include "VoRarEzu/exceptions.h"
#include "VoRarEzu/text/number_text.h"
#include "evaluators/evaluation_err.h"
#include "evaluators/expression_result.h"
#include "evaluators/language_text.h"
#include "evaluators/member_kinds.h"
#include "evaluators/parse_context.h"
#include "evaluators/root_evaluator.h"
#include "evaluators/sorted_list_base.h"

namespace {

// Every ParseContext built in this file carries this name, so its errors read "MemberMapEvaluator:
// Input '<line>': <message>".
const WCHAR kName[] = u"MemberMapEvaluator";

// The values query of a member allows the value: one of the lines of its string answer,
// each ended by CR LF, evaluated as a value, equals it.
void CheckValuesQuery(const MemberInfo& member, const WString& memberName, const ParseContext& context,
                      RootEvaluator& root, const ExpressionResult& value) {
  const WString query = member.m_valuesQuery;
  ExpressionResult allowed;
  try {
    // An error inside the values query itself is raised again through the member's context, so the
    // message quotes the instruction line that set the member and not the query.
    root.Evaluate(query, allowed, RootEvaluator::kValueContext);
  } catch (const EvaluationErr& error) {
    context.RaiseError(error.Message());
  }
  // Only a string answer can be split into candidate lines, so any other result type is refused
  // before the loop starts.
  if (allowed.m_type != ExpressionResult::kString)
    context.RaiseError(u"Values query '" + query + u"' for member '" + memberName +
                       u"' returned an incorrect result type");
  const WString& text = allowed.m_text;
  size_t at = 0;
  for (;;) {
    // Blanks, tabs and line breaks before each candidate are skipped. Once only whitespace
    // remains, `at` becomes npos and the next step raises the "does not match" error.
    at = text.find_first_not_of(u" \t\r\n", at);
    // A candidate counts only when CR LF closes it. For the answer "1\r\n2", "1" is evaluated (end
    // 1, then at 3), but "2" has no CR LF after it, so end is npos and the value is refused unless
    // it equalled 1.
    const size_t end = at == WString::npos ? WString::npos : text.find(u"\r\n", at);
    if (end == WString::npos)
      context.RaiseError(u"Value to be assigned does not match results of values query '" + query + u"' for member '" +
                         memberName + u"'");
    ExpressionResult candidate;
    try {
      // Candidates are compared as evaluated results through Equals, not as text.
      root.Evaluate(text.substr(at, end - at), candidate, RootEvaluator::kValueContext);
    } catch (const EvaluationErr& error) {
      context.RaiseError(error.Message());
    }
    // The first equal candidate ends the check. The loop has no other exit than the raise above.
    if (candidate.Equals(value)) return;
    // Steps over the two units of CR LF to the start of the next candidate.
    at = end + 2;
  }
}

// A primitive member set from the rest of the line.
void SetPrimitive(const MemberInfo& member, const WString& memberName, ParseContext& context, RootEvaluator& root) {
  try {
    // EvaluateArgument has already prefixed the message. A range error is replaced by the member's
    // own range refusal only for members that take numbers; otherwise it propagates unchanged.
    context.EvaluateArgument();
  } catch (const NumberRangeErr&) {
    if (TakesNumbers(member)) context.RaiseError(BeyondRangeRefusal(member));
    throw;
  }
  // The value is the context's own; an encrypted string's plain text is wiped in it.
  ExpressionResult& value = const_cast<ExpressionResult&>(context.Result());
  // The check runs before ApplyMemberValue, so a value that the values query refuses never reaches
  // the member.
  if (member.m_valuesQuery.Length() != 0) CheckValuesQuery(member, memberName, context, root, value);
  ApplyMemberValue(member, context, value);
}

}  // namespace

MemberMapEvaluator::MemberMapEvaluator() = default;

// m_memberMap keeps its null initializer, so the copy and the source never delete the same map.
MemberMapEvaluator::MemberMapEvaluator(const MemberMapEvaluator&) : Evaluator() {}

// m_memberMap is left alone because it points into this object and not into `other`.
MemberMapEvaluator& MemberMapEvaluator::operator=(const MemberMapEvaluator&) { return *this; }

MemberMapEvaluator::~MemberMapEvaluator() {
  // The editor goes first, while the member map it may describe still exists. The map is then
  // freed; it is owned here and created lazily by GetMemberMap.
  MemberMapEvaluator::DestroyEditor();
  delete m_memberMap;
  m_memberMap = nullptr;
}

WString& MemberMapEvaluator::GetTypeName(WString& out) { return out = u"nested type"; }

bool MemberMapEvaluator::GetSummary(WString& out) {
  out.clear();
  return false;
}

void MemberMapEvaluator::DestroyEditor() {
  Evaluator::DestroyEditor();
  ResetEditor();
}

void MemberMapEvaluator::OnMembersChanged() {}

bool MemberMapEvaluator::CheckMembers(WString&, const MemberInfo*&) { return true; }

namespace {

// Paths are built from the innermost part outward. Joined("hosts", "ipRules.2") gives
// "hosts.ipRules.2", and an empty tail gives the head alone.
WString Joined(const WString& head, const WString& tail) { return tail.empty() ? head : head + u"." + tail; }

// The listed entries of a list under CheckMembersDeep; false at the first failure, the
// path from the list.
bool CheckListedEntries(SortedListEvaluatorBase& list, WString& message, WString& path) {
  for (uint32_t i = 0; i < list.EntryCount(); ++i) {
    // Entries that are not member maps are skipped. Each entry is checked with listed set, so
    // lists nested inside entries are walked too.
    auto* entry = dynamic_cast<MemberMapEvaluator*>(&list.EntryAt(i));
    if (entry == nullptr || entry->CheckMembersDeep(message, path, true)) continue;
    // The failing entry's id goes in front of the path it reported. Id 2 with "ipRule.ip" gives
    // "2.ipRule.ip".
    path = Joined(UIntToWideString(list.EntryIdAt(i)), path);
    return false;
  }
  return true;
}

}  // namespace

bool MemberMapEvaluator::CheckMembersDeep(WString& message, WString& path, bool listed) {
  const MemberInfo* member = nullptr;
  // The section's own rule is judged before any nested one. On failure the path starts at the
  // member it names, or is empty when it names none.
  if (!CheckMembers(message, member)) {
    path = member != nullptr ? WString(member->m_name) : WString();
    return false;
  }
  MemberMap& map = GetMemberMap();
  // Walking m_order rather than m_byName makes the first failure the first one in declaration
  // order. Separators are skipped.
  for (const MemberOrderEntry& entry : map.m_order) {
    if (entry.m_kind != MemberOrderEntry::kMember) continue;
    // at() throws std::out_of_range for an order name that is missing from m_byName.
    const MemberInfo& info = map.m_byName.at(entry.m_name);
    if (info.m_kind != kMemberConstructed || info.m_nested == nullptr) continue;
    bool passed = true;
    // A nested list is walked only with `listed` set. Otherwise `passed` stays true and the list's
    // entries are left to the list itself.
    if (auto* nested = dynamic_cast<MemberMapEvaluator*>(info.m_nested))
      passed = nested->CheckMembersDeep(message, path, listed);
    else if (auto* list = dynamic_cast<SortedListEvaluatorBase*>(info.m_nested); list != nullptr && listed)
      passed = CheckListedEntries(*list, message, path);
    if (passed) continue;
    // This member's name goes in front of the nested path, so "ipRule" and "ip" become
    // "ipRule.ip".
    path = Joined(entry.m_name, path);
    return false;
  }
  return true;
}

MemberMap& MemberMapEvaluator::GetMemberMap() {
  // The map is filled on first use rather than in the constructor, because a virtual call made
  // during construction would not reach the derived RegisterMembers.
  if (m_memberMap == nullptr) {
    m_memberMap = new MemberMap;
    RegisterMembers(*m_memberMap);
  }
  return *m_memberMap;
}

void MemberMapEvaluator::AddMember(MemberMap& map, const MemberInfo& info) {
  const WString name = info.m_name;
  // The order entry is appended even when emplace keeps an earlier descriptor of the same name.
  map.m_order.push_back(MemberOrderEntry{MemberOrderEntry::kMember, name});
  map.m_byName.emplace(name, info);
}

void MemberMapEvaluator::AddSeparator(MemberMap& map) {
  map.m_order.push_back(MemberOrderEntry{MemberOrderEntry::kSeparator, WString()});
}

MemberInfo& MemberMapEvaluator::AccessMemberInfo(const WString& name) {
  MemberMap& map = GetMemberMap();
  auto found = map.m_byName.find(name);
  // Unlike the parsing paths, this failure is a WException with no ParseContext prefix.
  if (found == map.m_byName.end())
    throw WException(
        Utf16Text(u"MemberMapEvaluator::AccessMemberInfo(): no member named '" + name + u"' could be found"));
  return found->second;
}

void MemberMapEvaluator::SetDefaults(bool recursive) {
  // Iterates m_byName, so members reach their defaults in name order and not in declaration order.
  for (const auto& entry : GetMemberMap().m_byName) entry.second.RestoreDefault(recursive);
}

bool MemberMapEvaluator::IsDefault() {
  for (const auto& entry : GetMemberMap().m_byName)
    if (!entry.second.ValueIsDefault()) return false;
  return true;
}

void MemberMapEvaluator::Process(const WString& instruction, RootEvaluator& root) {
  // The constructor already refuses an empty or untrimmed line, before any verb is looked at.
  ParseContext context(instruction, root, kName);
  // "port 80" splits at the blank, and "hosts.ipRule.ip 1" splits at the first '.', leaving the
  // rest for the nested member.
  context.SplitVerb(u". \t");
  const WString verb = context.Verb();
  if (verb == u"SetDefaults") {
    SetDefaults(true);
    OnMembersChanged();
    return;
  }
  // Every instruction except SetDefaults needs text after the name, so "port" alone is refused.
  if (context.Rest().empty()) context.RaiseError(u"Does not contain an expression");
  MemberMap& map = GetMemberMap();
  auto found = map.m_byName.find(verb);
  if (found == map.m_byName.end()) context.RaiseError(u"No member named '" + verb + u"' was found");
  const MemberInfo& member = found->second;
  const WCHAR separator = context.Separator();
  // What follows the name of a password member may be the password.
  if (member.HoldsSecret()) context.MaskFrom(verb.size() + 1);

  if (member.IsPrimitive()) {
    // A primitive member takes its value after a blank or a tab; "port.x" is refused.
    if (separator != u' ' && separator != u'\t') context.RaiseError(u"Member '" + verb + u"' is of a primitive type");
    SetPrimitive(member, verb, context, root);
  } else if (member.m_kind == kMemberConstructed) {
    // A constructed member needs '.' directly followed by a sub-instruction, so "hosts. x" and
    // "hosts 1" are refused.
    if (separator != u'.' || IsLanguageWhitespace(context.Rest().front()) || member.m_nested == nullptr)
      context.RaiseError(u"Member '" + verb + u"' is of a constructed type, must be followed by '.' and sub-member");
    // The nested evaluator parses the rest with its own ParseContext, so its errors quote only
    // that rest.
    member.m_nested->Process(context.Rest(), root);
  } else {
    context.RaiseError(u"Member is known but is of an unrecognized type");
  }
  // Reached only when nothing was raised, so OnMembersChanged sees completed instructions only.
  OnMembersChanged();
}

void MemberMapEvaluator::ScrollIntoView(HWND control) {
  // A page that does not implement MemberMapPageOps makes this a no-op, and FindHelpRow returns
  // null for it.
  if (auto* page = dynamic_cast<MemberMapPageOps*>(AttachedPage())) page->ScrollIntoView(control);
}

const MemberMapEvaluator::HelpRow* MemberMapEvaluator::FindHelpRow(const MemberInfo* member) {
  auto* page = dynamic_cast<MemberMapPageOps*>(AttachedPage());
  return page != nullptr ? page->FindHelpRow(member) : nullptr;
}
