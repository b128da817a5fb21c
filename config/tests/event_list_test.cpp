/*
 * Tests for the event list section. A new list has the info level on. Instructions set flags by
 * log level, by a "List" string of 0s and 1s, by type, or one event at a time by name or number.
 * Queries give help, listings, single settings and the events of each type. Replaying the "%"
 * listing rebuilds the same flags, and the direct calls cover number-to-index mapping, Include and
 * copies. Expected flag strings come from the event type tables through FlagsOfTypes and WithFlag,
 * and the lists are read back through a Driver's "List" query.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "VoRarEzu/structured_exception.h"
#include "config/sections/event_list.h"
#include "config/sections/log_event_catalogue.h"
#include "config_test_util.h"
#include "winplat/testing.h"

namespace event_list_test {

namespace {

using cfgtest::Driver;
using winplat::testing::FreshMachine;

// The "List" string with the events of the given type tables on, the others off;
// indexes without an event are on, as in a new list.
std::string FlagsOfTypes(std::initializer_list<EventType> onTypes) {
  // Starts with every flag on, so indexes that no type table lists stay '1', as they are in a new
  // list.
  std::string flags(EventList::kFlagCount, '1');
  // These are the five type tables the flags are built from.
  for (EventType type : {kEventError, kEventWarning, kEventInfo, kEventTrace, kEventDump}) {
    bool on = false;
    for (EventType t : onTypes) on = on || t == type;
    // Each table ends with a 0 entry. The last three digits of an entry give the 1-based index, so
    // 34110 gives 110 and writes position 109.
    for (const uint32_t* p = EventTypeTable(type); *p != 0; ++p) flags[*p % 1000 - 1] = on ? '1' : '0';
  }
  return flags;
}

// Error, warning and info events are on, and trace and dump events are off.
const std::string kDefaultFlags = FlagsOfTypes({kEventError, kEventWarning, kEventInfo});

// Takes a 1-based index, the same index the bare-number instructions use, so index 110 changes
// flags[109].
std::string WithFlag(std::string flags, uint32_t index, char value) {
  flags[index - 1] = value;
  return flags;
}

TEST(EventList, NewListIsTheInfoLevel) {
  FreshMachine machine;
  EventList list;
  Driver driver(list);
  const std::string flags = driver.Text("List");
  // The list has 260 flags, one per index from 1 to 260.
  ASSERT_EQ(flags.size(), 260u);
  EXPECT_EQ(flags, kDefaultFlags);
  // 214 flags come from the three on-types, and 8 are the event-less indexes checked on the next
  // line.
  EXPECT_EQ(std::count(flags.begin(), flags.end(), '1'), 214 + 8);
  for (uint32_t index : {3u, 24u, 86u, 87u, 88u, 89u, 91u, 92u}) EXPECT_EQ(flags[index - 1], '1') << index;
  EXPECT_TRUE(list.IsDefault());
  WString type;
  EXPECT_EQ(list.GetTypeName(type), u"event list");
  WString summary = u"x";
  // GetSummary reports false and clears the text it was given.
  EXPECT_FALSE(list.GetSummary(summary));
  EXPECT_TRUE(summary.empty());
  EXPECT_EQ(list.FlagCount(), 260u);
  // IsSet takes a full event number and ignores all but the low three digits when it finds the
  // flag.
  EXPECT_TRUE(list.IsSet(10004));
  EXPECT_FALSE(list.IsSet(40044));
}

// Each case starts from a new list, runs the "before" lines, then checks the instruction's error
// text and the resulting "List". Every failing case expects kDefaultFlags, so the failing
// instructions shown leave the flags unchanged.
TEST(EventList, Instructions) {
  struct Case {
    std::vector<std::string> before;
    std::string instruction;
    std::string error;  // "(no error)" when it succeeds
    std::string flags;  // the "List" afterwards
  };
  const std::string allOn(260, '1');
  // Error and warning events are on, and info is off.
  const std::string noInfo = FlagsOfTypes({kEventError, kEventWarning});
  // Info is off except index 110, which the cases below reach by short name, by full name, by full
  // number and by bare index.
  const std::string opened = WithFlag(noInfo, 110, '1');
  const std::string cannot = "' could not be interpreted";
  const std::string setting = "': argument must be a valid event setting";
  // Level names are case-sensitive and must be unquoted. Levels 0 to 4 set flags, while "custom"
  // and 9 keep the current flags. A short "List" string sets only its leading flags, and
  // characters past 260 are not applied.
  const std::vector<Case> cases = {
      {{}, "SetToLogLevel logLevelEWITD", "(no error)", allOn},
      {{}, "SetToLogLevel 4", "(no error)", allOn},
      {{}, "SetToLogLevel 0", "(no error)", FlagsOfTypes({kEventError})},
      {{},
       "SetToLogLevel logLevelEWIT",
       "(no error)",
       FlagsOfTypes({kEventError, kEventWarning, kEventInfo, kEventTrace})},
      {{"AllInfo off"}, "SetToLogLevel logLevelCustom", "(no error)", noInfo},
      {{"AllInfo off"}, "SetToLogLevel 9", "(no error)", noInfo},
      {{},
       "SetToLogLevel 7",
       "EventList: Instruction 'SetToLogLevel 7': argument must be a valid LogLevel value",
       kDefaultFlags},
      {{},
       "SetToLogLevel LogLevelE",
       "EventList: Instruction 'SetToLogLevel LogLevelE': argument must be a valid LogLevel value",
       kDefaultFlags},
      {{},
       "SetToLogLevel \"logLevelE\"",
       "EventList: Instruction 'SetToLogLevel \"logLevelE\"': argument must be a valid LogLevel value",
       kDefaultFlags},
      {{}, "List \"0000000000\"", "(no error)", std::string(10, '0') + kDefaultFlags.substr(10)},
      {{}, "List \"" + std::string(270, '1') + "\"", "(no error)", allOn},
      {{}, "List \"\"", "EventList: Instruction 'List \"\"': missing event-list argument", kDefaultFlags},
      {{},
       "List \"0120\"",
       "EventList: Instruction 'List \"0120\"': invalid characters in event-list argument",
       kDefaultFlags},
      {{},
       "List \"" + std::string(265, '0') + "2\"",
       "EventList: Instruction 'List \"" + std::string(265, '0') + "2\"': invalid characters in event-list argument",
       kDefaultFlags},
      {{}, "List 5", "EventList: Instruction 'List 5': invalid argument type", kDefaultFlags},
      {{}, "List", "EventList: Input 'List': RootEvaluator: expression is empty", kDefaultFlags},
      {{}, "AllTrace 1", "(no error)", FlagsOfTypes({kEventError, kEventWarning, kEventInfo, kEventTrace})},
      {{}, "AllTrace on", "(no error)", FlagsOfTypes({kEventError, kEventWarning, kEventInfo, kEventTrace})},
      {{}, "AllDump on", "(no error)", FlagsOfTypes({kEventError, kEventWarning, kEventInfo, kEventDump})},
      {{}, "AllErrors 0", "(no error)", FlagsOfTypes({kEventWarning, kEventInfo})},
      {{}, "AllWarnings off", "(no error)", FlagsOfTypes({kEventError, kEventInfo})},
      {{}, "AllTrace On", "EventList: Instruction 'AllTrace On" + setting, kDefaultFlags},
      {{}, "AllTrace 2", "EventList: Instruction 'AllTrace 2" + setting, kDefaultFlags},
      {{}, "AllTrace \"on\"", "EventList: Instruction 'AllTrace \"on\"" + setting, kDefaultFlags},
      {{"AllInfo off"}, "sftps_open on", "(no error)", opened},
      {{"AllInfo off"}, "LOG_I_SFTPS_OPEN on", "(no error)", opened},
      {{"AllInfo off"}, "34110 on", "(no error)", opened},
      {{"AllInfo off"}, "110 1", "(no error)", opened},
      {{}, "1001 off", "(no error)", WithFlag(kDefaultFlags, 1, '0')},
      {{}, "3 off", "(no error)", WithFlag(kDefaultFlags, 3, '0')},
      {{}, "SFTPS_CLOSE off", "(no error)", WithFlag(kDefaultFlags, 111, '0')},
      {{}, "LOG_T_SFTPS_CLOSE on", "(no error)", WithFlag(kDefaultFlags, 112, '1')},
      {{}, "261 on", "EventList: Instruction '261 on" + cannot, kDefaultFlags},
      {{}, "1000 on", "EventList: Instruction '1000 on" + cannot, kDefaultFlags},
      {{}, "0 on", "EventList: Instruction '0 on" + cannot, kDefaultFlags},
      {{}, "12abc on", "EventList: Instruction '12abc on" + cannot, kDefaultFlags},
      {{}, "NO_SUCH_EVENT on", "EventList: Instruction 'NO_SUCH_EVENT on" + cannot, kDefaultFlags},
      {{}, "SFTPS_OPEN maybe", "EventList: Instruction 'SFTPS_OPEN maybe" + setting, kDefaultFlags},
      {{"AllErrors off", "AllDump on", "List \"0\""}, "SetDefaults", "(no error)", kDefaultFlags},
  };
  // One fresh machine is shared by all the cases.
  FreshMachine machine;
  for (const Case& c : cases) {
    // A new list for each case keeps earlier instructions from reaching later ones.
    EventList list;
    Driver driver(list);
    for (const std::string& line : c.before) driver.Run(line);
    EXPECT_EQ(driver.RunError(c.instruction), c.error) << c.instruction;
    EXPECT_EQ(driver.Text("List"), c.flags) << c.instruction;
  }
}

TEST(EventList, Queries) {
  FreshMachine machine;
  EventList list;
  Driver driver(list);

  // The help text starts with the instructions and ends with the LogLevel enumeration.
  const std::string help = driver.Text("?");
  EXPECT_EQ(
      help.rfind("Instructions:\r\n  List <event-list>, event-list = a string of 0|1 corresponding to events\r\n", 0),
      0u);
  EXPECT_NE(help.find("  <event-number> - retrieves the setting for the specified event\r\n"
                      "LogLevel enumeration type:\r\n  logLevelE (0), "),
            std::string::npos);
  EXPECT_EQ(std::count(help.begin(), help.end(), '\n'), 19 + 2);

  // A default list's changed listing is just "SetDefaults" followed by CRLF.
  EXPECT_EQ(driver.Text("%"), "SetDefaults\r\n");
  // The full listing is one "List" line quoting all 260 flags.
  EXPECT_EQ(driver.Text("*"), "List \"" + kDefaultFlags + "\"\r\n");
  EXPECT_EQ(driver.Ask("*").m_type, ExpressionResult::kString);

  // A query for a single event answers with an on/off literal, and names are matched without
  // regard to case.
  const ExpressionResult bind = driver.Ask("SERVICE_BIND_ERROR");
  EXPECT_EQ(bind.m_type, ExpressionResult::kLiteral);
  EXPECT_EQ(cfgtest::Narrow(bind.m_text), "on");
  EXPECT_EQ(driver.Text("log_t_logon_homedir_willnotmap"), "off");
  // A number alone is a value to the language; the tree passes it on as a path part.
  RootEvaluator root(list);
  ExpressionResult numbered;
  // The number is passed directly as the path, as the tree passes it. Index 44 is off by default,
  // and index 4 is on.
  list.Query(u"40044", root, u"", u"", numbered);
  EXPECT_EQ(cfgtest::Narrow(numbered.m_text), "off");
  list.Query(u"1004", root, u"", u"", numbered);
  EXPECT_EQ(cfgtest::Narrow(numbered.m_text), "on");
  // 261 is beyond the last index, so it fails.
  EXPECT_EQ(cfgtest::ErrorOf([&] { list.Query(u"261", root, u"", u"", numbered); }),
            "EventList: Expression '261' could not be interpreted");
  EXPECT_EQ(driver.AskError("Nothing"), "EventList: Expression 'Nothing' could not be interpreted");

  // Each line is "[index] NAME". The ErrorEvents listing has 33 lines, one for each error event.
  const std::string errors = driver.Text("ErrorEvents");
  EXPECT_EQ(errors.rfind("[004] SERVICE_BIND_ERROR\r\n[007] SERVICE_REGISTRYIOFAILURE\r\n", 0), 0u);
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 33);
  const std::string info = driver.Text("InfoEvents");
  EXPECT_NE(info.find("[023] CONNECTION_CODEFAIRY\r\n[028] LOGON_FAILED_EMPTYUSERNAME\r\n[034] "), std::string::npos);
  EXPECT_EQ(driver.Text("DumpEvents"),
            "[190] SESSION_PKENC_OUTPACKETS\r\n[191] SESSION_PKENC_OUTPACKETDATA\r\n"
            "[192] SESSION_PKDEC_INPACKETS\r\n[193] SESSION_PKDEC_INPACKETDATA\r\n[252] LOGON_USERAUTH\r\n");
  for (const char* query : {"WarningEvents", "TraceEvents"})
    EXPECT_EQ(driver.Ask(query).m_type, ExpressionResult::kString) << query;

  // After this, the changed listing holds the 33 error events, each set to off.
  driver.Run("AllErrors off");
  const std::string changed = driver.Text("%");
  EXPECT_EQ(changed.rfind("SetDefaults\r\nSERVICE_BIND_ERROR off\r\nSERVICE_REGISTRYIOFAILURE off\r\n", 0), 0u);
  // The count is the "SetDefaults" line plus the 33 error events.
  EXPECT_EQ(std::count(changed.begin(), changed.end(), '\n'), 1 + 33);

  // With a prefix the lines carry it and "SetDefaults" is left out.
  ExpressionResult prefixed;
  // With the "  " prefix, the listing begins directly with the first changed event.
  list.Query(u"%", root, u"", u"  ", prefixed);
  EXPECT_EQ(cfgtest::Narrow(prefixed.m_text).rfind("  SERVICE_BIND_ERROR off\r\n", 0), 0u);
  list.Query(u"*", root, u"", u"    ", prefixed);
  EXPECT_EQ(cfgtest::Narrow(prefixed.m_text).rfind("    List \"1", 0), 0u);
}

// Whatever the instructions did, the "%" answer replayed on a new list restores every
// flag, also of events whose short name another event shares and of indexes without
// an event.
TEST(EventList, ChangedListingReplaysExactly) {
  FreshMachine machine;
  // A fixed seed makes every run execute the same random rounds.
  std::mt19937 random(20261212);
  const std::vector<std::string> fixed = {
      "LOG_T_SFTPS_CLOSE on", "LOG_T_SFTPS_WRITE on",        "LOG_W_SESSION_PROCESSEXITCODE off", "3 off", "92 off",
      "AllDump on",           "LOG_T_SFTPS_CLOSE_CLEANUP on"};
  for (int round = 0; round < 20; ++round) {
    EventList list;
    Driver driver(list);
    if (round == 0) {
      for (const std::string& line : fixed) driver.Run(line);
    } else {
      for (int i = 0; i < 40; ++i) {
        // The indexes run from 1 to 260.
        const uint32_t index = 1 + random() % 260;
        driver.Run(std::to_string(index) + (random() % 2 ? " on" : " off"));
      }
      // Every third random round ends with a level from 0 to 4, which overwrites the per-event
      // changes made before it.
      if (round % 3 == 0) driver.Run("SetToLogLevel " + std::to_string(random() % 5));
    }
    const std::string flags = driver.Text("List");
    EventList replayed;
    Driver again(replayed);
    const std::string script = driver.Text("%");
    size_t at = 0;
    // Splits the script at CRLF. Every line ends with one, so no text is left over.
    for (size_t end; (end = script.find("\r\n", at)) != std::string::npos; at = end + 2)
      again.Run(script.substr(at, end - at));
    EXPECT_EQ(again.Text("List"), flags) << "round " << round << "\n" << script;
  }
}

TEST(EventList, DirectOperations) {
  EventList list;
  struct IndexCase {
    uint32_t number;
    int position;  // -1: access violation
  };
  // The low three digits give the index. A low part of 0 or above 260, as in 1000 or 999, throws
  // instead.
  for (const IndexCase& c : {IndexCase{1, 0}, IndexCase{10260, 259}, IndexCase{1001, 0}, IndexCase{34110, 109},
                             IndexCase{0, -1}, IndexCase{261, -1}, IndexCase{1000, -1}, IndexCase{999, -1}}) {
    if (c.position < 0) {
      EXPECT_THROW(EventList::EventIndex(c.number), SE_AccessViolation) << c.number;
      EXPECT_THROW(list.IsSet(c.number), SE_AccessViolation) << c.number;
    } else {
      EXPECT_EQ(EventList::EventIndex(c.number), static_cast<uint32_t>(c.position)) << c.number;
    }
  }
  // NumberOfIndex returns the 1-based index without any type digits.
  EXPECT_EQ(EventList::NumberOfIndex(259), 260u);

  list.SetAll(false);
  EXPECT_FALSE(list.IsDefault());
  for (uint32_t i = 0; i < list.FlagCount(); ++i) ASSERT_EQ(list.Flags()[i], 0);
  EventList levels;
  levels.SetToLogLevel(0);
  // Include turns on the flags that are set in the source and turns nothing off. Level 0 leaves
  // warnings off, so 20002 stays off.
  list.Include(levels);
  EXPECT_TRUE(list.IsSet(10004));
  EXPECT_FALSE(list.IsSet(20002));
  EXPECT_TRUE(list.IsSet(3));  // no event, but on in the source
  // The last two arguments 0, 0 place no range limit, so the whole warning table is turned on.
  list.SetEventsInTable(EventTypeTable(kEventWarning), true, 0, 0);
  EXPECT_TRUE(list.IsSet(20002));
  // Indexes 1 to 100 are skipped, so index 2 keeps its flag and index 102 is turned off.
  list.SetEventsInTable(EventTypeTable(kEventWarning), false, 1, 100);  // 1..100 excluded
  EXPECT_TRUE(list.IsSet(20002));
  EXPECT_FALSE(list.IsSet(20102));
  list.SetAll(true);
  // Including level 0 does not clear dump flags that are already on.
  list.Include(levels);
  EXPECT_TRUE(list.IsSet(50190));

  EventList copy(list);
  EXPECT_TRUE(copy.IsSet(50190));
  // SetDefaults(false) brings back the info-level flags.
  copy.SetDefaults(false);
  EXPECT_TRUE(copy.IsDefault());
  copy = list;
  EXPECT_TRUE(copy.IsSet(50190));

  // Puts nonzero window words and template bytes on the source, so the checks that follow can tell
  // what copies carry.
  list.EditorWindows().fill(7);
  list.DialogTemplateBytes().PushBack(1);
  // Copies keep the flags but never the source's window handles.
  EventList copied(list);
  EventList assigned;
  assigned = list;
  for (const EventList* c : {&copied, &assigned}) {
    EXPECT_TRUE(c->IsSet(50190));
    for (UINT_PTR word : const_cast<EventList*>(c)->EditorWindows()) EXPECT_EQ(word, 0u);
  }
  // ResetEditor returns 0 and also clears the list's own window words.
  EXPECT_EQ(list.ResetEditor(), 0);
  for (UINT_PTR word : list.EditorWindows()) EXPECT_EQ(word, 0u);
}

}  // namespace

}  // namespace event_list_test
