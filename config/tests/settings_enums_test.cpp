/*
 * Checks every settings enumeration type that is reachable through SettingsSingleton. Cases()
 * lists, for each type, the expected Describe text and the name-to-caption pairs, and the first
 * test compares these against the single shared object. DefaultYesNo is also checked for accepting
 * "true" and "false" as input while printing "yes" and "no". The last two tests cover the
 * one-object rule: a second object throws Singleton<T>::AlreadyExists while one lives, and a new
 * one can be built once the first is deleted.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "config/sections/log_level_enum.h"
#include "config/sections/settings_enums.h"
#include "config_test_util.h"

namespace settings_enums_test {

namespace {

using cfgtest::Narrow;

// One row per enumeration: a label that is printed with each failure, the accessor, the whole
// expected Describe text, and the name and caption pairs to look up.
struct EnumCase {
  const char* label;
  // A callable rather than a reference, so the test can call it twice and compare the two
  // addresses it returns.
  std::function<const EnumInfo&()> instance;
  std::string describe;
  // name -> caption
  std::vector<std::pair<std::string, std::string>> captions;
};

// Each WD row describes the same names as its ND row, with a leading "default (0)" entry and a
// "Use default" caption. Both LimitSessions rows expect the type name "LimitSessions" without the
// suffix, and the DefaultYesNo row expects an extra line of alternate names.
std::vector<EnumCase> Cases() {
  // The shared piece that each WD description inserts before its own names, so the ND and WD rows
  // stay in step.
  const std::string useDefault = "default (0), ";
  return {
      {"LogonTypeND",
       []() -> const EnumInfo& { return SettingsSingleton<LogonTypeNDEnumInfo>(); },
       "LogonTypeND enumeration type:\r\n  interactive (1), network (2)\r\n",
       {{"interactive", "Interactive"}, {"network", "Network"}}},
      {"LogonTypeWD",
       []() -> const EnumInfo& { return SettingsSingleton<LogonTypeWDEnumInfo>(); },
       "LogonTypeWD enumeration type:\r\n  " + useDefault + "interactive (1), network (2)\r\n",
       {{"default", "Use default"}, {"interactive", "Interactive"}, {"network", "Network"}}},
      {"LimitSessionsND",
       []() -> const EnumInfo& { return SettingsSingleton<LimitSessionsNDEnumInfo>(); },
       "LimitSessions enumeration type:\r\n  none (1), sessionsWithProcesses (2), all (3)\r\n",
       {{"none", "None"}, {"sessionsWithProcesses", "Sessions with processes"}, {"all", "All"}}},
      {"LimitSessionsWD",
       []() -> const EnumInfo& { return SettingsSingleton<LimitSessionsWDEnumInfo>(); },
       "LimitSessions enumeration type:\r\n  " + useDefault + "none (1), sessionsWithProcesses (2), all (3)\r\n",
       {{"default", "Use default"},
        {"none", "None"},
        {"sessionsWithProcesses", "Sessions with processes"},
        {"all", "All"}}},
      {"PwCacheAutoSave",
       []() -> const EnumInfo& { return SettingsSingleton<PwCacheAutoSaveEnumInfo>(); },
       "PwCacheAutoSave enumeration type:\r\n  never (0), pkAccounts (1), allAccounts (2)\r\n",
       {{"never", "Never"}, {"pkAccounts", "Public-key accounts"}, {"allAccounts", "All accounts"}}},
      {"AuthDispND",
       []() -> const EnumInfo& { return SettingsSingleton<AuthDispNDEnumInfo>(); },
       "AuthDispND enumeration type:\r\n  disabled (1), allowed (2), required (3)\r\n",
       {{"disabled", "Disabled"}, {"allowed", "Allowed"}, {"required", "Required"}}},
      {"AuthDispWD",
       []() -> const EnumInfo& { return SettingsSingleton<AuthDispWDEnumInfo>(); },
       "AuthDispWD enumeration type:\r\n  " + useDefault + "disabled (1), allowed (2), required (3)\r\n",
       {{"default", "Use default"}, {"disabled", "Disabled"}, {"allowed", "Allowed"}, {"required", "Required"}}},
      {"GroupType",
       []() -> const EnumInfo& { return SettingsSingleton<GroupTypeEnumInfo>(); },
       "GroupType enumeration type:\r\n  everyone (0), local (1), domain (2)\r\n",
       {{"everyone", "Everyone"}, {"local", "Local"}, {"domain", "Domain"}}},
      {"DefaultYesNo",
       []() -> const EnumInfo& { return SettingsSingleton<DefaultYesNoEnumInfo>(); },
       "DefaultYesNo enumeration type:\r\n  default (0), yes (1), no (2)\r\n"
       "  Alternate names: false (2), true (1)\r\n",
       {{"default", "Use default"}, {"yes", "Yes"}, {"no", "No"}, {"true", "True"}, {"false", "False"}}},
      {"LogLevel",
       []() -> const EnumInfo& { return SettingsSingleton<LogLevelEnumInfo>(); },
       "LogLevel enumeration type:\r\n  logLevelE (0), logLevelEW (1), logLevelEWI (2), logLevelEWIT (3), "
       "logLevelEWITD (4), logLevelCustom (9)\r\n",
       {{"logLevelE", "Errors"},
        {"logLevelEW", "Errors, Warnings"},
        {"logLevelEWI", "Errors, Warnings, Info"},
        {"logLevelEWIT", "Errors, Warnings, Info, Trace"},
        {"logLevelEWITD", "Errors, Warnings, Info, Trace, Dump"},
        {"logLevelCustom", "Custom events"}}},
  };
}

TEST(SettingsEnums, DescribeAndCaptions) {
  for (const EnumCase& c : Cases()) {
    const EnumInfo& info = c.instance();
    // Equal addresses show that each call returns the same object rather than building a new one.
    EXPECT_EQ(&info, &c.instance()) << c.label << ": the accessor gives one object";
    EXPECT_EQ(Narrow(info.Describe()), c.describe) << c.label;
    for (const auto& [name, caption] : c.captions) {
      WString shown;
      // GetCaption reports success and fills shown; a name missing from the type fails here before
      // the caption is compared.
      EXPECT_TRUE(info.GetCaption(cfgtest::Wide(name), shown)) << c.label << " " << name;
      EXPECT_EQ(Narrow(shown), caption) << c.label << " " << name;
    }
  }
}

TEST(SettingsEnums, YesNoAcceptsTrueAndFalseAndPrintsYesAndNo) {
  const EnumInfo& info = SettingsSingleton<DefaultYesNoEnumInfo>();
  struct Case {
    const char16_t* input;
    uint32_t value;
    const char16_t* printed;
  };
  // Alternate inputs map onto the primary values ("true" to 1, "false" to 2), and GetName prints
  // the primary name for each value. So "true" comes back as "yes", and "default" (0) round-trips.
  for (const Case& c :
       {Case{u"true", 1, u"yes"}, Case{u"false", 2, u"no"}, Case{u"yes", 1, u"yes"}, Case{u"default", 0, u"default"}}) {
    // Preset to 99, so a lookup that reports success without writing the value is caught.
    uint32_t value = 99;
    // Asserting stops the loop before GetName runs on a stale value.
    ASSERT_TRUE(info.FindByName(c.input, value)) << Narrow(c.input);
    EXPECT_EQ(value, c.value);
    WString printed;
    ASSERT_TRUE(info.GetName(value, printed));
    EXPECT_EQ(printed, c.printed);
  }
  uint32_t value = 0;
  // Lookup is case-sensitive: "True" fails although "true" succeeds.
  EXPECT_FALSE(info.FindByName(u"True", value));
}

// A second object of a class throws while the program's instance lives.
template <class T>
void ExpectSecondThrows() {
  // Builds the program's instance first, so that T() below is a second object.
  SettingsSingleton<T>();
  EXPECT_THROW(T(), typename Singleton<T>::AlreadyExists);
  // The refused construction left the existing instance in place and usable.
  EXPECT_FALSE(SettingsSingleton<T>().TypeName().empty());
}

TEST(SettingsEnums, SecondInstanceThrows) {
  ExpectSecondThrows<LogonTypeNDEnumInfo>();
  ExpectSecondThrows<LogonTypeWDEnumInfo>();
  ExpectSecondThrows<LimitSessionsNDEnumInfo>();
  ExpectSecondThrows<LimitSessionsWDEnumInfo>();
  ExpectSecondThrows<PwCacheAutoSaveEnumInfo>();
  ExpectSecondThrows<AuthDispNDEnumInfo>();
  ExpectSecondThrows<AuthDispWDEnumInfo>();
  ExpectSecondThrows<GroupTypeEnumInfo>();
  ExpectSecondThrows<DefaultYesNoEnumInfo>();
  ExpectSecondThrows<LogLevelEnumInfo>();
}

// Build one, refuse a second, destroy it (through the base), build again: in a fresh
// process, where no program instance exists yet.
template <class T>
void RebuildAfterDestruction() {
  // Held through EnumInfo*, so the delete below goes through the base class and must still free
  // the slot for a new object.
  EnumInfo* first = new T();
  EXPECT_THROW(T(), typename Singleton<T>::AlreadyExists);
  delete first;
  // If this constructor threw, the child would never reach the exit(0) that the death test
  // expects.
  T again;
  // A distinct nonzero code, which fails the ExitedWithCode(0) check.
  if (again.TypeName().empty()) std::exit(2);
}

TEST(SettingsEnumsDeathTest, NewInstanceAfterDestruction) {
  // The threadsafe style re-executes the test binary for the child process, so instances built by
  // earlier tests in this process are absent there. A forked child would inherit them instead.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // EXPECT failures inside the child are not reported to the parent, so HasFailure turns them into
  // exit code 1.
  EXPECT_EXIT(
      {
        RebuildAfterDestruction<LogonTypeNDEnumInfo>();
        RebuildAfterDestruction<LogonTypeWDEnumInfo>();
        RebuildAfterDestruction<LimitSessionsNDEnumInfo>();
        RebuildAfterDestruction<LimitSessionsWDEnumInfo>();
        RebuildAfterDestruction<PwCacheAutoSaveEnumInfo>();
        RebuildAfterDestruction<AuthDispNDEnumInfo>();
        RebuildAfterDestruction<AuthDispWDEnumInfo>();
        RebuildAfterDestruction<GroupTypeEnumInfo>();
        RebuildAfterDestruction<DefaultYesNoEnumInfo>();
        RebuildAfterDestruction<LogLevelEnumInfo>();
        std::exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace

}  // namespace settings_enums_test
