// SortedListEvaluator<T>: one list of the settings, at once its EntryList<T> and an
// Evaluator node that answers the list grammar (SortedListEvaluatorBase). T is an
// Evaluator with default and copy construction, NoCrtSortOrder<T> and optionally the
// content rule of EntryList<T>. The list also holds one pending entry ("New"): an id and
// an element not in the list, owned until committed or cleared. Model operations report
// by value and never throw except through an element's constructor.
#pragma once

#include <cstdint>
#include <memory>

#include "evaluators/entry_list.h"
#include "evaluators/sorted_list_base.h"

template <class T>
class SortedListEvaluator : public EntryList<T>, public SortedListEvaluatorBase {
 public:
  using Base = EntryList<T>;
  using typename Base::Factory;
  using typename Base::Holder;

  SortedListEvaluator() = default;
  // An empty list without factory and without the default-entry flag, then the
  // assignment from `other`.
  SortedListEvaluator(const SortedListEvaluator& other) : Base(), SortedListEvaluatorBase() { *this = other; }
  // Copies the entries (CopyEntriesFrom) and the pending entry with its id; the flag, the
  // factory and the editor state stay. A pending entry that cannot be copied leaves none
  // and records the failed size.
  SortedListEvaluator& operator=(const SortedListEvaluator& other) {
    if (&other == this) return *this;
    CopyEntriesFrom(other);
    NewClear();
    if (other.m_new == nullptr) return *this;
    T* clone = this->CreateEntry(other.m_new->entry);
    if (clone == nullptr) {
      this->RecordAllocFailure(sizeof(T));
      return *this;
    }
    m_new = Base::NewHolder(other.m_new->id, clone);
    if (m_new == nullptr) {
      delete clone;
      this->RecordAllocFailure(sizeof(Holder));
      return *this;
    }
    m_handedBack = other.m_handedBack;
    return *this;
  }
  // The pending entry first; the entries go with the EntryList part.
  ~SortedListEvaluator() override { NewClear(); }

  // The entries become clones made by this list's CreateEntry, with the same ids.
  SortedListEvaluator& CopyEntriesFrom(const SortedListEvaluator& source) {
    this->CopyFrom(source);
    return *this;
  }

  // The pending element, made with a fresh id when there is none; null when no entry can
  // be made (no id left, or no element).
  T* GetNew() {
    if (m_new == nullptr) {
      Holder* holder = Base::NewHolder(0, nullptr);
      if (holder == nullptr) return nullptr;
      holder->id = this->NewId();
      T* entry = nullptr;
      if (holder->id != 0) {
        try {
          entry = this->CreateEntry(nullptr);
        } catch (...) {
          Base::FreeHolder(holder);
          throw;
        }
      }
      if (entry == nullptr) {
        Base::FreeHolder(holder);
        return nullptr;
      }
      holder->entry = entry;
      m_new = holder;
    }
    return m_new->entry;
  }
  uint32_t GetNewId() override { return GetNew() != nullptr ? m_new->id : 0; }
  Evaluator* GetNewEvaluator() override { return GetNew(); }
  Evaluator& GetEntryEvaluator(uint32_t index) { return this->GetAt(index); }

  void NewClear() override {
    Base::DestroyHolder(m_new);
    m_new = nullptr;
    m_handedBack = false;
  }
  void Clear() override {
    this->DeleteAll();
    NewClear();
  }
  int CreateNewWithId(uint32_t id) override {
    NewClear();
    if (id == 0) return 1;
    if (this->FindIndexById(id) >= 0) return 2;
    T* entry = this->CreateEntry(nullptr);
    if (entry == nullptr) return Base::kNoMemory;
    m_new = Base::NewHolder(id, entry);
    if (m_new == nullptr) {
      delete entry;
      return Base::kNoMemory;
    }
    return 0;
  }
  int NewCommit() override {
    if (m_new == nullptr && GetNew() == nullptr) return Base::kNoMemory;
    int status = Base::kNoMemory;
    this->InsertWithId(status, m_new);
    if (status == Base::kInserted) {
      m_new = nullptr;
      m_handedBack = false;
    }
    return status;
  }

  int RepositionAfterInstruction(const WString& instruction, uint32_t index) override {
    Holder* out = nullptr;
    const int result = this->Reposition(index, out);
    if (out == nullptr) return result;
    NewClear();
    m_new = out;
    m_handedBack = true;
    RaiseRepositionError(instruction, out->id, result);
  }

  bool ProcessListedEntry(uint32_t index, const WString& command, RootEvaluator& root, WString& refusal) override {
    T& entry = this->GetAt(index);
    T before;
    before = entry;
    entry.Process(command, root);
    if (!EntryMembersPass(entry, refusal)) {
      entry = before;
      return false;
    }
    // An entry that cannot stay is handed back by the re-sort: nothing follows it.
    if (this->IsUniqueInSortOrder(entry) && this->IsUniqueContent(entry)) EntryEdited(before, entry);
    return true;
  }

  bool AssignNewFrom(Evaluator& source) override {
    auto* typed = dynamic_cast<T*>(&source);
    T* pending = typed != nullptr ? GetNew() : nullptr;
    if (pending == nullptr) return false;
    if (pending != typed) *pending = *typed;
    return true;
  }
  void BackupEntry(Evaluator& entry) override {
    auto* typed = dynamic_cast<T*>(&entry);
    if (typed == nullptr) return;
    if (m_backup == nullptr) m_backup = std::make_unique<T>();
    *m_backup = *typed;
  }
  void RestoreFromBackup(Evaluator& entry) override {
    auto* typed = dynamic_cast<T*>(&entry);
    if (typed != nullptr && m_backup != nullptr) *typed = *m_backup;
  }
  void CommitEntryEdit(Evaluator& entry) override {
    auto* typed = dynamic_cast<T*>(&entry);
    if (typed != nullptr && m_backup != nullptr) EntryEdited(*m_backup, *typed);
  }
  bool IsUniqueContentAt(uint32_t index) override { return this->IsUniqueContent(this->GetAt(index)); }
  bool IsUniqueInSortOrderAt(uint32_t index) override { return this->IsUniqueInSortOrder(this->GetAt(index)); }
  int RepositionEntry(uint32_t index) override {
    Holder* out = nullptr;
    const int result = this->Reposition(index, out);
    if (out != nullptr) {
      NewClear();
      m_new = out;
      m_handedBack = true;
    }
    return result;
  }

  void SetHasDefaultEntry(bool on) { m_hasDefaultEntry = on; }
  bool HasDefaultEntry() const override { return m_hasDefaultEntry; }
  bool PendingHandedBack() const override { return m_new != nullptr && m_handedBack; }
  // The factory, the default-entry flag, then SetDefaults: one entry, id 1.
  void EnableDefaultEntry(Factory factory) {
    this->SetFactory(factory);
    SetHasDefaultEntry(true);
    SetDefaults(true);
  }

  // Clear, then with the default-entry flag one committed default entry.
  void SetDefaults(bool) override {
    Clear();
    if (m_hasDefaultEntry) NewCommit();
  }
  // Empty; with the flag, exactly one entry at its defaults.
  bool IsDefault() override {
    if (!m_hasDefaultEntry) return this->IsEmpty();
    return this->Count() == 1 && this->GetAt(0).IsDefault();
  }

 protected:
  uint32_t ListedCount() override { return this->Count(); }
  uint32_t ListedIdAt(uint32_t index) override { return this->GetIdAt(index); }
  int32_t ListedIndexOf(uint32_t id) override { return this->FindIndexById(id); }
  Evaluator& ListedEntryAt(uint32_t index) override { return this->GetAt(index); }
  void EraseListedAt(uint32_t index) override { this->EraseAt(index); }
  Evaluator* PendingEntry(uint32_t& id) override {
    id = m_new != nullptr ? m_new->id : 0;
    return m_new != nullptr ? m_new->entry : nullptr;
  }
  // A listed entry changed from `before` to `after` and stays listed: what depends on
  // it follows. Nothing by default.
  virtual void EntryEdited(const T& before, T& after) {
    (void)before;
    (void)after;
  }

 private:
  bool m_hasDefaultEntry = false;
  Holder* m_new = nullptr;
  // The pending entry is one the list handed back, not a fresh one.
  bool m_handedBack = false;
  // Entry dialogs: the values an edited entry had before, for Cancel. Never copied.
  std::unique_ptr<T> m_backup;
};
