#include "evaluators/entry_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "VoRarEzu/containers/nocrt_alloc.h"
#include "list_elements.h"
#include "winplat/testing.h"

namespace entry_list_test {

namespace {

using listtest::Binding;
using listtest::Rule;
using Bindings = EntryList<Binding>;
using Holder = Bindings::Holder;

// "id:port" of every entry in list order (interfaces as "a.b.c.d/" when set).
template <class List>
std::string Show(const List& list) {
  std::string out;
  for (uint32_t i = 0; i < list.Count(); ++i) {
    const Binding& b = list.GetAt(i);
    if (!out.empty()) out += ' ';
    out += std::to_string(list.GetIdAt(i)) + ':';
    if (b.iface != 0) out += std::to_string(b.iface >> 24) + "." + std::to_string(b.iface & 0xFF) + "/";
    out += std::to_string(b.port);
  }
  return out;
}

int Insert(Bindings& list, uint32_t id, uint32_t iface, uint32_t port) {
  Holder* holder = Bindings::NewHolder(id, new Binding(iface, port));
  int status = -1;
  list.InsertWithId(status, holder);
  if (status != 0) Bindings::DestroyHolder(holder);
  return status;
}

class EntryListTest : public ::testing::Test {
 protected:
  void TearDown() override { NoCrtFailAllocations(0); }
  winplat::testing::FreshMachine machine;
};

TEST_F(EntryListTest, InsertsKeepSortOrderIdsAndContentRule) {
  const uint32_t kA = 0x0A000001;  // 10.0.0.1
  const uint32_t kB = 0x0A000002;  // 10.0.0.2
  struct Step {
    uint32_t id, iface, port;
    int status;
    uint32_t highest;
    const char* after;
  };
  const Step steps[] = {
      {5, 0, 30, 0, 5, "5:30"},
      {3, 0, 10, 0, 5, "3:10 5:30"},
      {9, 0, 20, 0, 9, "3:10 9:20 5:30"},
      // The id is checked before the order: 2 although port 40 would sort elsewhere.
      {5, 0, 40, 2, 9, "3:10 9:20 5:30"},
      // Two set, different interfaces may share a port.
      {12, kA, 50, 0, 12, "3:10 9:20 5:30 12:10.1/50"},
      {13, kB, 50, 0, 13, "3:10 9:20 5:30 12:10.1/50 13:10.2/50"},
      // Content clashes give 3 before the id and the order are looked at.
      {20, kB, 50, 3, 13, "3:10 9:20 5:30 12:10.1/50 13:10.2/50"},
      {3, 0, 10, 3, 13, "3:10 9:20 5:30 12:10.1/50 13:10.2/50"},
      {14, 0, 50, 3, 13, "3:10 9:20 5:30 12:10.1/50 13:10.2/50"},
  };
  Bindings list;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.after);
    EXPECT_EQ(Insert(list, s.id, s.iface, s.port), s.status);
    EXPECT_EQ(list.HighestId(), s.highest);
    EXPECT_EQ(Show(list), s.after);
  }
  int status = -1;
  auto* entry = new Binding(0, 99);
  list.InsertNew(status, entry);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(Show(list), "3:10 9:20 5:30 14:99 12:10.1/50 13:10.2/50");
  EXPECT_EQ(list.FindIndexById(14), 3);
  EXPECT_EQ(list.FindIndexById(99), -1);
  EXPECT_EQ(&list.GetAt(3), entry);
}

TEST_F(EntryListTest, EqualInOrderStillRaisesHighestId) {
  EntryList<Rule> list;
  int status = -1;
  Rule* first = new Rule(1, 2);
  list.InsertNew(status, first);
  ASSERT_EQ(status, 0);
  auto* holder = EntryList<Rule>::NewHolder(50, new Rule(1, 2));
  list.InsertWithId(status, holder);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(list.HighestId(), 50u);
  EntryList<Rule>::DestroyHolder(holder);
  // The refused entry of InsertNew stays the caller's; its id is used up.
  Rule duplicate(1, 2);
  list.InsertNew(status, &duplicate);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(list.HighestId(), 51u);
  EXPECT_EQ(list.Count(), 1u);
}

TEST_F(EntryListTest, Reposition) {
  struct Case {
    const char* name;
    uint32_t index;
    uint32_t iface, port;  // the entry's new values
    int result;
    bool handedOut;
    const char* after;
  };
  const Case cases[] = {
      {"still between its neighbours", 1, 0, 25, 0, false, "1:10 2:25 3:30"},
      {"moves to the end", 0, 0, 40, 1, false, "2:20 3:30 1:40"},
      {"moves to the front", 2, 0, 5, 1, false, "3:5 1:10 2:20"},
      {"equal to its right neighbour", 1, 0, 30, -1, true, "1:10 3:30"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bindings list;
    Insert(list, 1, 0, 10);
    Insert(list, 2, 0, 20);
    Insert(list, 3, 0, 30);
    Binding& entry = list.GetAt(c.index);
    entry.iface = c.iface;
    entry.port = c.port;
    Holder* out = nullptr;
    EXPECT_EQ(list.Reposition(c.index, out), c.result);
    EXPECT_EQ(out != nullptr, c.handedOut);
    if (out != nullptr) {
      EXPECT_EQ(out->entry, &entry);
    }
    EXPECT_EQ(Show(list), c.after);
    Bindings::DestroyHolder(out);
  }
}

TEST_F(EntryListTest, RepositionEqualInSortOrderHandsOut) {
  // Rules have no content rule: an equal neighbour or a far equal entry gives -2.
  const struct {
    uint32_t index, from;
    const char* after;
  } cases[] = {{0, 3, "3 4"}, {2, 1, "1 3"}, {0, 4, "3 4"}};
  for (const auto& c : cases) {
    EntryList<Rule> list;
    for (uint32_t from : {1u, 3u, 4u}) {
      int status = -1;
      list.InsertNew(status, new Rule(from, 9));
    }
    list.GetAt(c.index).from = c.from;
    EntryList<Rule>::Holder* out = nullptr;
    EXPECT_EQ(list.Reposition(c.index, out), -2) << c.index << " " << c.from;
    ASSERT_NE(out, nullptr);
    std::string shown;
    for (uint32_t i = 0; i < list.Count(); ++i) shown += (i ? " " : "") + std::to_string(list.GetAt(i).from);
    EXPECT_EQ(shown, c.after);
    EntryList<Rule>::DestroyHolder(out);
  }
}

TEST_F(EntryListTest, DeleteAllEraseAndIdExhaustion) {
  Bindings list;
  Insert(list, 7, 0, 10);
  Insert(list, 8, 0, 20);
  list.EraseAt(0);
  EXPECT_EQ(Show(list), "8:20");
  list.DeleteAll();
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(list.NewId(), 1u);

  // After the last id no fresh id is made: InsertNew refuses with 4.
  EXPECT_EQ(Insert(list, UINT32_MAX, 0, 30), 0);
  EXPECT_EQ(list.NewId(), 0u);
  Binding spare(0, 40);
  int status = -1;
  list.InsertNew(status, &spare);
  EXPECT_EQ(status, 4);
  EXPECT_EQ(list.HighestId(), UINT32_MAX);
  EXPECT_EQ(Show(list), "4294967295:30");
}

Binding* NullFactory(const Binding*) { return nullptr; }

Binding* PortPlusOneFactory(const Binding* source) {
  auto* made = source != nullptr ? new Binding(*source) : new Binding;
  made->port += 1;
  return made;
}

TEST_F(EntryListTest, CopyFrom) {
  Bindings source;
  Insert(source, 2, 0, 10);
  Insert(source, 5, 0, 20);
  Insert(source, 9, 0, 30);
  source.NewId();  // the source handed out 10 and 11 since
  source.NewId();

  Bindings copy(source);
  EXPECT_EQ(Show(copy), "2:10 5:20 9:30");
  EXPECT_EQ(copy.HighestId(), 9u);
  EXPECT_NE(&copy.GetAt(0), &source.GetAt(0));
  EXPECT_EQ(copy.NewId(), 10u);

  copy.CopyFrom(copy);
  EXPECT_EQ(Show(copy), "2:10 5:20 9:30");
  EXPECT_EQ(copy.HighestId(), 10u);

  // Clones come from the destination's factory.
  Bindings viaFactory;
  viaFactory.SetFactory(PortPlusOneFactory);
  Insert(viaFactory, 1, 0, 99);
  viaFactory.CopyFrom(source);
  EXPECT_EQ(Show(viaFactory), "2:11 5:21 9:31");

  // A failed clone records the element's size and keeps nothing of the copy after it.
  Bindings failing;
  failing.SetFactory(NullFactory);
  Insert(failing, 4, 0, 50);
  failing.CopyFrom(source);
  EXPECT_EQ(failing.AllocFailure(), sizeof(Binding));
  EXPECT_EQ(Show(failing), "");
  // A list that failed takes no copy; a failed source passes its failure on.
  Bindings target;
  Insert(target, 1, 0, 70);
  failing.SetFactory(nullptr);
  failing.CopyFrom(source);
  EXPECT_EQ(Show(failing), "");
  target.CopyFrom(failing);
  EXPECT_EQ(target.AllocFailure(), sizeof(Binding));
  EXPECT_EQ(Show(target), "1:70");
}

TEST_F(EntryListTest, AllocationFailures) {
  Bindings source;
  Insert(source, 2, 0, 10);
  Insert(source, 5, 0, 20);

  // The second holder cannot be had: one entry copied, the holder's size recorded.
  Bindings holderFails;
  NoCrtFailAllocations(1, 2);  // first holder, the vector, then the second holder
  holderFails.CopyFrom(source);
  NoCrtFailAllocations(0);
  EXPECT_EQ(holderFails.AllocFailure(), sizeof(Holder));
  EXPECT_EQ(Show(holderFails), "2:10");

  // The vector cannot grow: status 4, the failure kept, the entries freed with the list.
  Bindings growFails;
  Insert(growFails, 1, 0, 10);
  Insert(growFails, 2, 0, 20);  // capacity 2
  Holder* holder = Bindings::NewHolder(3, new Binding(0, 30));
  int status = -1;
  NoCrtFailAllocations(1);
  growFails.InsertWithId(status, holder);
  NoCrtFailAllocations(0);
  EXPECT_EQ(status, 4);
  EXPECT_NE(growFails.AllocFailure(), 0u);
  Bindings::DestroyHolder(holder);

  // No holder for InsertNew: 4, and the entry stays the caller's.
  Bindings noHolder;
  Binding entry(0, 1);
  NoCrtFailAllocations(1);
  noHolder.InsertNew(status, &entry);
  NoCrtFailAllocations(0);
  EXPECT_EQ(status, 4);
  EXPECT_TRUE(noHolder.IsEmpty());
}

TEST_F(EntryListTest, CreateEntry) {
  Bindings list;
  Binding source(0x0A000001, 80);
  std::unique_ptr<Binding> plain(list.CreateEntry(nullptr));
  std::unique_ptr<Binding> copy(list.CreateEntry(&source));
  EXPECT_EQ(plain->port, 22u);
  EXPECT_EQ(copy->iface, source.iface);
  EXPECT_EQ(copy->port, 80u);
  list.SetFactory(PortPlusOneFactory);
  std::unique_ptr<Binding> made(list.CreateEntry(&source));
  EXPECT_EQ(made->port, 81u);
  list.SetFactory(NullFactory);
  EXPECT_EQ(list.CreateEntry(nullptr), nullptr);
}

TEST_F(EntryListTest, UniquenessTests) {
  Bindings list;
  Insert(list, 1, 0, 10);
  Insert(list, 2, 0, 20);
  const Binding& first = list.GetAt(0);
  EXPECT_TRUE(list.IsUniqueInSortOrder(first));  // itself is skipped
  EXPECT_TRUE(list.IsUniqueContent(first));
  EXPECT_FALSE(list.IsUniqueInSortOrder(Binding(0, 20)));
  EXPECT_TRUE(list.IsUniqueInSortOrder(Binding(0, 15)));
  EXPECT_FALSE(list.IsUniqueContent(Binding(0x0A000001, 20)));
  EXPECT_TRUE(list.IsUniqueContent(Binding(0x0A000001, 21)));
}

}  // namespace

}  // namespace entry_list_test
