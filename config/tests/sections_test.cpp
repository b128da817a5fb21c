/*
 * Tests configuration sections through cfgtest::Driver: the default listing of each new section,
 * which member values are taken or refused and with what text, which members the editor enables
 * after given instructions, and help texts word for word or as composed from a shared part.
 * Sections() is a table of named factories that Find looks up. Each case builds a fresh section,
 * so no case sees another's changes. A FreshMachine exists while sections are driven.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "config/sections/algorithm_settings.h"
#include "config/sections/auto_exec_command.h"
#include "config/sections/logging_settings.h"
#include "config/sections/qzterm_ext_settings.h"
#include "config/sections/session_settings.h"
#include "config/sections/settings_root.h"
#include "config_test_util.h"
#include "evaluators/member_conditions.h"
#include "winplat/testing.h"

namespace sections_test {

namespace {

using cfgtest::Driver;
using winplat::testing::FreshMachine;

using Factory = std::function<std::unique_ptr<MemberMapEvaluator>()>;

struct Section {
  const char* name;
  Factory make;
};

// The table is built once and then returned by reference. Find copies entries out of it.
const std::vector<Section>& Sections() {
  static const std::vector<Section> sections = {
      {"logging", [] { return std::make_unique<LoggingSettings>(); }},
      {"algs", [] { return std::make_unique<AlgorithmSettings>(); }},
      {"kex", [] { return std::make_unique<KexAlgorithms>(); }},
      {"encr", [] { return std::make_unique<EncryptionAlgorithms>(); }},
      {"mac", [] { return std::make_unique<MacAlgorithms>(); }},
      {"cmpr", [] { return std::make_unique<CompressionAlgorithms>(); }},
      {"session", [] { return std::make_unique<SessionSettings>(); }},
      {"qzterm", [] { return std::make_unique<QztermSettings>(); }},
      {"ext", [] { return std::make_unique<ExtensibilitySettings>(); }},
      {"account command", [] { return std::make_unique<AutoExecCommand>(true); }},
      {"group command", [] { return std::make_unique<AutoExecCommand>(false); }},
  };
  return sections;
}

// The "List" of a new event list (checked on its own in the event-list tests).
std::string DefaultEventList() {
  // The "List" text of a new event list. It is spliced into the expected logging listing for both
  // eventLogEventList and logFileEventList.
  EventList list;
  Driver driver(list);
  return driver.Text("List");
}

// Every section lists its members in table order with their defaults, and a new
// section is its defaults.
TEST(Sections, DefaultListings) {
  FreshMachine machine;
  const std::string kDefaultEventList = DefaultEventList();
  // Each member appears on its own line ending in "\r\n", in table order, with strings quoted.
  // "algs" has no entry here, so it is only checked for being default.
  const std::map<std::string, std::string> expected = {
      {"logging",
       "logToEventLog true\r\neventLogLevel logLevelEW\r\neventLogEventList.List \"" + kDefaultEventList +
           "\"\r\nlogToFile true\r\nlogFileLevel logLevelEWI\r\nlogFileEventList.List \"" + kDefaultEventList +
           "\"\r\nlogFileDir \"Logs\"\r\nlogFileRestrictedAccess true\r\nlogFileRolloverBySize false\r\n"
           "logFileRolloverMb 4\r\nlogFileRolloverByTime false\r\nlogFileRolloverBaseHr 0\r\n"
           "logFileRolloverRepeatHr 24\r\nlogFileUnicode false\r\nlogFileCodePage 0\r\nlogFileWrapColumn 79\r\n"},
      {"kex", "dhG1Sha1 true\r\ndhG14Sha1 true\r\ndhGexSha1 true\r\ngssG1Sha1Krb5 true\r\ngssGexSha1Krb5 true\r\n"},
      {"encr",
       "aes256-cbc true\r\ntwofish256-cbc true\r\naes128-cbc true\r\ntwofish128-cbc true\r\nblowfish-cbc true\r\n"
       "3des-cbc true\r\narcfour true\r\ncast128-cbc true\r\nnone false\r\n"},
      {"mac", "hmac-sha1 true\r\nhmac-md5 true\r\nhmac-sha1-96 true\r\nhmac-md5-96 true\r\nnone false\r\n"},
      {"cmpr", "zlib true\r\nnone true\r\n"},
      {"session",
       "bannerFile \"\"\r\nloginTimeout 60\r\nmaxLoginAttempts 3\r\nloginAttemptDelay 3\r\nipBlockWindowSecs 300\r\n"
       "ipBlockThreshold 20\r\nipBlockLockoutSecs 3600\r\npwCacheAutoSave pkAccounts\r\n"
       "clearPwFromCacheOnFailure false\r\nkerberos5Auth allowed\r\nntlmAuth allowed\r\n"
       "limitTotalSessions sessionsWithProcesses\r\nmaxTotalSessions 60\r\nstartReexchange true\r\n"
       "keepAliveTimeout 60\r\nsessionTimeout 0\r\ntolerateFirstWindowFault true\r\n"
       "maxSubsequentFaultBytes 35000\r\n"},
      {"qzterm", "maxBufWidth 100\r\nmaxBufHeight 500\r\nrefreshDelay 50\r\n"},
      {"ext", "sftpPlugins \"\"\r\n"},
      {"account command",
       "useDefault true\r\ncommand \"\"\r\nworkDir \"\"\r\nexecAsService false\r\nnoLoadProfile false\r\n"
       "maxWaitTime 0\r\nallowJobBreakaway false\r\n"},
      {"group command",
       "command \"\"\r\nworkDir \"\"\r\nexecAsService false\r\nnoLoadProfile false\r\nmaxWaitTime 0\r\n"
       "allowJobBreakaway false\r\n"},
  };
  for (const Section& section : Sections()) {
    auto node = section.make();
    Driver driver(*node);
    EXPECT_TRUE(node->IsDefault()) << section.name;
    // For a new section, the "%" query gives nothing but "SetDefaults\r\n".
    EXPECT_EQ(driver.Text("%"), "SetDefaults\r\n") << section.name;
    const auto listing = expected.find(section.name);
    // Sections without an expected listing still go through the default checks above.
    if (listing != expected.end()) {
      EXPECT_EQ(driver.Text("*"), listing->second) << section.name;
    }
  }
}

// An unknown name records a failure and returns the first section, so the test goes on to its
// other cases.
Section Find(const std::string& name) {
  for (const Section& section : Sections())
    if (name == section.name) return section;
  ADD_FAILURE() << "no section " << name;
  return Sections().front();
}

// An empty error means the value is taken. "(refused)" accepts any error text, and every refusal
// must leave the section's listing unchanged.
TEST(Sections, ValueChecks) {
  struct Case {
    const char* section;
    std::string instruction;
    std::string error;  // "" when accepted
  };
  // The common middle of range errors, for example "Input 'maxBufWidth 39': The value must be
  // between 40 and 9999.".
  const std::string range = "': The value must be between ";
  // Numbers beyond 32 bits, whether decimal, hex or octal, get the member's own range text. For
  // example, 4294967296 for logFileRolloverMb reports "1 and 0xffffffff". Negative numbers instead
  // report that the expression must be unsigned. eventLogLevel takes 4 but refuses 5 in number
  // form.
  const std::vector<Case> cases = {
      {"qzterm", "maxBufWidth 39", "MemberMapEvaluator: Input 'maxBufWidth 39" + range + "40 and 9999."},
      {"qzterm", "maxBufWidth 10000", "MemberMapEvaluator: Input 'maxBufWidth 10000" + range + "40 and 9999."},
      {"qzterm", "maxBufWidth 40", ""},
      {"qzterm", "maxBufWidth 9999", ""},
      {"qzterm", "maxBufHeight 9", "MemberMapEvaluator: Input 'maxBufHeight 9" + range + "10 and 99999."},
      {"qzterm", "maxBufHeight 99999", ""},
      {"qzterm", "refreshDelay 29", "MemberMapEvaluator: Input 'refreshDelay 29" + range + "30 and 5000."},
      {"qzterm", "refreshDelay 5000", ""},
      {"logging", "logFileRolloverMb 0",
       "MemberMapEvaluator: Input 'logFileRolloverMb 0" + range + "1 and 0xffffffff."},
      {"logging", "logFileRolloverMb 4294967295", ""},
      // Beyond 32 bits a member's own range refuses the number, as it refuses a smaller
      // one; a member without one refuses it with the range of 32 bits.
      {"logging", "logFileRolloverMb 4294967296",
       "MemberMapEvaluator: Input 'logFileRolloverMb 4294967296" + range + "1 and 0xffffffff."},
      {"session", "maxTotalSessions 99999999999",
       "MemberMapEvaluator: Input 'maxTotalSessions 99999999999" + range + "1 and 9999."},
      {"session", "maxTotalSessions 0x100000000",
       "MemberMapEvaluator: Input 'maxTotalSessions 0x100000000" + range + "1 and 9999."},
      {"session", "maxTotalSessions 040000000000",
       "MemberMapEvaluator: Input 'maxTotalSessions 040000000000" + range + "1 and 9999."},
      {"session", "maxTotalSessions -99999999999",
       "MemberMapEvaluator: Input 'maxTotalSessions -99999999999': Expression must be an unsigned integer"},
      {"session", "loginTimeout 4294967296",
       "MemberMapEvaluator: Input 'loginTimeout 4294967296" + range + "0 and 999999."},
      {"logging", "logFileRolloverBaseHr 99999999999",
       "MemberMapEvaluator: Input 'logFileRolloverBaseHr 99999999999" + range + "0 and 23."},
      {"account command", "maxWaitTime 0X100000000",
       "MemberMapEvaluator: Input 'maxWaitTime 0X100000000" + range + "0 and 9999."},
      {"logging", "logFileWrapColumn 99999999999",
       "MemberMapEvaluator: Input 'logFileWrapColumn 99999999999" + range + "0 and 0xffffffff."},
      {"logging", "logFileWrapColumn 0x100000000",
       "MemberMapEvaluator: Input 'logFileWrapColumn 0x100000000" + range + "0 and 0xffffffff."},
      {"logging", "logFileWrapColumn 4294967295", ""},
      {"session", "maxSubsequentFaultBytes 4294967296",
       "MemberMapEvaluator: Input 'maxSubsequentFaultBytes 4294967296" + range + "0 and 0xffffffff."},
      {"session", "maxSubsequentFaultBytes 0xFFFFFFFF", ""},
      {"session", "maxSubsequentFaultBytes 040000000000",
       "MemberMapEvaluator: Input 'maxSubsequentFaultBytes 040000000000" + range + "0 and 0xffffffff."},
      {"session", "maxSubsequentFaultBytes -2147483649",
       "MemberMapEvaluator: Input 'maxSubsequentFaultBytes -2147483649': Expression must be an unsigned integer"},
      {"logging", "logFileRolloverBaseHr 24",
       "MemberMapEvaluator: Input 'logFileRolloverBaseHr 24" + range + "0 and 23."},
      {"logging", "logFileRolloverBaseHr 23", ""},
      {"logging", "logFileRolloverRepeatHr 5",
       "MemberMapEvaluator: Input 'logFileRolloverRepeatHr 5': Value to be assigned does not match results of "
       "values query '\"1\\r\\n2\\r\\n3\\r\\n4\\r\\n6\\r\\n8\\r\\n12\\r\\n24\\r\\n\"' for "
       "member 'logFileRolloverRepeatHr'"},
      {"logging", "logFileRolloverRepeatHr 0", "(refused)"},
      {"logging", "logFileRolloverRepeatHr 1", ""},
      {"logging", "logFileRolloverRepeatHr 8", ""},
      {"logging", "logFileRolloverRepeatHr 12", ""},
      {"logging", "logFileRolloverRepeatHr 24", ""},
      {"logging", "eventLogLevel logLevelCustom", ""},
      {"logging", "eventLogLevel 4", ""},
      {"logging", "eventLogLevel 5", "(refused)"},
      {"logging", "logFileDir \"D:\\\\Logs\"", ""},
      {"session", "maxTotalSessions 0", "MemberMapEvaluator: Input 'maxTotalSessions 0" + range + "1 and 9999."},
      {"session", "maxTotalSessions 9999", ""},
      {"session", "loginTimeout 1000000", "MemberMapEvaluator: Input 'loginTimeout 1000000" + range + "0 and 999999."},
      {"session", "sessionTimeout 0", ""},
      {"session", "keepAliveTimeout 0", ""},
      {"session", "loginAttemptDelay 1000", "MemberMapEvaluator: Input 'loginAttemptDelay 1000" + range + "0 and 999."},
      {"session", "ipBlockLockoutSecs 100000",
       "MemberMapEvaluator: Input 'ipBlockLockoutSecs 100000" + range + "0 and 99999."},
      {"session", "pwCacheAutoSave allAccounts", ""},
      {"session", "pwCacheAutoSave 3", "(refused)"},
      {"session", "kerberos5Auth required", ""},
      {"session", "limitTotalSessions default", "(refused)"},
      {"account command", "maxWaitTime 9999", ""},
      {"account command", "maxWaitTime 10000", "MemberMapEvaluator: Input 'maxWaitTime 10000" + range + "0 and 9999."},
      {"group command", "useDefault false",
       "MemberMapEvaluator: Input 'useDefault false': No member named 'useDefault' was found"},
      {"encr", "3des-cbc false", ""},
      {"algs", "mac.hmac-md5 false", ""},
  };
  FreshMachine machine;
  for (const Case& c : cases) {
    // A fresh section for each case, so that a taken value never changes the "before" listing of a
    // later case.
    auto node = Find(c.section).make();
    Driver driver(*node);
    const std::string before = driver.Text("*");
    const std::string error = driver.RunError(c.instruction);
    if (c.error.empty()) {
      EXPECT_EQ(error, "(no error)") << c.instruction;
    } else {
      if (c.error != "(refused)") {
        EXPECT_EQ(error, c.error) << c.instruction;
      }
      EXPECT_NE(error, "(no error)") << c.instruction;
      // A refused instruction must leave every member as it was.
      EXPECT_EQ(driver.Text("*"), before) << c.instruction << ": a refused value changes nothing";
    }
  }
  // The repeat hour takes exactly the divisors of 24 that its values query offers.
  LoggingSettings logging;
  Driver loggingDriver(logging);
  // Tries 0 to 30 and expects exactly 1, 2, 3, 4, 6, 8, 12 and 24 to be taken. For example, 8 is
  // taken since 24 % 8 == 0 and 5 is refused. For 0 the short-circuit keeps 24 % 0 from being
  // evaluated.
  for (uint32_t hours = 0; hours <= 30; ++hours) {
    const bool accepted = loggingDriver.RunError("logFileRolloverRepeatHr " + std::to_string(hours)) == "(no error)";
    EXPECT_EQ(accepted, hours != 0 && 24 % hours == 0) << hours;
  }

  // Both methods may be required by instructions; the conditions only govern the editor.
  SessionSettings session;
  Driver driver(session);
  // Both are set to required in turn. The Conditions cases show the editor disabling one once the
  // other is required, but instructions are not stopped, and each stores 3.
  driver.Run("kerberos5Auth required");
  driver.Run("ntlmAuth required");
  EXPECT_EQ(session.kerberos5Auth, 3);
  EXPECT_EQ(session.ntlmAuth, 3);
}

// A member counts as enabled when it has no conditions or its conditions hold after the case's
// instructions, run in order on a fresh section.
TEST(Sections, Conditions) {
  struct Case {
    const char* section;
    std::vector<std::string> instructions;
    const char16_t* member;
    bool enabled;
  };
  // For example, eventLogEventList is off by default, on after "eventLogLevel 9", and off again
  // once "logToEventLog false" follows.
  const std::vector<Case> cases = {
      {"logging", {}, u"eventLogEventList", false},
      {"logging", {"eventLogLevel 9"}, u"eventLogEventList", true},
      {"logging", {"eventLogLevel 9", "logToEventLog false"}, u"eventLogEventList", false},
      {"logging", {}, u"eventLogLevel", true},
      {"logging", {"logToEventLog false"}, u"eventLogLevel", false},
      {"logging", {"logFileLevel logLevelCustom"}, u"logFileEventList", true},
      {"logging", {"logFileLevel logLevelCustom", "logToFile false"}, u"logFileEventList", false},
      {"logging", {}, u"logFileRolloverMb", false},
      {"logging", {"logFileRolloverBySize true"}, u"logFileRolloverMb", true},
      {"logging", {"logFileRolloverBySize true", "logToFile false"}, u"logFileRolloverMb", false},
      {"logging", {"logFileRolloverByTime true"}, u"logFileRolloverRepeatHr", true},
      {"logging", {"logToFile false"}, u"logFileDir", false},
      {"logging", {"logToFile false"}, u"logFileRestrictedAccess", true},
      {"session", {}, u"kerberos5Auth", true},
      {"session", {"ntlmAuth required"}, u"kerberos5Auth", false},
      {"session", {"kerberos5Auth required"}, u"ntlmAuth", false},
      {"session", {}, u"maxTotalSessions", true},
      {"session", {"limitTotalSessions none"}, u"maxTotalSessions", false},
      {"session", {"tolerateFirstWindowFault false"}, u"maxSubsequentFaultBytes", false},
      {"account command", {}, u"command", false},
      {"account command", {}, u"useDefault", true},
      {"account command", {"useDefault false"}, u"command", true},
      {"account command", {"useDefault false"}, u"maxWaitTime", true},
      {"account command", {"useDefault false", "execAsService true"}, u"noLoadProfile", false},
      {"group command", {}, u"command", true},
      {"group command", {}, u"noLoadProfile", true},
      {"group command", {"execAsService true"}, u"noLoadProfile", false},
  };
  FreshMachine machine;
  for (const Case& c : cases) {
    auto node = Find(c.section).make();
    Driver driver(*node);
    for (const std::string& line : c.instructions) driver.Run(line);
    const MemberInfo& member = node->AccessMemberInfo(c.member);
    // A member with no conditions is always enabled; otherwise ConditionHoldsFor decides.
    const bool enabled = member.m_conditions.Get() == nullptr || ConditionHoldsFor(member);
    EXPECT_EQ(enabled, c.enabled) << c.section << " " << cfgtest::Narrow(c.member) << " after " << c.instructions.size()
                                  << " instructions";
  }
}

// Help texts given word for word: whole, or the sentence they begin with.
TEST(Sections, HelpTextsAsWritten) {
  FreshMachine machine;
  SettingsRoot root;
  Binding binding;
  struct Case {
    MemberMapEvaluator& section;
    const char16_t* member;
    bool whole;
    const char* text;
  } cases[] = {
      {root.server, u"bindings", true,
       "Network interfaces and ports on which Halvern will accept connections. Default settings do not need to be "
       "altered unless you wish Halvern to accept connections on a port other than the well-known SSH port (22), or "
       "if you wish Halvern to accept connections on multiple ports."},
      {binding, u"port", true,
       "The port at which Halvern will listen for incoming connections. The standard SSH port number is 22. If this "
       "setting is changed to a value different than 22, the port number will have to be configured explicitly in "
       "clients connecting to this server."},
      {binding, u"interface", false, "A local IP address at which Halvern will listen for incoming connections."},
      {root, u"domainOrder", false,
       "When a user tries to log in with a username that does not explicitly specify a domain, Halvern will attempt "
       "to look up the username in domains in the order in which domains are listed here."},
  };
  // Each case reads the member's help from its own section: the root, its server section, or a
  // lone Binding.
  for (const Case& c : cases) {
    const std::string help = cfgtest::Narrow(c.section.AccessMemberInfo(c.member).m_help);
    // A whole case must match exactly. Otherwise the help must begin with the text, which
    // rfind(text, 0) == 0 tests.
    if (c.whole)
      EXPECT_EQ(help, c.text) << cfgtest::Narrow(c.member);
    else
      EXPECT_EQ(help.rfind(c.text, 0), 0u) << help;
  }
}

TEST(Sections, ComposedHelpTexts) {
  FreshMachine machine;
  AutoExecCommand command(true);
  // The wait help is checked as one whole sentence pair, including the 9999 case that waits
  // without limit.
  const std::string waitHelp = cfgtest::Narrow(command.AccessMemberInfo(u"maxWaitTime").m_help);
  EXPECT_EQ(waitHelp,
            "If set to a non-zero value, Halvern will wait up to this number of seconds for the command to complete "
            "before proceeding with the SSH login session. If set to 9999, Halvern will wait indefinitely.");
  SessionSettings session;
  const std::string limitHelp = cfgtest::Narrow(session.AccessMemberInfo(u"limitTotalSessions").m_help);
  // The limit help is this sentence, then a blank line, then the whole shared
  // SessionsWithProcessesHelp text.
  const std::string sentence =
      "Whether to restrict the total number of concurrent SSH sessions that this server will accept.\n\n";
  EXPECT_EQ(limitHelp.rfind(sentence, 0), 0u);
  EXPECT_EQ(limitHelp.substr(sentence.size()), cfgtest::Narrow(SessionsWithProcessesHelp()));
  EXPECT_NE(limitHelp.find("142676"), std::string::npos);
  // Both calls must return the same object, so one shared help text is built and reused.
  EXPECT_EQ(&SessionsWithProcessesHelp(), &SessionsWithProcessesHelp());
  // The help of every member is reachable through "?".
  Driver driver(session);
  // The "?" output of a section also carries the descriptions of the enumeration types its members
  // use.
  EXPECT_NE(driver.Text("?").find("PwCacheAutoSave enumeration type:"), std::string::npos);
  LoggingSettings logging;
  Driver loggingDriver(logging);
  EXPECT_NE(loggingDriver.Text("?").find("LogLevel enumeration type:"), std::string::npos);
}

}  // namespace

}  // namespace sections_test
