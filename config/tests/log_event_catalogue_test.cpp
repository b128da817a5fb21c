/*
 * Tests the log event catalogue: lookups by number, by type and by name, the per-type tables, and
 * the rules the whole catalogue keeps. The expected values fit this pattern: an event number is a
 * type digit times 10000, plus 4000 for an SFTPS_ event, plus the event's index. Each type has a
 * table of event numbers that ends with 0, and each index sits in at most one table. The second
 * test walks every index and checks each table against the event names, the numbers and the order
 * of the entries.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "config/sections/log_event_catalogue.h"

namespace log_event_catalogue_test {

namespace {

// Kept in the same order as the letters "EWITD" below, so position t stands for type digit t + 1.
const EventType kTypes[] = {kEventError, kEventWarning, kEventInfo, kEventTrace, kEventDump};

// EventName's results fit a lookup by number % 1000: 30001 and 1 both reach index 1, and 44112
// reaches index 112. 1261 reaches index 261, which names nothing, and 0 or 1000 reach index 0,
// which also names nothing.
TEST(LogEventCatalogue, LookupEdgeCases) {
  struct NameCase {
    uint32_t number;
    const char* name;
  };
  for (const NameCase& c : std::vector<NameCase>{{30001, "SERVICE_CONFIGDESCRIPTION"},
                                                 {1, "SERVICE_CONFIGDESCRIPTION"},
                                                 {44112, "SFTPS_CLOSE"},
                                                 {0, "unrecognized event number"},
                                                 {261, "unrecognized event number"},
                                                 {1000, "unrecognized event number"},
                                                 {1261, "unrecognized event number"},
                                                 {3, "unrecognized event number"}})
    EXPECT_STREQ(EventName(c.number), c.name) << c.number;

  // Up to 9999 the type comes from the table holding the index: 28 gives Info even though 20028
  // gives Warning. Otherwise it comes from the ten-thousands digit, so digit 6 in 60001 is
  // unrecognized. Index 3 has no event.
  for (const NameCase& c : std::vector<NameCase>{{20028, "Warning"},
                                                 {28, "Info"},
                                                 {50194, "Dump"},
                                                 {194, "Trace"},
                                                 {60001, "unrecognized"},
                                                 {999, "unrecognized"},
                                                 {3, "unrecognized"},
                                                 {4, "Error"},
                                                 {1000, "unrecognized"}})
    EXPECT_STREQ(EventTypeName(c.number), c.name) << c.number;

  // Name lookup ignores letter case and accepts an optional LOG_<letter>_ prefix. A shared short
  // name gives its lowest index, so SFTPS_CLOSE gives 34111 while LOG_T_SFTPS_CLOSE gives 44112.
  // Inner spaces, a trailing space, an empty name and a bare prefix all give 0.
  for (const NameCase& c : std::vector<NameCase>{{34111, "SFTPS_CLOSE"},
                                                 {34111, "sftps_close"},
                                                 {34111, "Sftps_Close"},
                                                 {44112, "LOG_T_SFTPS_CLOSE"},
                                                 {10004, "log_e_service_bind_error"},
                                                 {20037, "LOGON_PWDNOTINCACHE"},
                                                 {40139, "SESSION_PROCESSEXITCODE"},
                                                 {0, "SERVICE BIND ERROR"},
                                                 {0, "LOG_E_SERVICE BIND_ERROR"},
                                                 {0, ""},
                                                 {0, "LOG_E_"},
                                                 {0, "SERVICE_BIND_ERROR "}})
    EXPECT_EQ(EventNumberFromName(c.name), c.number) << c.name;

  // FindEventInTable matches on the index alone, so both 4 and 20004 find 10004. Index 5 is not in
  // the error table, so it gives 0, and a type past the five known ones has no table.
  const uint32_t* errors = EventTypeTable(kEventError);
  EXPECT_EQ(FindEventInTable(errors, 4), 10004u);
  EXPECT_EQ(FindEventInTable(errors, 20004), 10004u);
  EXPECT_EQ(FindEventInTable(errors, 5), 0u);
  EXPECT_EQ(EventTypeTable(static_cast<EventType>(6)), nullptr);

  // Only a-z are raised, so the UTF-8 bytes of the accented letter pass through unchanged.
  EXPECT_EQ(UpperCaseAscii("abz_AZ09 \xC3\xA9"), "ABZ_AZ09 \xC3\xA9");
}

// The catalogue as a whole obeys its own rules: numbers from type digit and index,
// tables by name letter, table order, shared short names.
TEST(LogEventCatalogue, WholeCatalogueFollowsItsRules) {
  const std::string letters = "EWITD";
  // These four events are listed under a type whose digit differs from their own ten-thousands
  // digit.
  const std::set<uint32_t> digitMismatches = {20028, 20034, 50194, 50197};
  // emplace fails on a second insert of the same index, which is how an index held by two tables
  // is caught.
  std::map<uint32_t, char> tableOf;  // index -> letter of the table holding it
  std::vector<size_t> sizes;
  for (size_t t = 0; t < 5; ++t) {
    const uint32_t* table = EventTypeTable(kTypes[t]);
    sizes.push_back(EventTableLength(table));
    for (const uint32_t* p = table; *p != 0; ++p) {
      EXPECT_TRUE(tableOf.emplace(*p % 1000, letters[t]).second) << *p << " is in two tables";
      EXPECT_EQ(EventAtIndex(*p).number, *p) << "table entry " << *p << " is not the catalogue's number";
    }
  }
  // The sizes add up to 252, which matches the count of named events checked below.
  EXPECT_EQ(sizes, (std::vector<size_t>{33, 103, 78, 33, 5}));

  size_t events = 0;
  std::map<std::string, std::vector<uint32_t>> byShortName;
  std::set<std::string> fullNames;
  for (uint32_t index = 1; index <= kEventIndexCount; ++index) {
    const LogEvent& event = EventAtIndex(index);
    // An index with no name is a gap in the catalogue and must not appear in any table.
    if (event.fullName == nullptr) {
      EXPECT_EQ(tableOf.count(index), 0u) << index;
      continue;
    }
    ++events;
    const std::string full = event.fullName;
    // More than six characters guarantees that full[5] exists and that substr(6) leaves a short
    // name that is not empty.
    ASSERT_GT(full.size(), 6u);
    EXPECT_EQ(full.substr(0, 4), "LOG_");
    EXPECT_EQ(full[5], '_');
    EXPECT_EQ(full.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_"), std::string::npos) << full;
    EXPECT_TRUE(fullNames.insert(full).second) << full;
    const char letter = full[4];
    const std::string shortName = full.substr(6);
    EXPECT_EQ(shortName, EventName(index));
    byShortName[shortName].push_back(index);
    EXPECT_EQ(tableOf[index], letter) << full;

    // Worked example: LOG_T_SFTPS_CLOSE at index 112 gives sftp 4000 and digit 4 (T is the fourth
    // letter), so 4 * 10000 + 4000 + 112 = 44112.
    const uint32_t sftp = shortName.rfind("SFTPS_", 0) == 0 ? 4000 : 0;
    const uint32_t digit = static_cast<uint32_t>(letters.find(letter)) + 1;
    if (digitMismatches.count(event.number) != 0)
      EXPECT_NE(event.number / 10000, digit) << full;
    else
      EXPECT_EQ(event.number, digit * 10000 + sftp + index) << full;
    EXPECT_EQ(event.number % 10000, sftp + index) << full;
    EXPECT_EQ(EventNumberFromName(full), event.number) << full;
  }
  EXPECT_EQ(events, 252u);
  EXPECT_EQ(tableOf.size(), 252u);

  // Indexes are pushed in ascending order, so front() is the lowest index. The name lookup has to
  // return that index for a shared short name.
  std::map<std::string, std::vector<uint32_t>> shared;
  for (const auto& entry : byShortName)
    if (entry.second.size() > 1) {
      shared.insert(entry);
      EXPECT_EQ(EventNumberFromName(entry.first) % 1000, entry.second.front()) << entry.first;
    }
  const std::map<std::string, std::vector<uint32_t>> expectedShared = {
      {"LOGON_PWDNOTINCACHE", {37, 38}},   {"SFTPS_CLOSE", {111, 112}},    {"SFTPS_READ", {113, 114}},
      {"SFTPS_WRITE", {115, 116, 117}},    {"SFTPS_STAT", {118, 119}},     {"SFTPS_OPENDIR", {120, 121}},
      {"SFTPS_READDIR", {122, 123}},       {"SFTPS_REALPATH", {124, 125}}, {"SESSION_PROCESSEXITCODE", {139, 200}},
      {"SFTPS_CLOSE_CLEANUP", {203, 204}},
  };
  EXPECT_EQ(shared, expectedShared);

  // Ascending index order but for three moved runs.
  struct Moved {
    EventType type;
    std::vector<uint32_t> run;
    uint32_t after;
  };
  // Each table must equal its own indexes sorted, with the moved run taken out and put back right
  // after `after`. In the Warning table, for example, 57 and 58 follow 48.
  for (const Moved& m :
       std::vector<Moved>{{kEventWarning, {57, 58}, 48}, {kEventInfo, {28, 34}, 23}, {kEventTrace, {195, 196}, 184}}) {
    std::vector<uint32_t> indexes;
    for (const uint32_t* p = EventTypeTable(m.type); *p != 0; ++p) indexes.push_back(*p % 1000);
    std::vector<uint32_t> expected;
    for (uint32_t i : indexes)
      if (i != m.run[0] && i != m.run[1]) expected.push_back(i);
    std::sort(expected.begin(), expected.end());
    const auto at = std::find(expected.begin(), expected.end(), m.after);
    ASSERT_NE(at, expected.end());
    expected.insert(at + 1, m.run.begin(), m.run.end());
    EXPECT_EQ(indexes, expected) << "table of type " << m.type;
  }
  // The Error and Dump tables have no moved runs, so they must be in strictly ascending order.
  for (EventType type : {kEventError, kEventDump}) {
    std::vector<uint32_t> indexes;
    for (const uint32_t* p = EventTypeTable(type); *p != 0; ++p) indexes.push_back(*p % 1000);
    EXPECT_TRUE(std::is_sorted(indexes.begin(), indexes.end())) << type;
  }
}

}  // namespace

}  // namespace log_event_catalogue_test
