// The queries of MemberMapEvaluator: the "?" help, the "*" and "%" scripts and the
// value of one member.
#include <algorithm>

#include "VoRarEzu/text/string_helpers.h"
#include "evaluators/evaluation_err.h"
#include "evaluators/expression_result.h"
#include "evaluators/language_text.h"
#include "evaluators/member_kinds.h"
#include "evaluators/member_map.h"
#include "evaluators/parse_context.h"
#include "evaluators/root_evaluator.h"

namespace {

// Prefix of every error raised through the contexts built for queries in this file.
const WCHAR kName[] = u"MemberMapEvaluator";

// The longest values query that stands on the line of its prefix (78 less the 25
// units of "      Restricted values: ").
constexpr size_t kInlineValuesQuery = 53;

// The help text without its markup.
WString PlainHelp(WString help) {
  // Markup tags are removed before wrapping, so the widths given to WrapText count only the text
  // that is shown.
  for (const WCHAR* tag : {u"[B]", u"[/B]", u"[U]", u"[/U]", u"[I]", u"[/I]"})
    ReplaceAll(help, WString(tag), WString());
  return help;
}

}  // namespace

// Like AccessMemberInfo, but the failure goes through the context, so it arrives as EvaluationErr
// with the query line.
const MemberInfo& MemberMapEvaluator::OrderedMember(const ParseContext& context, const WString& name) {
  MemberMap& map = GetMemberMap();
  auto found = map.m_byName.find(name);
  if (found == map.m_byName.end())
    context.RaiseError(u"Member '" + name + u"' is in order-vector but not in member-map");
  return found->second;
}

WString MemberMapEvaluator::DescribeMembers(const ParseContext& context) {
  WString text = u"Supports *, %, ? queries and SetDefaults.\r\nMembers:\r\n";
  // Collects the enumerations that DescribeMemberKind meets. Each key is described once, after all
  // members.
  UsedEnumerations used;
  bool anySortKey = false;
  bool anyUnique = false;
  for (const MemberOrderEntry& entry : GetMemberMap().m_order) {
    if (entry.m_kind == MemberOrderEntry::kSeparator) {
      text += u"    ----------\r\n";
      continue;
    }
    const MemberInfo& member = OrderedMember(context, entry.m_name);
    anySortKey = anySortKey || member.m_inSortOrder;
    anyUnique = anyUnique || member.m_unique;
    // Four columns come before the name: a blank, '>' for a sort key, '!' for a unique member, and
    // a blank. A sort-key member that is not unique starts " > " followed by a blank.
    text += u' ';
    text += member.m_inSortOrder ? u'>' : u' ';
    text += member.m_unique ? u'!' : u' ';
    text += u' ';
    text += entry.m_name + DescribeMemberKind(member, used) + u"\r\n";
    if (member.m_valuesQuery.Length() != 0) {
      const WString query = member.m_valuesQuery;
      text += u"      Restricted values: ";
      // A short single-line query stays on the prefix line. A longer one, or one with CR LF,
      // starts on a new line after eight blanks and goes through WrapText.
      if (query.size() <= kInlineValuesQuery && query.find(u"\r\n") == WString::npos) {
        text += query;
      } else {
        text += u"\r\n        ";
        WrapText(text, query, 70, 8, u"\r\n");
      }
      text += u"\r\n";
    }
    if (member.m_help.Length() != 0) {
      text += u"      ";
      WrapText(text, PlainHelp(member.m_help), 72, 6, u"\r\n");
      text += u"\r\n";
    }
  }
  // The legend is written only for flags that some member actually carries.
  if (anySortKey || anyUnique) {
    text += u"Flags:\r\n";
    if (anySortKey) text += u"  Members flagged '>' are part of sort order.\r\n";
    if (anyUnique) text += u"  Members flagged '!' are part of unique constraint.\r\n";
  }
  for (const auto& entry : used) text += entry.second->Describe();
  return text;
}

WString MemberMapEvaluator::ListMembers(const ParseContext& context, bool changedOnly, RootEvaluator& root,
                                        const WString& path, const WString& indent) {
  // Only the outermost "%" script (empty indent) starts with SetDefaults. Process runs SetDefaults
  // recursively, so nested sections need no reset line of their own.
  WString text = changedOnly && indent.empty() ? u"SetDefaults\r\n" : u"";
  const WString query = changedOnly ? u"%" : u"*";
  for (const MemberOrderEntry& entry : GetMemberMap().m_order) {
    if (entry.m_kind == MemberOrderEntry::kSeparator) continue;
    const MemberInfo& member = OrderedMember(context, entry.m_name);
    // "%" leaves out members at their default; "*" lists them all.
    if (changedOnly && member.ValueIsDefault()) continue;
    if (member.IsPrimitive()) {
      ExpressionResult value;
      // The value is fetched through Query with the bare name, so it follows the same path as a
      // single-member query. The line "name value" can be fed back to Process.
      Query(entry.m_name, root, path, indent, value);
      WString shown;
      text += indent + entry.m_name + u" " + value.ToString(shown, true) + u"\r\n";
    } else if (member.m_kind == kMemberConstructed && member.m_nested != nullptr) {
      // Nested sections receive the same "*" or "%" query, so the filtering reaches every level.
      text += DescribeEvaluatorMembers(query, *member.m_nested, root, path, indent, entry.m_name);
    } else {
      context.RaiseError(u"Member is known but is of an unrecognized type");
    }
  }
  return text;
}

void MemberMapEvaluator::Query(const WString& query, RootEvaluator& root, const WString& path, const WString& indent,
                               ExpressionResult& result) {
  ParseContext context(query, root, kName);
  // The three whole-line queries are answered before SplitVerb, since they contain none of its
  // separators.
  if (query == u"?" || query == u"*" || query == u"%") {
    WString text = query == u"?" ? DescribeMembers(context) : ListMembers(context, query == u"%", root, path, indent);
    result.Clear();
    result.m_type = ExpressionResult::kString;
    result.m_text = std::move(text);
    return;
  }
  context.SplitVerb(u". \t");
  const WString verb = context.Verb();
  MemberMap& map = GetMemberMap();
  auto found = map.m_byName.find(verb);
  if (found == map.m_byName.end()) context.RaiseError(u"No member named '" + verb + u"' was found");
  const MemberInfo& member = found->second;
  // As in Process, masking starts just past the name's separator.
  if (member.HoldsSecret()) context.MaskFrom(verb.size() + 1);

  if (member.IsPrimitive()) {
    // A primitive query is the bare name; "port x" or "port.x" is refused.
    if (context.Separator() != 0) context.RaiseError(u"Invalid characters following primitive member '" + verb + u"'");
    if (!QueryMemberValue(member, result)) context.RaiseError(u"Member is known but is of an unrecognized type");
    return;
  }
  if (member.m_kind != kMemberConstructed || member.m_nested == nullptr)
    context.RaiseError(u"Member is known but is of an unrecognized type");
  const WString memberPath = JoinMemberPath(path, verb);
  // A bare constructed member answers with its path text, flagged as a member path, and not with
  // its contents.
  if (context.Separator() == 0) {
    result.Clear();
    result.m_type = ExpressionResult::kString;
    result.m_isMemberPath = true;
    result.m_text = memberPath;
    return;
  }
  const WString& rest = context.Rest();
  if (context.Separator() != u'.' || rest.empty() || IsLanguageWhitespace(rest.front()))
    context.RaiseError(u"Unrecognized trailing characters after member name");
  // The nested query starts with an empty indent because it is a single query, not part of a
  // listing.
  member.m_nested->Query(rest, root, memberPath, WString(), result);
}

WString DescribeEvaluatorMembers(const WString& query, Evaluator& evaluator, RootEvaluator& root, const WString& path,
                                 const WString& indent, const WString& name) {
  const WString memberPath = JoinMemberPath(path, name);
  ExpressionResult answer;
  // The nested answer is indented two units deeper than this level.
  evaluator.Query(query, root, memberPath, indent + u"  ", answer);
  if (answer.m_type != ExpressionResult::kString)
    throw EvaluationErr(u"DescribeEvaluatorMembers: the equivalent of a '" + memberPath + u"." + query +
                        u"' query returned with an invalid result type");
  const WString& text = answer.m_text;
  // An answer with three or more line feeds becomes a "With" block. For the answer "a 1\r\nb
  // 2\r\n" (two line feeds), the lines "<name>.a 1" and "<name>.b 2" are written instead.
  if (std::count(text.begin(), text.end(), u'\n') >= 3)
    return indent + u"With " + name + u" {\r\n" + text + indent + u"}\r\n";
  // Trimming removes the final CR LF, so no empty "<name>." line is produced for it.
  const WString trimmed = TrimWhitespace(text);
  WString lines;
  size_t at = 0;
  for (;;) {
    const size_t end = trimmed.find(u"\r\n", at);
    lines +=
        indent + name + u"." + TrimLeft(trimmed.substr(at, end == WString::npos ? WString::npos : end - at)) + u"\r\n";
    if (end == WString::npos) break;
    at = end + 2;
  }
  return lines;
}
