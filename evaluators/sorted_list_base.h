// SortedListEvaluatorBase: the list grammar shared by every SortedListEvaluator<T>. It
// answers the instructions ("SetDefaults", "Clear", "Erase", "CreateNewWithId", "New.",
// "NewCommit", "NewClear", "All.", "<id>.", "(<test>).") and the queries ("?", "*", "%",
// "Count", "New", "All", "<id>", "(<test>)") over the typed operations of the template.
// Every error is EvaluationErr, "SortedListEvaluator: Input '<line>': <message>", except
// the reposition failure, which names the instruction and the entry.
#pragma once

#include <cstdint>
#include <memory>

#include "evaluators/evaluator.h"
#include "win/types.h"

class ExpressionResult;
class ParseContext;
class RootEvaluator;

class SortedListEvaluatorBase : public Evaluator {
 public:
  // "sorted list".
  WString& GetTypeName(WString& out) override;
  // "1 entry", else the count and " entries"; true.
  bool GetSummary(WString& out) override;
  // The page answers of a list that do not depend on its page (never forwarded to it).
  int GetPageHeight() override;  // 1
  bool IsMemberMap() override { return false; }
  bool HasSubPages() override { return false; }
  bool HasHelp() override { return false; }
  void ToggleAllHelp() override {}
  bool UsesOwnDialog() override { return false; }
  int MeasureLabelWidth() override { return 0; }
  bool ValidateMembers() override { return true; }
  bool ReservedCheck(UINT_PTR, LONG_PTR) override { return true; }

  // One list instruction, or EvaluationErr (see the class comment).
  void Process(const WString& instruction, RootEvaluator& root) override;
  // One list query into `result`; `path` is the list's own path (entry paths are
  // path + "." + id, or the id alone under an empty path), `indent` the line prefix of
  // the "*" and "%" answers.
  void Query(const WString& query, RootEvaluator& root, const WString& path, const WString& indent,
             ExpressionResult& result) override;

  // The pending entry (created when there is none), or null when none can be made.
  virtual Evaluator* GetNewEvaluator() = 0;
  // The pending entry's id (created when there is none), or 0 when none can be made.
  virtual uint32_t GetNewId() = 0;
  // Deletes the pending entry.
  virtual void NewClear() = 0;
  // 0 created, 1 the id is 0, 2 the id is in the list, 4 out of memory; the earlier
  // pending entry is deleted in every case.
  virtual int CreateNewWithId(uint32_t id) = 0;
  // Inserts the pending entry (made first when there is none): the insert status.
  virtual int NewCommit() = 0;
  // Every entry and the pending entry deleted; the highest id 0.
  virtual void Clear() = 0;
  // Re-sorts the entry at `index` after `instruction` changed it: 1 moved, 0 in place;
  // an entry that cannot stay becomes the pending entry and EvaluationErr is thrown.
  virtual int RepositionAfterInstruction(const WString& instruction, uint32_t index) = 0;
  // Runs `command` on the listed entry at `index`. An entry that then breaks a rule
  // between its members gets its values back: false with the refusal (EntryMembersPass).
  virtual bool ProcessListedEntry(uint32_t index, const WString& command, RootEvaluator& root, WString& refusal) = 0;
  // The rules between the members of an entry and of its nested sections
  // (MemberMapEvaluator::CheckMembersDeep), which an entry passes to be in a list: true,
  // or false with "Member '<path>': " and the rule's message.
  static bool EntryMembersPass(Evaluator& entry, WString& refusal);

  // --- The list page and its entry dialogs ---
  // Entry-edit modes.
  static constexpr int32_t kNoEntryEdit = 0;
  static constexpr int32_t kEditEntry = 2;
  static constexpr int32_t kAddEntry = 3;
  struct EntryEditState {
    int32_t mode = kNoEntryEdit;
    // The element an entry dialog edits (mode 2) or was copied from (Copy); the pending
    // element for Add. Null when no dialog is open.
    Evaluator* edited = nullptr;
    // Mode 2: the entry index of the edited entry.
    int32_t editIndex = 0;
  };
  EntryEditState& EntryEdit() { return m_entryEdit; }
  // The edited entry becomes none and the mode 0.
  void EndEntryEdit() { m_entryEdit = EntryEditState(); }
  // The root that hosts the entry dialogs, its owner this list; made on first use.
  RootEvaluator& EntryRoot();

  uint32_t EntryCount() { return ListedCount(); }
  uint32_t EntryIdAt(uint32_t index) { return ListedIdAt(index); }
  Evaluator& EntryAt(uint32_t index) { return ListedEntryAt(index); }
  void EraseEntryAt(uint32_t index) { EraseListedAt(index); }
  // The index of the entry whose element is `element`, or -1.
  int32_t IndexOfElement(const Evaluator* element);
  // The pending element without making one (null when none).
  Evaluator* PendingElement() {
    uint32_t id = 0;
    return PendingEntry(id);
  }

  virtual bool HasDefaultEntry() const = 0;
  // The pending entry is one a failed re-sort handed back out of the list (its data
  // would otherwise be lost): it waits there until it is inserted or discarded.
  virtual bool PendingHandedBack() const = 0;
  // NewClear, unless the pending entry was handed back.
  void ClearFreshPending() {
    if (!PendingHandedBack()) NewClear();
  }
  // The pending element (made when there is none) takes `source`'s values by the element
  // type's assignment and keeps its id; false when none can be made or `source` is not
  // of the element type.
  virtual bool AssignNewFrom(Evaluator& source) = 0;
  // The backup element (a plain element at its defaults, made on first use) takes
  // `entry`'s values; RestoreFromBackup gives them back to `entry`. Both do nothing
  // for an evaluator that is not of the element type.
  virtual void BackupEntry(Evaluator& entry) = 0;
  virtual void RestoreFromBackup(Evaluator& entry) = 0;
  // The entry dialog's OK kept the changed `entry` listed: what depends on the values
  // the backup holds follows the entry's new ones.
  virtual void CommitEntryEdit(Evaluator& entry) = 0;
  // For the entry at `index`: every other entry is distinct from it in content; no
  // other entry compares equal to it in sort order.
  virtual bool IsUniqueContentAt(uint32_t index) = 0;
  virtual bool IsUniqueInSortOrderAt(uint32_t index) = 0;
  // Re-sorts the changed entry at `index`: 1 moved, 0 in place; a negative result when
  // it could not stay, and then it is the pending entry (the one before is deleted).
  virtual int RepositionEntry(uint32_t index) = 0;
  // The checks saving runs on one entry of this list (an entry or the pending one),
  // against the tree the list is in: true when `entry` passes, else false with the
  // text of the first failed check in `error`. True for a list without such checks.
  virtual bool CheckEntryForSaving(Evaluator& entry, WString& error);

  // The "?" answer.
  static WString HelpText();
  // The number of an id: decimal after optional white space and sign (a minus negates
  // modulo 2^32, too large gives 4294967295), digits to the end; 0 when not valid.
  static uint32_t ParseEntryId(const WString& text);

 protected:
  SortedListEvaluatorBase();
  // The Evaluator part is not copied: a list copy starts without editor state, entry
  // dialog or entry edit.
  SortedListEvaluatorBase(const SortedListEvaluatorBase&);
  SortedListEvaluatorBase& operator=(const SortedListEvaluatorBase&) { return *this; }
  ~SortedListEvaluatorBase() override;

  // The entries, in sort order, as the grammar sees them.
  virtual uint32_t ListedCount() = 0;
  virtual uint32_t ListedIdAt(uint32_t index) = 0;
  virtual int32_t ListedIndexOf(uint32_t id) = 0;
  virtual Evaluator& ListedEntryAt(uint32_t index) = 0;
  virtual void EraseListedAt(uint32_t index) = 0;
  // The pending entry without making one (null when none), and its id.
  virtual Evaluator* PendingEntry(uint32_t& id) = 0;

  // Throws the reposition failure for result -1, -2 or -3.
  [[noreturn]] static void RaiseRepositionError(const WString& instruction, uint32_t id, int result);

 private:
  // The first entry for which the test holds, or -1.
  int32_t FindFirstMatch(const WString& test, RootEvaluator& root);
  void ProcessErase(ParseContext& context, RootEvaluator& root);
  void ProcessCreateNewWithId(ParseContext& context);
  void ProcessAll(ParseContext& context, const WString& instruction, RootEvaluator& root);
  void ProcessById(ParseContext& context, RootEvaluator& root);
  void ProcessByTest(ParseContext& context, RootEvaluator& root);
  void QueryCount(ParseContext& context, RootEvaluator& root, ExpressionResult& result);
  void QueryAll(ParseContext& context, RootEvaluator& root, const WString& path, ExpressionResult& result);
  void QueryById(ParseContext& context, RootEvaluator& root, const WString& path, ExpressionResult& result);
  void QueryByTest(ParseContext& context, RootEvaluator& root, const WString& path, ExpressionResult& result);
  // The "*" and "%" answers.
  WString Dump(const WString& verb, RootEvaluator& root, const WString& path, const WString& indent);
  // The pending entry, or the creation error through the context.
  Evaluator& RequireNew(const ParseContext& context);

  EntryEditState m_entryEdit;
  std::unique_ptr<RootEvaluator> m_entryRoot;
};
