#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "config/algorithm_settings.h"
#include "config/auto_exec_command.h"
#include "config/logging_settings.h"
#include "config/qzterm_ext_settings.h"
#include "config/session_settings.h"
#include "config_test_util.h"
#include "evaluators/member_conditions.h"
#include "winplat/testing.h"

namespace {

using cfgtest::Driver;
using winplat::testing::FreshMachine;

using Factory = std::function<std::unique_ptr<MemberMapEvaluator>()>;

struct Section {
  const char* name;
  Factory make;
};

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
  EventList list;
  Driver driver(list);
  return driver.Text("List");
}

// Every section lists its members in table order with their defaults, and a new
// section is its defaults.
TEST(Sections, DefaultListings) {
  FreshMachine machine;
  const std::string kDefaultEventList = DefaultEventList();
  const std::map<std::string, std::string> expected = {
      {"logging",
       "logToEventLog true\r\neventLogLevel logLevelEW\r\neventLogEventList.List \"" + kDefaultEventList +
           "\"\r\nlogToFile true\r\nlogFileLevel logLevelEWI\r\nlogFileEventList.List \"" + kDefaultEventList +
           "\"\r\nlogFileDir \"Logs\"\r\nlogFileRestrictedAccess true\r\nlogFileRolloverBySize false\r\n"
           "logFileRolloverMb 4\r\nlogFileRolloverByTime false\r\nlogFileRolloverBaseHr 0\r\n"
           "logFileRolloverRepeatHr 24\r\nlogFileUnicode false\r\nlogFileCodePage 0\r\nlogFileWrapColumn 79\r\n"},
      {"kex",
       "dhG1Sha1 true\r\ndhG14Sha1 true\r\ndhGexSha1 true\r\ngssG1Sha1Krb5 true\r\ngssGexSha1Krb5 true\r\n"},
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
    EXPECT_EQ(driver.Text("%"), "SetDefaults\r\n") << section.name;
    const auto listing = expected.find(section.name);
    if (listing != expected.end()) {
      EXPECT_EQ(driver.Text("*"), listing->second) << section.name;
    }
  }
}

}  // namespace
