// The list's side of its page and entry dialogs: entries by element, the entry root.
#include "evaluators/root_evaluator.h"
#include "evaluators/sorted_list_base.h"

SortedListEvaluatorBase::SortedListEvaluatorBase() = default;

// Only a fresh Evaluator base is built, m_entryEdit starts at mode 0 and m_entryRoot empty, so a
// copy makes its own entry root on first use.
SortedListEvaluatorBase::SortedListEvaluatorBase(const SortedListEvaluatorBase&) : Evaluator() {}

SortedListEvaluatorBase::~SortedListEvaluatorBase() = default;

RootEvaluator& SortedListEvaluatorBase::EntryRoot() {
  if (m_entryRoot == nullptr) m_entryRoot = std::make_unique<RootEvaluator>(*this);
  return *m_entryRoot;
}

bool SortedListEvaluatorBase::CheckEntryForSaving(Evaluator&, WString&) { return true; }

int32_t SortedListEvaluatorBase::IndexOfElement(const Evaluator* element) {
  if (element == nullptr) return -1;
  const uint32_t count = ListedCount();
  for (uint32_t i = 0; i < count; ++i) {
    // Compares addresses, not values, so only the listed object itself is found; the pending
    // element gives -1.
    if (&ListedEntryAt(i) == element) return static_cast<int32_t>(i);
  }
  return -1;
}
