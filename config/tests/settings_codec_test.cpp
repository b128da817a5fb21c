// The settings stream as a whole: exact bytes against the reference writer in Python
// (tests/data/settings_writer.py, written from the layout tables), round trips, import of
// older streams, failures that keep the held tree, settings files and the registry value.
#include <cryptopp/filters.h>
#include <cryptopp/queue.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "VoRarEzu/text_convert.h"
#include "config/config_store.h"
#include "win/win.h"
#include "winplat/faults.h"
#include "winplat/files.h"
#include "winplat/testing.h"

namespace {

using winplat::testing::FreshMachine;

std::string Narrow(const WString& text) {
  Utf8Text out;
  WideToUtf8(text, out);
  return out.Str();
}

CodePageText Ansi(const std::string& text) { return CodePageText(text.c_str(), text.size(), GetACP()); }

std::string Hex(const uint8_t* data, size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    out += digits[data[i] >> 4];
    out += digits[data[i] & 15];
  }
  return out;
}
std::string Hex(const std::string& bytes) { return Hex(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()); }

std::string Unhex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

// Streams of the reference writer, one per JSON request.
std::vector<std::string> Reference(const std::vector<std::string>& requests) {
  char name[] = "/tmp/quarvel-settings-writer-XXXXXX";
  const int fd = mkstemp(name);
  std::string input;
  for (std::string r : requests) {
    for (char& c : r)
      if (c == '\n') c = ' ';
    input += r + "\n";
  }
  EXPECT_EQ(write(fd, input.data(), input.size()), static_cast<ssize_t>(input.size()));
  close(fd);
  int status = -1;
  const std::string out = winplat::testing::RunCommand(
      std::string("/usr/bin/python3 '") + QUARVEL_TEST_DATA + "/settings_writer.py' < '" + name + "'", &status);
  unlink(name);
  EXPECT_EQ(status, 0);
  std::vector<std::string> streams;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) streams.push_back(Unhex(line));
  streams.resize(requests.size());
  return streams;
}
std::string Reference(const std::string& request) { return Reference(std::vector<std::string>{request})[0]; }

std::string Encoded(HalvernCfg& cfg) {
  std::string out;
  CryptoPP::StringSink sink(out);
  EXPECT_TRUE(cfg.Encode(sink)) << Narrow(cfg.Status());
  return out;
}

bool DecodeBytes(HalvernCfg& cfg, const std::string& bytes) {
  CryptoPP::ByteQueue queue;
  queue.Put(reinterpret_cast<const CryptoPP::byte*>(bytes.data()), bytes.size());
  return cfg.Decode(queue);
}

std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The event flags the writer needs, as the tree holds them.
std::string LoggingJson(HalvernCfg& cfg) {
  const LoggingSettings& lg = cfg.Root().server.logging;
  return "\"logging\":{\"eventLogEventList\":\"" + Hex(lg.eventLogEventList.Flags(), EventList::FlagCount()) +
         "\",\"logFileEventList\":\"" + Hex(lg.logFileEventList.Flags(), EventList::FlagCount()) + "\"}";
}

class SettingsCodec : public ::testing::Test {
 protected:
  std::string HostPath(const std::string& name) const { return m_machine.Root() + "/drive_c/" + name; }
  FreshMachine m_machine;
};

TEST_F(SettingsCodec, DefaultTreeMatchesTheReferenceWriter) {
  HalvernCfg cfg(false);
  const std::string bytes = Encoded(cfg);
  EXPECT_EQ(Hex(bytes.substr(0, 20)), Hex(std::string("\0\0\0\x0cHalvern 4.15\0\0\0\x01", 20)));
  EXPECT_NE(bytes.find(std::string("\0\0\x01\x04", 4)), std::string::npos);
  EXPECT_NE(bytes.find(std::string("\0\0\0\x08L\0o\0g\0s\0", 12)), std::string::npos);
  EXPECT_NE(bytes.find(std::string("\0\0\0\x21\0\0\0\x01\0\0\0\x07" "Default", 19)), std::string::npos);
  EXPECT_EQ(Hex(bytes), Hex(Reference("{\"tree\":{" + LoggingJson(cfg) + "}}")));
}

TEST_F(SettingsCodec, RoundTripsAndRepeats) {
  HalvernCfg cfg(false);
  const std::string first = Encoded(cfg);
  EXPECT_EQ(Encoded(cfg), first);
  HalvernCfg other(false);
  ASSERT_TRUE(DecodeBytes(other, first)) << Narrow(other.Status());
  EXPECT_EQ(Hex(Encoded(other)), Hex(first));
}

// Streams of older layouts and what their import gives.
TEST_F(SettingsCodec, ImportsOlderStreams) {
  const std::string flags300(600, '0'), flags10 = "01010101010101010101";
  struct Case {
    const char* label;
    std::string request;
    std::function<void(SettingsRoot&)> check;
  };
  const std::vector<Case> cases = {
      {"3.94 group priorities and everyone",
       R"({"version":"3.94","tree":{"winGroups":[{"group":"A"},{"group":"B"}],"everyoneName":"b"}})",
       [](SettingsRoot& r) {
         WinGroupsList& groups = r.access.winGroups;
         ASSERT_EQ(groups.Count(), 2u);
         EXPECT_EQ(groups.GetAt(0).priority, 100u);
         EXPECT_EQ(groups.GetAt(0).groupType, 1);
         EXPECT_EQ(Narrow(groups.GetAt(0).group), "A");
         EXPECT_EQ(groups.GetAt(1).priority, 120u);
         EXPECT_EQ(groups.GetAt(1).groupType, 0);
         EXPECT_TRUE(groups.GetAt(1).group.empty());
       }},
      {"3.26 unnamed proxy profile",
       R"({"version":"3.26","tree":{"proxyProfiles":[{"profileName":""},{"profileName":"Default"}],
           "winGroups":[{"connectRules":{"ip":[{"proxyProfile":""}],"dns":[]}}],"oldHosts":[{"ip":0,"sigBits":0}]}})",
       [](SettingsRoot& r) {
         ASSERT_EQ(r.proxyProfiles.Count(), 2u);
         EXPECT_NE(r.proxyProfiles.FindByName(NoCrtString("Default0")), nullptr);
         ASSERT_EQ(r.access.winGroups.Count(), 1u);
         ASSERT_EQ(r.access.winGroups.GetAt(0).connectRules.ipRules.Count(), 1u);
         EXPECT_STREQ(r.access.winGroups.GetAt(0).connectRules.ipRules.GetAt(0).instr.m_proxyProfile.c_str(), "Default0");
       }},
      {"3.20 all others, split name, empty shell, delay",
       R"({"version":"3.20","tree":{"winAccounts":[{"oldName":"<<all others>>","oldLoginAllowed":false},
           {"oldName":"domain\\user","terminalShell":""}],"session":{"loginAttemptDelay":5000},
           "logging":{"eventLogEventList":"01","logFileEventList":"01","oldLogPath":"C:\\logs\\x.log"},
           "oldHosts":[{"ip":0,"sigBits":40}]}})",
       [](SettingsRoot& r) {
         ASSERT_EQ(r.access.winGroups.Count(), 1u);
         EXPECT_EQ(r.access.winGroups.GetAt(0).loginAllowed, 0);
         ASSERT_EQ(r.access.winAccounts.Count(), 1u);
         const Account& a = r.access.winAccounts.GetAt(0);
         EXPECT_EQ(Narrow(a.winDomain), "domain");
         EXPECT_EQ(Narrow(a.winAccount), "user");
         EXPECT_EQ(a.useDefaultTerminalShell, 1);
         EXPECT_EQ(Narrow(a.terminalShell), "cmd.exe");
         EXPECT_EQ(r.session.loginAttemptDelay, 999u);
         EXPECT_EQ(Narrow(r.server.logging.logFileDir), "C:\\logs");
         ASSERT_EQ(r.access.hosts.ipRules.Count(), 1u);
         EXPECT_EQ(r.access.hosts.ipRules.GetAt(0).ipRule.m_sigBits, 32);
       }},
      {"3.50 markers, log root, event lists",
       R"({"version":"3.50","tree":{"winAccounts":[{"winAccount":"u","terminalShell":"*","initDir":"x",
           "sftpRootDir":"*"}],"logging":{"eventLogLevel":4,"eventLogEventList":")" + flags300 +
           R"(","logFileLevel":0,"logFileEventList":")" + flags10 + R"(","oldLogPath":"C:\\x.log"}}})",
       [](SettingsRoot& r) {
         ASSERT_EQ(r.access.winAccounts.Count(), 1u);
         const Account& a = r.access.winAccounts.GetAt(0);
         EXPECT_EQ(a.useDefaultTerminalShell, 1);
         EXPECT_EQ(Narrow(a.terminalShell), "cmd.exe");
         EXPECT_EQ(a.useDefaultInitDir, 0);
         EXPECT_EQ(Narrow(a.initDir), "x");
         EXPECT_EQ(a.useDefaultSftpRootDir, 1);
         EXPECT_EQ(Narrow(a.sftpRootDir), "\\\\");
         EXPECT_EQ(Narrow(r.server.logging.logFileDir), "C:\\");
         const EventList& ev = r.server.logging.eventLogEventList;
         for (uint32_t i = 0; i < EventList::FlagCount(); ++i) ASSERT_EQ(ev.Flags()[i], 0) << i;
         EventList level0;
         level0.SetToLogLevel(0);
         const EventList& file = r.server.logging.logFileEventList;
         for (uint32_t i = 0; i < EventList::FlagCount(); ++i)
           ASSERT_EQ(file.Flags()[i], i < 10 ? 1 : level0.Flags()[i]) << i;
       }},
      {"3.00 with every gate closed", R"({"version":"3.00","tree":{"oldHosts":[{"ip":0,"sigBits":0}]}})",
       [](SettingsRoot& r) {
         EXPECT_EQ(r.algs.encr.aes128Cbc, 0);
         EXPECT_EQ(r.access.winGroups.Count(), 1u);
       }},
      {"3.28 accounts with empty names stay", R"({"version":"3.28","tree":{"winAccounts":[{"oldName":"x"}]}})",
       [](SettingsRoot& r) { EXPECT_EQ(r.access.winAccounts.Count(), 1u); }},
      {"4.06 rules without descriptions",
       R"({"version":"4.06","tree":{"hosts":{"ip":[{"ip":167772160,"sigBits":8,"allowConnect":true}],"dns":[]}}})",
       [](SettingsRoot& r) {
         ASSERT_EQ(r.access.hosts.ipRules.Count(), 1u);
         EXPECT_EQ(r.access.hosts.ipRules.GetAt(0).ipRule.m_ip, 167772160u);
       }},
  };
  std::vector<std::string> requests;
  for (const Case& c : cases) requests.push_back(c.request);
  const std::vector<std::string> streams = Reference(requests);
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].label);
    HalvernCfg cfg(false);
    ASSERT_TRUE(DecodeBytes(cfg, streams[i])) << Narrow(cfg.Status());
    cases[i].check(cfg.Root());
  }
}

TEST_F(SettingsCodec, FailuresKeepTheHeldTree) {
  ConfigStore cfg(false);
  cfg.Root().server.acceptDelayMs = 321;  // off the default, to see that it stays
  KeypairBlocks keypair;
  keypair.publicBlob.Assign(reinterpret_cast<const CryptoPP::byte*>("public"), 6);
  keypair.privateRecord.Assign(reinterpret_cast<const CryptoPP::byte*>("private"), 7);
  cfg.SetKeypair(keypair);
  const std::string held = Encoded(cfg);
  std::string valid = Reference("{\"tree\":{" + LoggingJson(cfg) + "}}");
  auto patched = [&](const std::string& from, const std::string& to) {
    std::string s = valid;
    const size_t at = s.find(from);
    EXPECT_NE(at, std::string::npos);
    return s.replace(at, from.size(), to);
  };
  const std::string log = "\"eventLogEventList\":\"01\",\"logFileEventList\":\"01\"";
  struct Case {
    const char* label;
    std::string stream;  // empty: the request below
    std::string request;
    const char* text;
  };
  const std::vector<Case> cases = {
      {"no blank", std::string("\0\0\0\x07Halvern", 11), "", "invalid configuration version data detected"},
      {"4.16", "", R"({"version":"4.16"})", "unsupported configuration version"},
      {"4.2", "", R"({"version":"4.2"})", "unsupported configuration version"},
      {"truncated", valid.substr(0, valid.size() - 1), "", "unexpected end of packet"},
      {"odd wide string", patched(std::string("\0\0\0\x08L\0o\0", 8), std::string("\0\0\0\x07L\0o\0", 8)), "",
       "unexpected end of unicode string"},
      {"extra byte", valid + "x", "", "input configuration data is partially corrupted"},
      {"damaged blob", patched(std::string("\0\0\0\x21\0\0\0\x01", 8), std::string("\0\0\0\x05\0\0\0\x01", 8)), "",
       "Error decoding proxy profiles: "},
      {"no binding", "", R"({"tree":{"bindings":[],)" + log + "}}",
       "no bindings configured for the server to accept connections"},
      {"port 0", "", R"({"tree":{"bindings":[[0,0]]}})", "invalid server binding port"},
      {"accept delay", "", R"({"tree":{"acceptDelayMs":0}})", "invalid server accept delay"},
      {"event log level", "", R"({"tree":{"logging":{"eventLogLevel":5,)" + log + "}}}",
       "invalid event log log-level value"},
      {"file level", "", R"({"tree":{"logging":{"logFileLevel":8,)" + log + "}}}", "invalid log file log-level value"},
      {"rollover mb", "", R"({"tree":{"logging":{"logFileRolloverMb":0,)" + log + "}}}",
       "invalid log file rollover megabytes"},
      {"base hour", "", R"({"tree":{"logging":{"logFileRolloverBaseHr":24,)" + log + "}}}",
       "invalid log file rollover base time"},
      {"repeat 5", "", R"({"tree":{"logging":{"logFileRolloverRepeatHr":5,)" + log + "}}}",
       "invalid log file rollover repeat time"},
      {"repeat 0", "", R"({"tree":{"logging":{"logFileRolloverRepeatHr":0,)" + log + "}}}",
       "invalid log file rollover repeat time"},
      {"repeat 25", "", R"({"tree":{"logging":{"logFileRolloverRepeatHr":25,)" + log + "}}}",
       "invalid log file rollover repeat time"},
      {"width", "", R"({"tree":{"maxBufWidth":39}})", "invalid qzterm maximal buffer width value"},
      {"height", "", R"({"tree":{"maxBufHeight":100000}})", "invalid qzterm maximal buffer height value"},
      {"refresh", "", R"({"tree":{"refreshDelay":29}})", "invalid qzterm minimal refresh delay value"},
      {"encryption", "", R"({"tree":{"encr":[false,false,false,false,false,false,false,false,false]}})",
       "at least one encryption method must be enabled"},
      {"compression", "", R"({"tree":{"cmpr":[false,false]}})", "at least one compression method must be enabled"},
      {"mac", "", R"({"tree":{"mac":[false,false,false,false,false]}})", "at least one MAC method must be enabled"},
      {"login timeout", "", R"({"tree":{"session":{"loginTimeout":1000000}}})", "invalid login timeout value"},
      {"login attempts", "", R"({"tree":{"session":{"maxLoginAttempts":10000}}})", "invalid login attempts value"},
      {"block window", "", R"({"tree":{"session":{"ipBlockWindowSecs":100000}}})", "invalid ip block window value"},
      {"block threshold", "", R"({"tree":{"session":{"ipBlockThreshold":10000}}})",
       "invalid ip block threshold value"},
      {"block lockout", "", R"({"tree":{"session":{"ipBlockLockoutSecs":100000}}})",
       "invalid ip block lockout value"},
      {"cache save", "", R"({"tree":{"session":{"pwCacheAutoSave":3}}})", "invalid password cache auto save setting"},
      {"kerberos", "", R"({"tree":{"session":{"kerberos5Auth":0}}})",
       "invalid kerberos5 authentication disposition setting"},
      {"ntlm", "", R"({"tree":{"session":{"ntlmAuth":4}}})", "invalid ntlm authentication disposition setting"},
      {"limit total", "", R"({"tree":{"session":{"limitTotalSessions":0}}})", "invalid limit total sessions setting"},
      {"max total", "", R"({"tree":{"session":{"maxTotalSessions":0}}})", "invalid max total sessions setting"},
      {"keep alive", "", R"({"tree":{"session":{"keepAliveTimeout":1000000}}})", "invalid keep alive timeout value"},
      {"session timeout", "", R"({"tree":{"session":{"sessionTimeout":1000000}}})", "invalid session timeout value"},
      {"empty profile name", "", R"({"tree":{"proxyProfiles":[{"profileName":"Default"},{"profileName":""}]}})",
       "empty proxy profile name"},
      {"invalid profile", "", R"({"tree":{"proxyProfiles":[{"profileName":"Default","proxyPort":0}]}})",
       "invalid proxy profile: "},
      {"group type", "", R"({"tree":{"winGroups":[{"groupType":3}]}})", "invalid windows group type"},
      {"group name", "", R"({"tree":{"winGroups":[{"groupType":1}]}})", "empty windows group name"},
      {"virtual group name", "", R"({"tree":{"virtGroups":[{"group":""}]}})", "empty virtual group name"},
      {"group password auth", "", R"({"tree":{"winGroups":[{"passwordAuth":0}]}})",
       "invalid group password authentication disposition data"},
      {"group proxy reference", "",
       R"({"tree":{"winGroups":[{"connectRules":{"ip":[{"proxyProfile":"Nope"}],"dns":[]}}]}})",
       "undefined proxy profiles referenced in group ip connect rule data"},
      {"account name", "", R"({"tree":{"winAccounts":[{"winAccount":""}]}})", "empty windows account name"},
      {"account password auth", "", R"({"tree":{"winAccounts":[{"winAccount":"u","passwordAuth":4}]}})",
       "invalid account password authentication disposition data"},
      {"account sftp", "", R"({"tree":{"winAccounts":[{"winAccount":"u","permitSftp":3}]}})",
       "invalid account permit SFTP data"},
      {"no host rule", "", R"({"tree":{"hosts":{"ip":[],"dns":[]}}})",
       "at least one rule should be present in the access control host list"},
      {"host rule bits", "", R"({"tree":{"hosts":{"ip":[{"ip":0,"sigBits":33}],"dns":[]}}})",
       "invalid host accept rule data: "},
  };
  std::vector<std::string> requests;
  for (const Case& c : cases)
    if (!c.request.empty()) requests.push_back(c.request);
  const std::vector<std::string> made = Reference(requests);
  size_t next = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string stream = c.request.empty() ? c.stream : made[next++];
    EXPECT_FALSE(DecodeBytes(cfg, stream));
    const std::string status = Narrow(cfg.Status());
    if (std::string(c.text).back() == ' ')
      EXPECT_EQ(status.substr(0, std::string(c.text).size()), c.text) << status;
    else
      EXPECT_EQ(status, c.text);
    EXPECT_EQ(Hex(Encoded(cfg)), Hex(held));
    EXPECT_TRUE(cfg.Keypair().publicBlob == keypair.publicBlob && cfg.Keypair().privateRecord == keypair.privateRecord);
  }
}

TEST_F(SettingsCodec, EqualGroupsLoadOnceWithAWarning) {
  HalvernCfg cfg(false);
  const std::string stream = Reference(
      R"({"tree":{"winGroups":[{"priority":200,"groupType":1,"group":"A"},{"priority":200,"groupType":1,"group":"B"}]}})");
  ASSERT_TRUE(DecodeBytes(cfg, stream)) << Narrow(cfg.Status());
  EXPECT_EQ(cfg.Root().access.winGroups.Count(), 1u);
  ASSERT_EQ(cfg.Pane().Messages().size(), 1u);
  EXPECT_EQ(Narrow(cfg.Pane().Messages()[0]),
            "access.winGroups: The new entry would be equal in sort order to another already in the list");
}

TEST_F(SettingsCodec, FileAndRegistryHoldTheSameBytes) {
  ConfigStore store(false);
  store.Root().server.acceptDelayMs = 77;
  ASSERT_TRUE(store.SaveToFile(Ansi("C:\\settings.bin"))) << Narrow(store.Status());
  const std::string file = ReadHostFile(HostPath("settings.bin"));
  EXPECT_EQ(Hex(file), Hex(Encoded(store)));
  struct stat info {};
  ASSERT_EQ(stat(HostPath("settings.bin").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  ConfigStore loaded(false);
  ASSERT_TRUE(loaded.LoadFromFile(Ansi("C:\\settings.bin"))) << Narrow(loaded.Status());
  EXPECT_EQ(loaded.Root().server.acceptDelayMs, 77u);
  ASSERT_TRUE(loaded.SaveToFile(Ansi("C:\\again.bin")));
  EXPECT_EQ(Hex(ReadHostFile(HostPath("again.bin"))), Hex(file));

  ASSERT_TRUE(store.SaveSettingsToRegistry()) << Narrow(store.Status());
  ConfigStore fromRegistry(false);
  ASSERT_TRUE(fromRegistry.LoadSettingsFromRegistry()) << Narrow(fromRegistry.Status());
  EXPECT_EQ(Hex(Encoded(fromRegistry)), Hex(file));
}

TEST_F(SettingsCodec, SaveRefusesATreeThatWouldNotLoad) {
  ConfigStore store(false);
  store.Root().proxyProfiles.Clear();
  const char* text = "undefined proxy profiles referenced in group ip connect rule data";
  EXPECT_FALSE(store.SaveToFile(Ansi("C:\\refused.bin")));
  EXPECT_EQ(Narrow(store.Status()), text);
  EXPECT_NE(access(HostPath("refused.bin").c_str(), F_OK), 0);
  EXPECT_FALSE(store.SaveSettingsToRegistry());
  EXPECT_EQ(Narrow(store.Status()), text);
  ConfigStore reader(false);
  EXPECT_FALSE(reader.LoadSettingsFromRegistry());
  EXPECT_EQ(Narrow(reader.Status()),
            "Error retrieving settings from registry. RegQueryValueEx() failed with the following error: The system "
            "cannot find the file specified.");
}

TEST_F(SettingsCodec, FileFailures) {
  ConfigStore store(false);
  winplat::Faults().Add("WriteFile", winplat::kShortWriteFault, 1);
  EXPECT_FALSE(store.SaveToFile(Ansi("C:\\short.bin")));
  winplat::Faults().Clear();
  EXPECT_EQ(Narrow(store.Status()), "Error saving settings to file. WriteFile() failed with the following error: " +
                                        Narrow(WindowsErrorTextW(112)));
  EXPECT_FALSE(store.LoadFromFile(Ansi("C:\\absent.bin")));
  EXPECT_EQ(Narrow(store.Status()),
            "Error loading settings from file. CreateFile() failed with the following error: The system cannot find "
            "the file specified.");
}

// The store verbs of cfgshell on the test's machine.
TEST_F(SettingsCodec, ShellVerbs) {
  const char* dir = std::getenv("QUARVEL_BINARY_DIR");
  char self[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  const std::string exe(self, n > 0 ? static_cast<size_t>(n) : 0);
  const std::string shell = dir ? std::string(dir) + "/config/cfgshell" : exe.substr(0, exe.rfind('/') + 1) + "cfgshell";
  const std::string script = m_machine.Root() + "/verbs.txt";
  std::ofstream(script) << "regload\n"
                           "server.acceptDelayMs 450\n"
                           "save C:\\one.bin\n"
                           "regsave\n"
                           "load C:\\one.bin\n"
                           "save C:\\two.bin\n"
                           "proxyProfiles.Clear\n"
                           "save C:\\three.bin\n"
                           "load C:\\missing.bin\n";
  const std::string out = winplat::testing::RunCommand("'" + shell + "' < '" + script + "'");
  EXPECT_EQ(out,
            "Error retrieving settings from registry. RegQueryValueEx() failed with the following error: The system "
            "cannot find the file specified.\n"
            "undefined proxy profiles referenced in group ip connect rule data\n"
            "Error loading settings from file. CreateFile() failed with the following error: The system cannot find "
            "the file specified.\n");
  const std::string one = ReadHostFile(HostPath("one.bin"));
  EXPECT_EQ(Hex(ReadHostFile(HostPath("two.bin"))), Hex(one));
  EXPECT_NE(access(HostPath("three.bin").c_str(), F_OK), 0);
  for (const char* name : {"one.bin", "two.bin"}) {
    struct stat info {};
    ASSERT_EQ(stat(HostPath(name).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << name;
  }
  ConfigStore store(false);
  ASSERT_TRUE(store.LoadSettingsFromRegistry()) << Narrow(store.Status());
  EXPECT_EQ(store.Root().server.acceptDelayMs, 450u);
  EXPECT_EQ(Hex(Encoded(store)), Hex(one));
}

// A registry value longer than the buffer.
class OversizedStore : public ConfigStore {
 public:
  OversizedStore() : ConfigStore(false) {}
  bool WriteRaw(const std::string& bytes) {
    return OpenRegistryKey() && RegSetValueExA(m_hKey, "Settings", 0, REG_BINARY,
                                               reinterpret_cast<const BYTE*>(bytes.data()),
                                               static_cast<DWORD>(bytes.size())) == ERROR_SUCCESS;
  }
};

TEST_F(SettingsCodec, RegistryValueOverTheLimit) {
  OversizedStore store;
  ASSERT_TRUE(store.WriteRaw(std::string(HalvernCfg::kSettingsBufferSize + 1, 'x')));
  EXPECT_FALSE(store.LoadSettingsFromRegistry());
  EXPECT_EQ(Narrow(store.Status()),
            "Error retrieving settings from registry. RegQueryValueEx() failed with the following error: Error "
            "errorCode 234 received.");
}

}  // namespace
