// The queries of the sorted lists: help, dumps, counts and entry addressing.
#include "VoRarEzu/text/number_text.h"
#include "evaluators/expression_result.h"
#include "evaluators/language_text.h"
#include "evaluators/member_map.h"
#include "evaluators/parse_context.h"
#include "evaluators/sorted_list_base.h"
#include "evaluators/test_expression.h"

namespace {

const WCHAR kName[] = u"SortedListEvaluator";

bool IsDigit(WCHAR unit) { return unit >= u'0' && unit <= u'9'; }

bool IsBlankText(const WString& text) { return text.find_first_not_of(LanguageWhitespace()) == WString::npos; }

bool LacksCommand(const WString& text) { return text.empty() || IsLanguageWhitespace(text.front()); }

void SetText(ExpressionResult& result, const WString& text, bool isPath) {
  result.Clear();
  result.m_type = ExpressionResult::kString;
  result.m_isMemberPath = isPath;
  result.m_text = text;
}

WString EntryPath(const WString& listPath, uint32_t id) { return JoinMemberPath(listPath, UIntToWideString(id)); }

const char16_t* const kHelpLines[] = {
    u"Instructions:",
    u"  Clear, removes all entries, implies NewClear",
    u"  Erase <id>, removes the entry with the specified id",
    u"  Erase(<test>), removes all entries that satisfy the test condition",
    u"  New, references a new entry that has not yet been added to the list",
    u"    if the new entry has not yet been referenced or a previous new entry has",
    u"    just been committed or cleared, a new entry with a unique id is created",
    u"  CreateNewWithId <id>, explicitly creates a new entry with the specified id;",
    u"    the id must be non-zero, numeric, and unique across the current list",
    u"  NewClear, clears the entry referenced with 'New'",
    u"  NewCommit, commits the entry referenced with 'New' into the list",
    u"  All, executes the instruction on each of the list entries",
    u"  (<test>), references the first entry that satisfies the condition",
    u"  <id>, references the entry with the specified id",
    u"Queries:",
    u"  Count, returns the number of entries in the vector",
    u"  Count(<test>), returns the number of entries that satisfy the condition",
    u"  New, references a new entry that has not yet been added to the list",
    u"    if the new entry has not yet been referenced or a previous new entry has",
    u"    just been committed or cleared, a new entry with a unique id is created",
    u"  All, evaluates the query on all entries, returning a multi-line string",
    u"    if no query is specified, returns full names of entries with unique ids",
    u"  (<test>), references the first entry that satisfies the condition",
    u"  <id>, references the entry with the specified id",
    u"Test expressions:",
};

}  // namespace

WString SortedListEvaluatorBase::HelpText() {
  WString text;
  for (const char16_t* line : kHelpLines) text += WString(line) + u"\r\n";
  return text + AppendTestExpressionHelp(u"  ");
}

void SortedListEvaluatorBase::Query(const WString& query, RootEvaluator& root, const WString& path,
                                    const WString& indent, ExpressionResult& result) {
  ParseContext context(query, root, kName);
  context.SplitVerb(u"(.");
  const WString& verb = context.Verb();
  const WCHAR separator = context.Separator();

  if (verb == u"?") {
    if (separator != 0) context.RaiseError(u"Invalid characters after '?'");
    SetText(result, HelpText(), false);
  } else if (verb == u"*" || verb == u"%") {
    if (separator != 0) context.RaiseError(u"Invalid characters after '" + verb + u"'");
    SetText(result, Dump(verb, root, path, indent), false);
  } else if (verb == u"Count") {
    QueryCount(context, root, result);
  } else if (verb == u"New") {
    Evaluator& pending = RequireNew(context);
    const WString pendingPath = EntryPath(path, GetNewId());
    if (separator == 0) {
      SetText(result, pendingPath, true);
      return;
    }
    if (separator != u'.') context.RaiseError(u"Invalid separator character after 'New'");
    pending.Query(context.Rest(), root, pendingPath, WString(), result);
  } else if (verb == u"All") {
    QueryAll(context, root, path, result);
  } else if (!verb.empty() && IsDigit(verb.front())) {
    QueryById(context, root, path, result);
  } else if (verb.empty() && !context.Argument().empty()) {
    QueryByTest(context, root, path, result);
  } else {
    context.RaiseError(u"Sequence '" + verb + u"' could not be interpreted");
  }
}

void SortedListEvaluatorBase::QueryCount(ParseContext& context, RootEvaluator& root, ExpressionResult& result) {
  const WCHAR separator = context.Separator();
  uint32_t count = 0;
  if (separator == 0) {
    count = ListedCount();
  } else if (separator == u'(') {
    if (!IsBlankText(context.Rest())) context.RaiseError(u"Invalid characters after 'Count'");
    const WString& test = context.Argument();
    if (test.empty()) context.RaiseError(u"'Count' test expression is empty");
    for (uint32_t i = 0; i < ListedCount(); ++i)
      if (IsolatedEvaluator(ListedEntryAt(i)).Test(test, root)) ++count;
  } else {
    context.RaiseError(u"Invalid separator character after 'Count'");
  }
  result.Clear();
  result.m_type = ExpressionResult::kNumber;
  result.m_value = count;
}

void SortedListEvaluatorBase::QueryAll(ParseContext& context, RootEvaluator& root, const WString& path,
                                       ExpressionResult& result) {
  const WCHAR separator = context.Separator();
  WString text;
  if (separator == 0) {
    for (uint32_t i = 0; i < ListedCount(); ++i) text += EntryPath(path, ListedIdAt(i)) + u"\r\n";
    SetText(result, text, false);
    return;
  }
  if (separator != u'.') context.RaiseError(u"Invalid separator character after 'All'");
  const WString& rest = context.Rest();
  if (LacksCommand(rest)) context.RaiseError(u"Characters following 'All.' do not resemble an expression");
  for (uint32_t i = 0; i < ListedCount(); ++i) {
    ExpressionResult answer;
    ListedEntryAt(i).Query(rest, root, EntryPath(path, ListedIdAt(i)), WString(), answer);
    WString shown;
    text += answer.ToString(shown, true) + u"\r\n";
  }
  SetText(result, text, false);
}

void SortedListEvaluatorBase::QueryById(ParseContext& context, RootEvaluator& root, const WString& path,
                                        ExpressionResult& result) {
  const WCHAR separator = context.Separator();
  if (separator != 0 && separator != u'.') context.RaiseError(u"Invalid characters following entry id");
  const WString& rest = context.Rest();
  if (separator == u'.' && LacksCommand(rest))
    context.RaiseError(u"Characters following '.' do not resemble an expression");
  const uint32_t id = ParseEntryId(context.Verb());
  if (id == 0) context.RaiseError(u"Invalid entry id, must be non-zero and numeric");
  Evaluator* entry = nullptr;
  const int32_t index = ListedIndexOf(id);
  if (index >= 0) {
    entry = &ListedEntryAt(static_cast<uint32_t>(index));
  } else {
    uint32_t pendingId = 0;
    entry = PendingEntry(pendingId);
    if (entry == nullptr || pendingId != id)
      context.RaiseError(u"This list does not contain an entry with the specified id");
  }
  const WString entryPath = EntryPath(path, id);
  if (separator == 0)
    SetText(result, entryPath, true);
  else
    entry->Query(rest, root, entryPath, WString(), result);
}

void SortedListEvaluatorBase::QueryByTest(ParseContext& context, RootEvaluator& root, const WString& path,
                                          ExpressionResult& result) {
  const WString& rest = context.Rest();
  const bool pathOnly = IsBlankText(rest);
  WString command;
  if (!pathOnly) {
    if (rest.front() != u'.') context.RaiseError(u"Invalid characters following closing bracket");
    command = rest.substr(1);
    if (LacksCommand(command)) context.RaiseError(u"Characters following ').' do not resemble an expression");
  }
  const int32_t index = FindFirstMatch(context.Argument(), root);
  if (index < 0) context.RaiseError(u"No match found for '" + context.Argument() + u"'");
  const WString entryPath = EntryPath(path, ListedIdAt(static_cast<uint32_t>(index)));
  if (pathOnly)
    SetText(result, entryPath, true);
  else
    ListedEntryAt(static_cast<uint32_t>(index)).Query(command, root, entryPath, WString(), result);
}

WString SortedListEvaluatorBase::Dump(const WString& verb, RootEvaluator& root, const WString& path,
                                      const WString& indent) {
  const bool changedOnly = verb == u"%";
  if (changedOnly && IsDefault()) return indent + u"SetDefaults\r\n";
  WString text = indent + u"Clear\r\n";
  for (uint32_t i = 0; i < ListedCount(); ++i) {
    text += indent + u"CreateNewWithId " + UIntToWideString(ListedIdAt(i)) + u"\r\n";
    Evaluator& entry = ListedEntryAt(i);
    if (!changedOnly || !entry.IsDefault()) text += DescribeEvaluatorMembers(verb, entry, root, path, indent, u"New");
    text += indent + u"NewCommit\r\n";
  }
  return text;
}
