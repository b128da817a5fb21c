/*
 * Tests how LoggingSettings decides whether an event number goes to the Event Log and whether it
 * goes to the log file. The decision depends on the target's on/off flag, its level and, at the
 * custom level, its event list. A Driver sends settings-language instructions to the section, or
 * to an EventList, and reads member text back. The tests also check that answers are cached until
 * the section changes, that GetLoggedEvents merges both targets into one list, and that the change
 * listing replays to the same section.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VoRarEzu/structured_exception.h"
#include "config/sections/log_level_enum.h"
#include "config/sections/logging_settings.h"
#include "config_test_util.h"
#include "winplat/testing.h"

namespace logging_settings_test {

namespace {

using cfgtest::Driver;
using winplat::testing::FreshMachine;

enum Target { kEventLog, kFile };

// Sends the question to the target under test, so one table of cases can cover both targets.
bool Ask(LoggingSettings& logging, Target target, uint32_t number) {
  return target == kEventLog ? logging.IsLoggedToEventLog(number) : logging.IsLoggedToFile(number);
}

// Level 0 lets errors through, 3 adds trace and 4 adds dump. Level 9 (custom) consults the
// target's event list, whose default holds the information events. A disabled target refuses every
// event, whatever its level or list.
TEST(LoggingSettings, Decisions) {
  struct Case {
    std::vector<std::string> instructions;
    Target target;
    uint32_t number;
    bool logged;
  };
  const std::vector<Case> cases = {
      {{}, kEventLog, 20005, true},  // default level 1: warnings pass
      {{}, kEventLog, 30005, false},
      {{}, kEventLog, 10004, true},
      {{}, kFile, 30005, true},  // default level 2: information passes
      {{}, kFile, 40044, false},
      {{"eventLogLevel 0"}, kEventLog, 10004, true},
      {{"eventLogLevel 0"}, kEventLog, 20002, false},
      {{"eventLogLevel 0"}, kEventLog, 5, true},  // type 0 passes every level but 9
      {{"eventLogLevel 4"}, kEventLog, 50190, true},
      {{"eventLogLevel 4"}, kEventLog, 60001, false},
      {{"eventLogLevel 3"}, kEventLog, 50190, false},
      {{"eventLogLevel 3"}, kEventLog, 40044, true},
      {{"eventLogLevel 9"}, kEventLog, 30005, true},  // the default list holds info events
      {{"eventLogLevel 9"}, kEventLog, 40044, false},
      {{"eventLogLevel 9", "eventLogEventList.LOGON_HOMEDIR_WILLNOTMAP on"}, kEventLog, 40044, true},
      {{"eventLogLevel 9", "eventLogEventList.AllErrors off"}, kEventLog, 10004, false},
      {{"eventLogLevel 9", "eventLogEventList.SetToLogLevel 4"}, kEventLog, 5, true},  // by index 5
      {{"logToEventLog false"}, kEventLog, 10004, false},
      {{"logToEventLog false", "eventLogLevel 4"}, kEventLog, 10004, false},
      {{"logToEventLog false", "eventLogLevel 9"}, kEventLog, 30005, false},
      {{"logToFile false"}, kFile, 10004, false},
      {{"logFileLevel logLevelCustom"}, kFile, 50190, false},
      {{"logFileLevel logLevelCustom", "logFileEventList.AllDump on"}, kFile, 50190, true},
      {{"logFileLevel logLevelCustom", "logFileEventList.AllDump on"}, kEventLog, 50190, false},
  };
  FreshMachine machine;
  for (const Case& c : cases) {
    LoggingSettings logging;
    Driver driver(logging);
    // Each case starts from a fresh section, so no answer cached by an earlier case carries over.
    for (const std::string& line : c.instructions) driver.Run(line);
    const std::string label =
        (c.instructions.empty() ? std::string("defaults") : c.instructions.back()) + " / " + std::to_string(c.number);
    EXPECT_EQ(Ask(logging, c.target, c.number), c.logged) << label;
    // The second ask is answered from the cache, so a cached answer must match the one first
    // worked out.
    EXPECT_EQ(Ask(logging, c.target, c.number), c.logged) << label << " (asked again)";
  }
}

// At level 9 the Event Log lookup must throw again on the second ask. The failed first ask
// therefore left no cached answer.
TEST(LoggingSettings, OutOfRangeNumberAtCustomLevelThrowsAndIsNotCached) {
  FreshMachine machine;
  LoggingSettings logging;
  Driver driver(logging);
  driver.Run("eventLogLevel 9");
  EXPECT_THROW(logging.IsLoggedToEventLog(10261), SE_AccessViolation);
  EXPECT_THROW(logging.IsLoggedToEventLog(10261), SE_AccessViolation);
  // The file target at level 2 decides by level, not by the list, so the same number gets an
  // answer there.
  EXPECT_TRUE(logging.IsLoggedToFile(10261));  // the file target is at level 2
}

// The cache answers a repeated question without looking again, until the section
// changes: an instruction (also on an event list), SetDefaults, an assignment or
// ForgetCachedAnswers.
TEST(LoggingSettings, CacheForgetsChanges) {
  FreshMachine machine;
  LoggingSettings logging;
  Driver driver(logging);

  EXPECT_TRUE(logging.IsLoggedToEventLog(20005));
  logging.logToEventLog = 0;  // a direct write, unseen by the section
  EXPECT_TRUE(logging.IsLoggedToEventLog(20005)) << "answered from the cache";
  // The cache keeps an answer per number: 20006 is decided from the direct write, so it is
  // refused.
  EXPECT_FALSE(logging.IsLoggedToEventLog(20006)) << "another number is decided anew";

  driver.Run("logToEventLog true");
  EXPECT_TRUE(logging.IsLoggedToEventLog(20005));
  driver.Run("logToEventLog false");
  EXPECT_FALSE(logging.IsLoggedToEventLog(20005)) << "an instruction clears the cache";

  driver.Run("SetDefaults");
  EXPECT_TRUE(logging.IsLoggedToEventLog(20005));
  // The value is zeroed both before and after SetDefaults. The true answer cached at the previous
  // step could then only become false if SetDefaults cleared the cache.
  logging.logToEventLog = 0;
  logging.SetDefaults(false);
  logging.logToEventLog = 0;
  EXPECT_FALSE(logging.IsLoggedToEventLog(20005)) << "SetDefaults clears the cache";

  driver.Run("logToEventLog true");
  driver.Run("eventLogLevel 9");
  EXPECT_FALSE(logging.IsLoggedToEventLog(40044));
  driver.Run("eventLogEventList.40044 on");
  EXPECT_TRUE(logging.IsLoggedToEventLog(40044)) << "an event-list instruction clears the cache";

  EXPECT_TRUE(logging.IsLoggedToFile(30005));
  logging.logToFile = 0;
  // After a direct write, ForgetCachedAnswers is the only way to make the section look again.
  logging.ForgetCachedAnswers();
  EXPECT_FALSE(logging.IsLoggedToFile(30005));

  LoggingSettings other;
  EXPECT_TRUE(other.IsLoggedToFile(30005));
  LoggingSettings source;
  source.logToFile = 0;
  // `other` had cached true for 30005; after assigning from a source with the file disabled it
  // must answer false.
  other = source;
  EXPECT_FALSE(other.IsLoggedToFile(30005)) << "an assignment clears the cache";
  // A copy carries the field values, and its answer and its text match the cleared flag.
  LoggingSettings copy(other);
  EXPECT_EQ(copy.logToFile, 0);
  EXPECT_FALSE(copy.IsLoggedToFile(30005));
  Driver copyDriver(copy);
  EXPECT_EQ(copyDriver.Text("logToFile"), "false");
}

// GetLoggedEvents overwrites `out`, which starts with every event on. With both targets disabled,
// the result is all 260 entries off.
TEST(LoggingSettings, LoggedEvents) {
  struct Case {
    std::vector<std::string> instructions;
    std::string expected;  // the "List" of the union
  };
  FreshMachine machine;
  auto levelList = [](uint32_t level) {
    EventList list;
    list.SetToLogLevel(level);
    Driver driver(list);
    return driver.Text("List");
  };
  const std::vector<Case> cases = {
      {{"logToEventLog false", "logToFile false"}, std::string(260, '0')},
      {{"logToFile false", "eventLogLevel 9", "eventLogEventList.List \"0101\"", "eventLogEventList.AllDump on"},
       ""},  // filled below: the Event Log's own list
      {{"eventLogLevel 1", "logFileLevel 0"}, levelList(1)},
      {{"eventLogLevel 0", "logFileLevel 3"}, levelList(3)},
      {{"eventLogLevel 4", "logToFile false"}, std::string(260, '1')},
  };
  for (const Case& c : cases) {
    LoggingSettings logging;
    Driver driver(logging);
    for (const std::string& line : c.instructions) driver.Run(line);
    EventList out;
    out.SetAll(true);
    logging.GetLoggedEvents(out);
    Driver outDriver(out);
    // An empty expected string means the answer is the Event Log's own list, read after the case's
    // instructions have run.
    const std::string expected = c.expected.empty() ? driver.Text("eventLogEventList.List") : c.expected;
    EXPECT_EQ(outDriver.Text("List"), expected) << c.instructions.back();
  }
}

TEST(LoggingSettings, EventListsInTheListings) {
  FreshMachine machine;
  LoggingSettings logging;
  Driver driver(logging);
  driver.Run("eventLogEventList.SERVICE_BIND_ERROR off");
  driver.Run("logFileEventList.AllTrace on");
  driver.Run("logFileDir \"C:\\\\Halvern\\\\Logs\"");
  const std::string changes = driver.Text("%");
  // The listing starts with SetDefaults, then gives single changes as direct lines and the file
  // list's changes inside a With block.
  EXPECT_EQ(changes.rfind("SetDefaults\r\neventLogEventList.SERVICE_BIND_ERROR off\r\nWith logFileEventList {\r\n"
                          "  LOGON_HOMEDIR_WILLNOTMAP on\r\n",
                          0),
            0u)
      << changes;
  // Replayed on a new section, the listing gives the same section.
  LoggingSettings replayed;
  Driver again(replayed);
  size_t at = 0;
  // Splits the listing on CRLF and runs each line; text after the last CRLF is not run.
  for (size_t end; (end = changes.find("\r\n", at)) != std::string::npos; at = end + 2)
    again.Run(changes.substr(at, end - at));
  // The full "*" text of the replayed section must equal the original's, and the escaped
  // backslashes in the folder must come back as single ones.
  EXPECT_EQ(again.Text("*"), driver.Text("*"));
  EXPECT_EQ(again.Text("logFileDir"), "C:\\Halvern\\Logs");
}

}  // namespace

}  // namespace logging_settings_test
