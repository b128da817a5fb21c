// The instructions of the sorted lists, the id syntax and the reposition failure.
#include <set>

#include "VoRarEzu/text/number_text.h"
#include "evaluators/evaluation_err.h"
#include "evaluators/language_text.h"
#include "evaluators/member_map.h"
#include "evaluators/parse_context.h"
#include "evaluators/sorted_list_base.h"
#include "evaluators/test_expression.h"
#include "win/crt.h"
#include "win/types.h"

namespace {

// Name handed to each ParseContext made here.
const WCHAR kName[] = u"SortedListEvaluator";

// ASCII digits only: a verb that starts with one, such as "12" in "12.x", is taken as an entry id.
bool IsDigit(WCHAR unit) { return unit >= u'0' && unit <= u'9'; }

// Nothing, or only white space.
bool IsBlankText(const WString& text) { return text.find_first_not_of(LanguageWhitespace()) == WString::npos; }

// Empty, or beginning with white space: no instruction or query can follow.
bool LacksCommand(const WString& text) { return text.empty() || IsLanguageWhitespace(text.front()); }

}  // namespace

uint32_t SortedListEvaluatorBase::ParseEntryId(const WString& text) {
  const WCHAR* start = text.c_str();
  WCHAR* end = nullptr;
  // wcstoul skips leading white space and takes a sign; no digits, or any character left unread,
  // gives 0: " 7" gives 7, "7 " and "7a" give 0, and "0" gives 0, which callers refuse.
  const ULONG value = wcstoul(start, &end, 10);
  if (end == start || end != start + text.size()) return 0;
  return value;
}

WString& SortedListEvaluatorBase::GetTypeName(WString& out) { return out = u"sorted list"; }

bool SortedListEvaluatorBase::GetSummary(WString& out) {
  const uint32_t count = ListedCount();
  out = count == 1 ? WString(u"1 entry") : UIntToWideString(count) + u" entries";
  return true;
}

int SortedListEvaluatorBase::GetPageHeight() { return 1; }

void SortedListEvaluatorBase::RaiseRepositionError(const WString& instruction, uint32_t id, int result) {
  WString text = u"SortedListEvaluator: Instruction '" + instruction + u"': The entry with ID " + UIntToWideString(id);
  // Result -2 is the sort-order conflict, -1 the content conflict, any other the generic text; the
  // id names the entry because it has left the list.
  if (result == -2)
    text += u" conflicts in sort order with another entry after processing this instruction. ";
  else if (result == -1)
    text += u" has non-unique content after processing this instruction. ";
  else
    text += u" led to an unexpected error when being repositioned in the list. ";
  text +=
      u"The entry was removed from the list and is now accessible through 'New'. The entry should be corrected "
      u"and re-added with 'NewCommit'. If the state is saved or exported at this point, this entry will not be "
      u"included in the saved or exported state.";
  // Thrown directly, not through a ParseContext, so this text begins with "Instruction" where the
  // parse errors begin with "Input".
  throw EvaluationErr(text);
}

bool SortedListEvaluatorBase::EntryMembersPass(Evaluator& entry, WString& refusal) {
  auto* section = dynamic_cast<MemberMapEvaluator*>(&entry);
  WString message;
  WString path;
  // An entry that is not a MemberMapEvaluator has no member rules and always passes; refusal is
  // written only on failure.
  if (section == nullptr || section->CheckMembersDeep(message, path)) return true;
  refusal = u"Member '" + path + u"': " + message;
  return false;
}

Evaluator& SortedListEvaluatorBase::RequireNew(const ParseContext& context) {
  Evaluator* entry = GetNewEvaluator();
  // GetNewEvaluator makes a pending entry when there is none, so null means none could be made.
  if (entry == nullptr) context.RaiseError(u"An unexpected error occurred while creating the new entry");
  return *entry;
}

int32_t SortedListEvaluatorBase::FindFirstMatch(const WString& test, RootEvaluator& root) {
  for (uint32_t i = 0; i < ListedCount(); ++i)
    if (IsolatedEvaluator(ListedEntryAt(i)).Test(test, root)) return static_cast<int32_t>(i);
  return -1;
}

void SortedListEvaluatorBase::Process(const WString& instruction, RootEvaluator& root) {
  ParseContext context(instruction, root, kName);
  // As the checks below read it, the verb ends at the first '(', '.', space or tab, which becomes
  // the separator, or 0 at the line's end: "3.Name=x" gives "3" and '.', "Clear" gives "Clear" and
  // 0.
  context.SplitVerb(u"(. \t");
  const WString& verb = context.Verb();
  const WCHAR separator = context.Separator();

  if (verb == u"SetDefaults") {
    SetDefaults(true);
  } else if (verb == u"Clear") {
    if (separator != 0) context.RaiseError(u"'Clear' takes no parameters");
    Clear();
  } else if (verb == u"Erase") {
    ProcessErase(context, root);
  } else if (verb == u"CreateNewWithId") {
    ProcessCreateNewWithId(context);
  } else if (verb == u"New") {
    if (separator != u'.') context.RaiseError(u"Invalid separator character after 'New'");
    // The pending entry is made here when there is none; it is not listed, so no member check or
    // re-sort follows.
    RequireNew(context).Process(context.Rest(), root);
  } else if (verb == u"NewCommit") {
    if (separator != 0) context.RaiseError(u"'NewCommit' takes no parameters");
    WString refusal;
    Evaluator* pending = PendingElement();
    // Only an existing pending entry is checked, and it stays pending when refused; with none,
    // NewCommit makes a fresh one and inserts it unchecked.
    if (pending != nullptr && !EntryMembersPass(*pending, refusal)) context.RaiseError(refusal);
    const int status = NewCommit();
    // Status 1 is equal sort order, 2 a duplicate id; any other nonzero, out of memory included,
    // gets the generic text and leaves the entry pending.
    if (status == 1) context.RaiseError(u"The new entry would be equal in sort order to another already in the list");
    if (status == 2) context.RaiseError(u"The new entry would have a non-unique id");
    if (status != 0) context.RaiseError(u"An unexpected error occured while inserting the new entry");
  } else if (verb == u"NewClear") {
    if (separator != 0) context.RaiseError(u"'NewClear' takes no parameters");
    NewClear();
  } else if (verb == u"All") {
    // The whole line is passed so a re-sort failure quotes it, "All." included.
    ProcessAll(context, instruction, root);
  } else if (!verb.empty() && IsDigit(verb.front())) {
    ProcessById(context, root);
  } else if (verb.empty() && !context.Argument().empty()) {
    ProcessByTest(context, root);
  } else {
    context.RaiseError(u"Sequence '" + verb + u"' could not be interpreted");
  }
}

void SortedListEvaluatorBase::ProcessErase(ParseContext& context, RootEvaluator& root) {
  const WCHAR separator = context.Separator();
  // "Erase <id>" removes the listed or pending entry with that id; "Erase(<test>)" removes every
  // listed entry the test holds for.
  if (separator == u' ' || separator == u'\t') {
    // Leading white space is allowed but trailing white space makes the id 0: "Erase  5" erases 5,
    // "Erase 5 " fails.
    const uint32_t id = ParseEntryId(context.Rest());
    if (id == 0) context.RaiseError(u"Invalid entry id, must be non-zero and numeric");
    const int32_t index = ListedIndexOf(id);
    uint32_t pendingId = 0;
    if (index >= 0)
      EraseListedAt(static_cast<uint32_t>(index));
    else if (PendingEntry(pendingId) != nullptr && pendingId == id)
      NewClear();
    else
      context.RaiseError(u"This list does not contain an entry with the specified id");
    return;
  }
  const WString& test = context.Argument();
  if (separator != u'(' || test.empty()) context.RaiseError(u"'Erase' requires either an id or a test expression");
  if (!IsBlankText(context.Rest())) context.RaiseError(u"Invalid characters following test expression");
  uint32_t index = 0;
  // Erasing shifts the next entry into the same slot, so the index moves only past a kept one:
  // with A, B, C where A and B match, index 0 erases A, then B, then keeps C.
  while (index < ListedCount()) {
    if (IsolatedEvaluator(ListedEntryAt(index)).Test(test, root))
      EraseListedAt(index);
    else
      ++index;
  }
}

void SortedListEvaluatorBase::ProcessCreateNewWithId(ParseContext& context) {
  const WCHAR separator = context.Separator();
  if (separator == 0) context.RaiseError(u"CreateNewWithId requires an id to be specified");
  if (separator != u' ' && separator != u'\t')
    context.RaiseError(u"Invalid separator character after 'CreateNewWithId'");
  if (IsBlankText(context.Rest())) context.RaiseError(u"CreateNewWithId requires an id to be specified");
  const uint32_t id = ParseEntryId(context.Rest());
  if (id == 0) context.RaiseError(u"Invalid new entry id, must be non-zero and numeric");
  // The earlier pending entry is deleted first, even when creation fails, so its id can be given
  // again.
  const int result = CreateNewWithId(id);
  if (result == 1) context.RaiseError(u"New entry creation failed - the specified id is invalid");
  if (result == 2) context.RaiseError(u"New entry creation failed - the specified id is not unique");
  if (result != 0) context.RaiseError(u"An unexpected error occurred while creating the new entry");
}

void SortedListEvaluatorBase::ProcessAll(ParseContext& context, const WString& instruction, RootEvaluator& root) {
  if (context.Separator() != u'.') context.RaiseError(u"Invalid separator character after 'All'");
  const WString& rest = context.Rest();
  if (LacksCommand(rest)) context.RaiseError(u"Characters following 'All.' do not resemble an instruction");
  // Entries that moved stay in the set so that none is processed twice.
  std::set<const Evaluator*> done;
  uint32_t index = 0;
  // Relies on an entry keeping its address when re-sorted. With keys 1, 2, 3 each raised by 10,
  // index 0 holds each in turn, each moves to the end and is marked, then the marks step past 11,
  // 12, 13: each is processed once.
  while (index < ListedCount()) {
    Evaluator& entry = ListedEntryAt(index);
    if (done.count(&entry) != 0) {
      ++index;
      continue;
    }
    WString refusal;
    // A refusal restores this entry and stops the loop; entries already processed keep their
    // changes, as they do when a re-sort failure is thrown.
    if (!ProcessListedEntry(index, rest, root, refusal)) context.RaiseError(refusal);
    if (RepositionAfterInstruction(instruction, index) == 1)
      done.insert(&entry);
    else
      ++index;
  }
}

void SortedListEvaluatorBase::ProcessById(ParseContext& context, RootEvaluator& root) {
  if (context.Separator() != u'.') context.RaiseError(u"Invalid characters following entry id");
  const WString& rest = context.Rest();
  if (LacksCommand(rest)) context.RaiseError(u"Characters following '.' do not resemble an instruction");
  // The verb is the id text, so "7a.x" passes the separator check and then fails here.
  const uint32_t id = ParseEntryId(context.Verb());
  if (id == 0) context.RaiseError(u"Invalid entry id, must be non-zero and numeric");
  const int32_t index = ListedIndexOf(id);
  if (index >= 0) {
    WString refusal;
    if (!ProcessListedEntry(static_cast<uint32_t>(index), rest, root, refusal)) context.RaiseError(refusal);
    // Only the command is passed, so a re-sort failure quotes it without the id.
    RepositionAfterInstruction(rest, static_cast<uint32_t>(index));
    return;
  }
  uint32_t pendingId = 0;
  Evaluator* pending = PendingEntry(pendingId);
  // An unlisted id may still be the pending entry's, which then takes the command with no member
  // check or re-sort.
  if (pending == nullptr || pendingId != id)
    context.RaiseError(u"This list does not contain an entry with the specified id");
  pending->Process(rest, root);
}

void SortedListEvaluatorBase::ProcessByTest(ParseContext& context, RootEvaluator& root) {
  const WString& rest = context.Rest();
  // Only the first match in sort order is changed, unlike "Erase(<test>)", which removes every
  // match.
  if (rest.empty() || rest.front() != u'.') context.RaiseError(u"Invalid characters following closing bracket");
  const WString command = rest.substr(1);
  if (LacksCommand(command)) context.RaiseError(u"Characters following ').' do not resemble an instruction");
  const int32_t index = FindFirstMatch(context.Argument(), root);
  if (index < 0) context.RaiseError(u"No match found for '" + context.Argument() + u"'");
  WString refusal;
  if (!ProcessListedEntry(static_cast<uint32_t>(index), command, root, refusal)) context.RaiseError(refusal);
  RepositionAfterInstruction(command, static_cast<uint32_t>(index));
}
