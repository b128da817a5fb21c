#include <gtest/gtest.h>

#include <string>

#include "evaluators/expression_result.h"
#include "evaluators/root_evaluator.h"
#include "evaluators/sorted_list_evaluator.h"
#include "list_elements.h"
#include "winplat/testing.h"

namespace sorted_list_model_test {

namespace {

using listtest::Binding;
using List = SortedListEvaluator<Binding>;

std::string Summary(List& list) {
  WString text;
  EXPECT_TRUE(list.GetSummary(text));
  return std::string(text.begin(), text.end());
}

// "id:port" of every entry in list order.
std::string Show(const List& list) {
  std::string out;
  for (uint32_t i = 0; i < list.Count(); ++i)
    out += (out.empty() ? "" : " ") + std::to_string(list.GetIdAt(i)) + ':' + std::to_string(list.GetAt(i).port);
  return out;
}

void Commit(List& list, uint32_t port) {
  list.GetNew()->port = port;
  ASSERT_EQ(list.NewCommit(), 0);
}

class SortedListModel : public ::testing::Test {
 protected:
  winplat::testing::FreshMachine machine;
};

Binding* NoBinding(const Binding*) { return nullptr; }

Binding* Port8080(const Binding* source) {
  auto* made = source != nullptr ? new Binding(*source) : new Binding;
  if (source == nullptr) made->port = 8080;
  return made;
}

TEST_F(SortedListModel, NewListWithoutDefaultEntry) {
  List list;
  WString type;
  EXPECT_EQ(list.GetTypeName(type), u"sorted list");
  EXPECT_EQ(Summary(list), "0 entries");
  EXPECT_TRUE(list.IsDefault());
  EXPECT_EQ(list.GetPageHeight(), 1);
  EXPECT_FALSE(list.IsMemberMap() || list.HasSubPages() || list.HasHelp() || list.UsesOwnDialog());
  EXPECT_EQ(list.MeasureLabelWidth(), 0);
  EXPECT_TRUE(list.ValidateMembers() && list.ReservedCheck(0, 0));
  RootEvaluator root(list);
  ExpressionResult count;
  count.m_value = 99;
  list.Query(u"Count", root, WString(), WString(), count);
  EXPECT_EQ(count.m_type, ExpressionResult::kNumber);
  EXPECT_EQ(count.m_value, 0u);
  Commit(list, 80);
  EXPECT_EQ(Summary(list), "1 entry");
  EXPECT_FALSE(list.IsDefault());
  Commit(list, 81);
  EXPECT_EQ(Summary(list), "2 entries");
  list.SetDefaults(true);
  EXPECT_EQ(Show(list), "");
}

TEST_F(SortedListModel, DefaultEntry) {
  List list;
  list.SetHasDefaultEntry(true);
  list.SetDefaults(false);
  EXPECT_EQ(Show(list), "1:22");
  EXPECT_TRUE(list.IsDefault());
  list.GetAt(0).port = 23;
  EXPECT_FALSE(list.IsDefault());
  list.SetDefaults(true);
  EXPECT_TRUE(list.IsDefault());
  Commit(list, 24);
  EXPECT_FALSE(list.IsDefault());

  // With a factory: its element is the default entry, id 1.
  List made;
  made.GetNew();
  made.EnableDefaultEntry(Port8080);
  EXPECT_EQ(Show(made), "1:8080");
  EXPECT_EQ(made.GetNewId(), 2u);
}

TEST_F(SortedListModel, PendingEntry) {
  List list;
  Binding* first = list.GetNew();
  EXPECT_EQ(list.GetNew(), first);
  EXPECT_EQ(list.GetNewId(), 1u);
  EXPECT_EQ(list.GetNewEvaluator(), static_cast<Evaluator*>(first));
  EXPECT_EQ(list.NewCommit(), 0);
  EXPECT_EQ(&list.GetAt(0), first);
  EXPECT_NE(list.GetNew(), first);
  EXPECT_EQ(list.GetNewId(), 2u);
  // Cleared pending entries use up their ids until the next Clear.
  list.NewClear();
  EXPECT_EQ(list.GetNewId(), 3u);
  list.Clear();
  EXPECT_EQ(Show(list), "");
  EXPECT_EQ(list.GetNewId(), 1u);
  // A commit that fails keeps the pending entry, which can be fixed and committed.
  Commit(list, 22);
  EXPECT_EQ(list.NewCommit(), 3);  // another default binding: content clash
  list.GetNew()->port = 2222;
  EXPECT_EQ(list.NewCommit(), 0);
  EXPECT_EQ(Show(list), "1:22 2:2222");
}

TEST_F(SortedListModel, CreateNewWithId) {
  const struct {
    uint32_t id;
    int result;
    bool pending;
  } cases[] = {{0, 1, false}, {5, 2, false}, {1000, 0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    List list;
    ASSERT_EQ(list.CreateNewWithId(5), 0);
    ASSERT_EQ(list.NewCommit(), 0);
    list.GetNew()->port = 99;
    EXPECT_EQ(list.CreateNewWithId(c.id), c.result);
    uint32_t highest = list.HighestId();
    EXPECT_EQ(highest, 6u);  // not raised before the commit
    if (!c.pending) {
      // The earlier pending entry is gone: a fresh one is at its defaults.
      EXPECT_EQ(list.GetNew()->port, 22u);
      continue;
    }
    EXPECT_EQ(list.GetNewId(), 1000u);
    list.GetNew()->port = 1;
    EXPECT_EQ(list.NewCommit(), 0);
    EXPECT_EQ(list.HighestId(), 1000u);
    EXPECT_EQ(list.GetNewId(), 1001u);
    EXPECT_EQ(Show(list), "1000:1 5:22");
  }
}

TEST_F(SortedListModel, NoPendingEntryWhenNoneCanBeMade) {
  // The factory yields nothing.
  List list;
  list.SetFactory(NoBinding);
  EXPECT_EQ(list.GetNew(), nullptr);
  EXPECT_EQ(list.GetNewId(), 0u);
  EXPECT_EQ(list.NewCommit(), 4);
  EXPECT_EQ(list.CreateNewWithId(3), 4);
  EXPECT_EQ(Show(list), "");
  // The last id is taken: no fresh id.
  List full;
  ASSERT_EQ(full.CreateNewWithId(UINT32_MAX), 0);
  ASSERT_EQ(full.NewCommit(), 0);
  EXPECT_EQ(full.GetNew(), nullptr);
  EXPECT_EQ(full.NewCommit(), 4);
  EXPECT_EQ(Show(full), "4294967295:22");
}

TEST_F(SortedListModel, Assignment) {
  List source;
  for (uint32_t id : {2u, 5u, 9u}) {
    ASSERT_EQ(source.CreateNewWithId(id), 0);
    source.GetNew()->port = id * 10;
    ASSERT_EQ(source.NewCommit(), 0);
  }
  for (int i = 0; i < 3; ++i) source.NewClear(), source.GetNew();  // ids up to 12 handed out
  source.NewClear();

  List copy(source);
  EXPECT_EQ(Show(copy), "2:20 5:50 9:90");
  EXPECT_EQ(copy.GetNewId(), 10u);
  copy = copy;
  EXPECT_EQ(Show(copy), "2:20 5:50 9:90");
  EXPECT_EQ(copy.GetNewId(), 10u);

  // The pending entry is copied with its id; the flag is not.
  source.GetNew()->port = 7;
  List target;
  target.SetHasDefaultEntry(true);
  target.SetDefaults(true);
  target = source;
  EXPECT_EQ(target.GetNewId(), 13u);
  EXPECT_EQ(target.GetNew()->port, 7u);
  EXPECT_NE(target.GetNew(), source.GetNew());
  EXPECT_TRUE(target.HasDefaultEntry());

  // An empty source empties a list with a default entry.
  List empty;
  target = empty;
  EXPECT_EQ(Show(target), "");
  EXPECT_EQ(target.GetNewId(), 1u);

  // A list that failed keeps its entries; only its pending entry follows the source.
  List broken;
  broken.SetFactory(NoBinding);
  broken = source;
  EXPECT_EQ(broken.AllocFailure(), sizeof(Binding));
  List failed;
  Commit(failed, 40);
  failed = broken;
  EXPECT_EQ(failed.AllocFailure(), sizeof(Binding));
  EXPECT_EQ(Show(failed), "1:40");
  failed = copy;
  EXPECT_EQ(Show(failed), "1:40");
  EXPECT_EQ(failed.GetNewId(), 10u);
}

TEST_F(SortedListModel, AssignmentThroughTheFactory) {
  List source;
  Commit(source, 1);
  source.GetNew();
  List target;
  target.SetFactory(Port8080);
  target = source;
  EXPECT_EQ(Show(target), "1:1");
  EXPECT_EQ(target.GetNew()->port, 22u);  // a copy keeps the source's value
  // Without an element for the pending entry, the target has none and records the size.
  List none;
  none.SetFactory(NoBinding);
  none = List();
  EXPECT_EQ(none.AllocFailure(), 0u);
  none = source;
  EXPECT_EQ(none.AllocFailure(), sizeof(Binding));
  EXPECT_EQ(none.GetNew(), nullptr);
}

// Only the leak checker of the sanitizer build can fail this: each list owns a pending
// entry and two entries, and deleting it through either base frees all three.
TEST_F(SortedListModel, LeakCheckerOnlyDestroyedThroughEitherInterface) {
  auto make = [] {
    auto* list = new List;
    Commit(*list, 1);
    Commit(*list, 2);
    list->GetNew();
    return list;
  };
  EntryList<Binding>* asEntries = make();
  delete asEntries;
  Evaluator* asEvaluator = make();
  delete asEvaluator;
}

}  // namespace

}  // namespace sorted_list_model_test
