// The settings stream as a whole: exact bytes against the reference writer in Python
// (testing/oracles/settings_writer.py, written from the layout tables), round trips, import of
// older streams, failures that keep the held tree, settings files and the registry value.
#include <cryptopp/base64.h>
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

#include "VoRarEzu/crypto/nocrt_random.h"
#include "VoRarEzu/text/text_convert.h"
#include "config/store/config_store.h"
#include "testing/hex.h"
#include "testing/judges.h"
#include "testing/keygen_keys.h"
#include "testing/source_tree.h"
#include "testing/temp_dir.h"
#include "win/win.h"
#include "winplat/faults.h"
#include "winplat/files.h"
#include "winplat/testing.h"

namespace settings_codec_test {

namespace {

using winplat::testing::FreshMachine;

// Converts to UTF-8 so status texts and wide tree fields can be compared with plain string
// literals and printed in gtest messages.
std::string Narrow(const WString& text) {
  Utf8Text out;
  WideToUtf8(text, out);
  return out.Str();
}

// Wraps a narrow path as text in the process ANSI code page from GetACP, the form SaveToFile and
// LoadFromFile take; every path passed here is plain ASCII.
CodePageText Ansi(const std::string& text) { return CodePageText(text.c_str(), text.size(), GetACP()); }

using qtest::Hex;
using qtest::Unhex;

// Streams of the reference writer, one per JSON request.
std::vector<std::string> Reference(const std::vector<std::string>& requests) {
  // Each request goes to the script as one input line, so the line breaks inside the raw-string
  // JSON below are turned into spaces; they only ever fall between JSON tokens, where a space is
  // allowed.
  std::vector<std::string> lines;
  for (std::string r : requests) {
    for (char& c : r)
      if (c == '\n') c = ' ';
    lines.push_back(r);
  }
  int status = -1;
  // The script answers with one hex line per request, in request order, and each line is turned
  // back into raw bytes, so streams[i] belongs to requests[i].
  std::vector<std::string> streams = qtest::Python("settings_writer.py", lines, &status);
  EXPECT_EQ(status, 0);
  for (std::string& stream : streams) stream = Unhex(stream);
  return streams;
}
// Shorthand for a single request; the one stream that comes back is taken as element 0.
std::string Reference(const std::string& request) { return Reference(std::vector<std::string>{request})[0]; }

std::string Encoded(HalvernCfg& cfg) {
  std::string out;
  CryptoPP::StringSink sink(out);
  // A failed encode is reported with the status text, but whatever reached the sink is still
  // returned, so the comparison that follows fails as well.
  EXPECT_TRUE(cfg.Encode(sink)) << Narrow(cfg.Status());
  return out;
}

bool DecodeBytes(HalvernCfg& cfg, const std::string& bytes) {
  CryptoPP::ByteQueue queue;
  // Decode reads from a Crypto++ BufferedTransformation, so the bytes are first copied into a
  // ByteQueue.
  queue.Put(reinterpret_cast<const CryptoPP::byte*>(bytes.data()), bytes.size());
  return cfg.Decode(queue);
}

// The event flags the writer needs, as the tree holds them.
std::string LoggingJson(HalvernCfg& cfg) {
  // The flags are taken from the tree's own lists and handed to the writer as FlagCount bytes in
  // hex, two digits per flag, so both sides write the same flag bytes.
  const LoggingSettings& lg = cfg.Root().server.logging;
  return "\"logging\":{\"eventLogEventList\":\"" + Hex(lg.eventLogEventList.Flags(), EventList::FlagCount()) +
         "\",\"logFileEventList\":\"" + Hex(lg.logFileEventList.Flags(), EventList::FlagCount()) + "\"}";
}

class SettingsCodec : public ::testing::Test {
 protected:
  // A fatal failure in SetUp skips the test body, so no test runs without NoCrtRandom initialised;
  // TearDown releases it after every test.
  void SetUp() override {
    CodecLog log;
    ASSERT_TRUE(NoCrtRandom::Init(log));
  }
  void TearDown() override { NoCrtRandom::Release(); }
  // Maps a drive C path on the test machine to the host file, for example C:\settings.bin to
  // <root>/drive_c/settings.bin, so file tests can stat and read what the store wrote.
  std::string HostPath(const std::string& name) const { return m_machine.Root() + "/drive_c/" + name; }
  // Each test gets its own FreshMachine, so files and registry values never carry over between
  // tests; several tests below depend on the Settings value being absent at first.
  FreshMachine m_machine;
};

TEST_F(SettingsCodec, DefaultTreeMatchesTheReferenceWriter) {
  // The false argument selects status reporting over exceptions; EncoderRefusals builds one with
  // true and expects a throw.
  HalvernCfg cfg(false);
  const std::string bytes = Encoded(cfg);
  // The stream opens with a length-prefixed version text: four bytes holding 12, the 12 characters
  // of "Halvern 4.15", then four more bytes.
  EXPECT_EQ(Hex(bytes.substr(0, 20)), Hex(std::string("\0\0\0\x0cHalvern 4.15\0\0\0\x01", 20)));
  EXPECT_NE(bytes.find(std::string("\0\0\x01\x04", 4)), std::string::npos);
  // Wide strings are written as a byte count followed by UTF-16LE units, here 8 bytes for the four
  // characters of "Logs".
  EXPECT_NE(bytes.find(std::string("\0\0\0\x08L\0o\0g\0s\0", 12)), std::string::npos);
  // The damaged-blob case in FailuresKeepTheHeldTree rewrites this same prefix, and the decoder
  // then reports a proxy profile error; the Default profile name follows it.
  EXPECT_NE(bytes.find(std::string("\0\0\0\x21\0\0\0\x01\0\0\0\x07"
                                   "Default",
                                   19)),
            std::string::npos);
  // The fragment checks above only narrow down where a difference lies; this is the full
  // byte-for-byte comparison with the writer.
  EXPECT_EQ(Hex(bytes), Hex(Reference("{\"tree\":{" + LoggingJson(cfg) + "}}")));
}

TEST_F(SettingsCodec, RoundTripsAndRepeats) {
  HalvernCfg cfg(false);
  const std::string first = Encoded(cfg);
  // A second encode of the same tree must give identical bytes, so Encode leaves the tree as it
  // found it.
  EXPECT_EQ(Encoded(cfg), first);
  HalvernCfg other(false);
  // A fresh tree decoded from the first stream must encode back to the very same bytes.
  ASSERT_TRUE(DecodeBytes(other, first)) << Narrow(other.Status());
  EXPECT_EQ(Hex(Encoded(other)), Hex(first));
}

// An ssh-rsa public-key blob made by ssh-keygen.
std::string SshKeyBlob() {
  // The key is made in a temporary directory that is removed when dir goes out of scope; only the
  // blob bytes are kept.
  const qtest::TempDir dir("keygen");
  return qtest::MakeKeygenKey(dir, "client_key", "rsa", 2048, "c").blob;
}

template <class Entry>
Entry& AddEntry(SortedListEvaluator<Entry>& list, const std::function<void(Entry&)>& fill) {
  // Entries are added in two steps: GetNew hands out an entry to fill, and NewCommit puts it into
  // the list; any result other than 0 fails the test.
  Entry* entry = list.GetNew();
  fill(*entry);
  EXPECT_EQ(list.NewCommit(), 0);
  return *entry;
}

// Shorthand for the narrow strings held by the rule and profile fields.
NoCrtString Nc(const char* text) { return NoCrtString(text); }

// Every section off its defaults and every list filled, against the reference writer.
TEST_F(SettingsCodec, FullTreeMatchesTheReferenceWriter) {
  const std::string keyBlob = SshKeyBlob();
  ASSERT_FALSE(keyBlob.empty());
  ConfigStore cfg(false);
  SettingsRoot& r = cfg.Root();
  // The default tree already holds one binding, which is changed here, and a second is added; the
  // request gives them as [0,2222] and [167772161,22], where 167772161 is 0x0A000001 in decimal.
  r.server.bindings.GetAt(0).m_port = 2222;
  AddEntry<Binding>(r.server.bindings, [](Binding& b) {
    b.m_interface = 0x0A000001;
    b.m_port = 22;
  });
  r.server.acceptDelayMs = 500;
  r.server.omitVersion = 1;
  LoggingSettings& lg = r.server.logging;
  lg.logToEventLog = 0;
  lg.eventLogLevel = 9;
  lg.eventLogEventList.SetAll(false);
  lg.logToFile = 0;
  lg.logFileLevel = 3;
  lg.logFileDir = u"D:\\logs";
  lg.logFileRestrictedAccess = 0;
  lg.logFileRolloverBySize = 1;
  lg.logFileRolloverMb = 9;
  lg.logFileRolloverByTime = 1;
  lg.logFileRolloverBaseHr = 3;
  lg.logFileRolloverRepeatHr = 6;
  lg.logFileUnicode = 1;
  lg.logFileCodePage = 1252;
  lg.logFileWrapColumn = 120;
  r.server.qzterm.maxBufWidth = 200;
  r.server.qzterm.maxBufHeight = 900;
  r.server.qzterm.refreshDelay = 70;
  r.server.ext.sftpPlugins = u"a.dll;b.dll";
  // Turning these off and turning on the none cipher and the none MAC gives the kex, encr, mac and
  // cmpr arrays in the request, each listing its group's flags in the writer's order.
  for (BYTE* f : {&r.algs.kex.dhG1Sha1, &r.algs.kex.dhG14Sha1, &r.algs.kex.gssGexSha1Krb5, &r.algs.encr.aes256Cbc,
                  &r.algs.encr.arcfour, &r.algs.mac.hmacMd5, &r.algs.cmpr.zlib})
    *f = 0;
  r.algs.encr.none = 1;
  r.algs.mac.none = 1;
  // Called once, after every algorithm flag has been changed and before anything is encoded.
  r.algs.OnMembersChanged();
  SessionSettings& se = r.session;
  se.bannerFile = u"C:\\banner.txt";
  se.loginTimeout = 61;
  se.maxLoginAttempts = 4;
  se.loginAttemptDelay = 5;
  se.ipBlockWindowSecs = 301;
  se.ipBlockThreshold = 21;
  se.ipBlockLockoutSecs = 3601;
  se.pwCacheAutoSave = 2;
  se.clearPwFromCacheOnFailure = 1;
  se.kerberos5Auth = 3;
  se.ntlmAuth = 1;
  se.limitTotalSessions = 3;
  se.maxTotalSessions = 61;
  se.startReexchange = 0;
  se.keepAliveTimeout = 62;
  se.sessionTimeout = 63;
  se.tolerateFirstWindowFault = 0;
  se.maxSubsequentFaultBytes = 35001;
  AddEntry<DomainOrderEntry>(r.domainOrder, [](DomainOrderEntry& d) {
    d.priority = 7;
    d.domain = u"CORP";
  });
  // The six bytes of "s3cret" become the password of the proxy profile, of each share and of the
  // virtual account.
  const char secret[] = "s3cret";
  ProxyProfile& proxy = AddEntry<ProxyProfile>(r.proxyProfiles, [&](ProxyProfile& p) {
    p.m_profileName = Nc("Proxy1");
    p.m_proxyType = 2;
    p.m_proxyHost = Nc("proxy.example");
    p.m_proxyPort = 3128;
    p.m_resolveLocally = 1;
    p.m_proxyUsername = Nc("pu");
    p.m_proxyPassword.SetPlaintext(reinterpret_cast<const uint8_t*>(secret), 6);
  });
  (void)proxy;
  // One generic filler serves both Group and Account, which share these members; the caller
  // overrides fields afterwards where the two entries are meant to differ.
  auto fillGroupish = [&](auto& g) {
    g.loginAllowed = 0;
    g.logonType = 2;
    g.limitSessions = 3;
    g.maxSessions = 7;
    g.passwordAuth = 3;
    g.publicKeyAuth = 1;
    g.keys.Append(ClientPublicKey(
        CryptoPP::SecByteBlock(reinterpret_cast<const CryptoPP::byte*>(keyBlob.data()), keyBlob.size())));
    g.permitRemoteAdmin = 2;
    g.mapRemoteHomeDir = 1;
    g.mapRememberedShares = 1;
    AddEntry<Share>(g.shares, [&](Share& sh) {
      sh.localDrive = u"X:";
      sh.mustUseThisDrive = 1;
      sh.remoteDir = u"\\\\srv\\share";
      sh.specifyCredentials = 1;
      sh.username = u"su";
      sh.password.SetPlaintext(reinterpret_cast<const uint8_t*>(secret), 6);
    });
    g.onLogonCmd.useDefault = 0;
    g.onLogonCmd.command = u"logon.cmd";
    g.onLogonCmd.workDir = u"C:\\w";
    g.onLogonCmd.execAsService = 1;
    g.onLogonCmd.noLoadProfile = 1;
    g.onLogonCmd.maxWaitTime = 30;
    g.onLogonCmd.allowJobBreakaway = 1;
    g.onLogoffCmd.useDefault = 0;
    g.onLogoffCmd.command = u"logoff.cmd";
    g.allowSessionJobBreakaway = 1;
    g.permitTerminalShell = 2;
    g.terminalShell = u"sh.exe";
    g.initDir = u"C:\\home";
    g.permitExecRequests = 2;
    g.execReqPrefix = u"sh -c ";
    g.permitScp = 2;
    g.permitSftp = 2;
    g.sftpRootDir = u"D:\\";
    g.permitC2SForwarding = 2;
    g.permitS2CForwarding = 2;
    AddEntry<DnsNameConnectRule>(g.connectRules.dnsNameRules, [](DnsNameConnectRule& c) {
      c.dnsNameRule.m_dnsName = Nc("*.example.com");
      c.portRangeRule.m_portFrom = 22;
      c.portRangeRule.m_portTo = 80;
      c.desc = Nc("dns rule");
      c.instr.m_allowConnect = 1;
      c.instr.m_targetHost = Nc("target");
      c.instr.m_targetPort = 99;
      c.instr.m_proxyProfile = Nc("Proxy1");
    });
    AddEntry<SrvSideC2SRule>(g.srvSideFwding.c2s, [](SrvSideC2SRule& c) {
      c.m_nListenIntf = 0x7F000001;
      c.m_nListenPort = 8080;
      c.m_sTargetHost = Nc("inner");
      c.m_nTargetPort = 80;
      c.m_sProxyProfile = Nc("Default");
      c.m_desc = Nc("c2s");
    });
    AddEntry<SrvSideS2CRule>(g.srvSideFwding.s2c, [](SrvSideS2CRule& c) {
      c.m_nListenPort = 9090;
      c.m_sTargetHost = Nc("outer");
      c.m_nTargetPort = 90;
      c.m_desc = Nc("s2c");
    });
  };
  // The new group ends up at index 0, ahead of the default group, which the request gives as {} so
  // the writer fills it with defaults.
  AddEntry<Group>(r.access.winGroups, [&](Group& g) {
    g.priority = 50;
    g.groupType = 2;
    g.winDomain = u"DOM";
    g.group = u"Admins";
    fillGroupish(g);
    // The group turns these permissions off after the shared fill, so its placeholders become
    // false, while the account keeps the value 2.
    g.permitRemoteAdmin = 0;
    g.permitTerminalShell = 0;
    g.permitExecRequests = 0;
    g.permitScp = 0;
    g.permitSftp = 0;
    g.permitC2SForwarding = 0;
    g.permitS2CForwarding = 0;
  });
  // The tree already holds a default virtual group, which follows this one as {} in the request.
  AddEntry<VirtGroup>(r.access.virtGroups, [&](VirtGroup& g) {
    g.group = u"VG";
    g.winDomain = u"VD";
    g.winAccount = u"svc";
  });
  AddEntry<Account>(r.access.winAccounts, [&](Account& a) {
    a.winDomain = u"DOM";
    a.winAccount = u"alice";
    a.specifyGroup = 1;
    a.groupType = 1;
    a.group = u"Staff";
    fillGroupish(a);
    a.onLogonCmd.useDefault = 0;
    a.useDefaultTerminalShell = 0;
    a.useDefaultInitDir = 0;
    a.useDefaultExecReqPrefix = 0;
    a.useDefaultSftpRootDir = 0;
  });
  // The virtual account stores its password encrypted; the writer is given the tree's ciphertext
  // through hexOf.
  AddEntry<VirtAccount>(r.access.virtAccounts, [&](VirtAccount& a) {
    a.virtAccount = u"bob";
    a.virtPassword.SetPlaintext(reinterpret_cast<const uint8_t*>(secret), 6);
    a.useDefaultWinAccount = 0;
    a.winAccount = u"svc2";
    a.group = u"VG";
  });
  AddEntry<DnsNameAcceptRule>(r.access.hosts.dnsNameRules, [](DnsNameAcceptRule& h) {
    h.dnsNameRule.m_dnsName = Nc("*.corp");
    h.desc = Nc("hosts");
    h.instr.allowConnect = 1;
  });
  // The tree is encoded once here; the password ciphertexts and key records read below are the
  // ones this stream contains.
  const std::string bytes = Encoded(cfg);

  // The opaque parts as the tree holds them: flags, key records and password envelopes.
  auto hexOf = [](PasswordEvaluator& p) { return Hex(p.CiphertextData(), p.CiphertextSize()); };
  // The writer gets the key record exactly as GetEncoded returns it, not the raw blob passed to
  // ClientPublicKey.
  auto keyHex = [](const ClientKeys& keys) {
    const CryptoPP::SecByteBlock record = keys.KeyAt(0).GetEncoded();
    return Hex(record.data(), record.size());
  };
  // A JSON template shared by the group and the account; the upper-case placeholders LA, PRA, PX,
  // CIP, KEY and SHPW are filled for each entry by fill below.
  const std::string shared = R"("loginAllowed":LA,"logonType":2,"limitSessions":3,"maxSessions":7,"passwordAuth":3,
      "publicKeyAuth":1,"keys":["KEY"],"permitRemoteAdmin":PRA,"mapRemoteHomeDir":1,
      "mapRememberedShares":1,"shares":[{"localDrive":"X:","mustUseThisDrive":true,"remoteDir":"\\\\srv\\share",
      "specifyCredentials":true,"username":"su","password":"SHPW"}],
      "onLogonCmd":{"useDefault":false,"command":"logon.cmd","workDir":"C:\\w","execAsService":true,
      "noLoadProfile":true,"maxWaitTime":30,"allowJobBreakaway":true},"onLogoffCmd":{"useDefault":false,
      "command":"logoff.cmd"},"allowSessionJobBreakaway":1,"permitTerminalShell":PX,"terminalShell":"sh.exe",
      "initDir":"C:\\home","permitExecRequests":PX,"execReqPrefix":"sh -c ","permitScp":PX,"permitSftp":PX,
      "sftpRootDir":"D:\\","permitC2SForwarding":PX,"permitS2CForwarding":PX,
      "connectRules":{"ip":CIP,"dns":[{"dnsName":"*.example.com","portFrom":22,"portTo":80,"desc":"dns rule",
      "allowConnect":true,"targetHost":"target","targetPort":99,"proxyProfile":"Proxy1"}]},
      "c2s":[{"listenIntf":2130706433,"listenPort":8080,"targetHost":"inner","targetPort":80,
      "proxyProfile":"Default","desc":"c2s"}],
      "s2c":[{"listenIntf":0,"listenPort":9090,"targetHost":"outer","targetPort":90,"desc":"s2c"}])";
  auto fill = [&](std::string text, const std::string& la, const std::string& pra, const std::string& px,
                  const std::string& cip, auto& entry) {
    // Each placeholder is replaced at every place it occurs, for example PX at all six permit
    // fields; the search restarts from the start after each replacement until nothing is found.
    for (auto [from, to] : {std::pair<std::string, std::string>{"LA", la},
                            {"PRA", pra},
                            {"PX", px},
                            {"CIP", cip},
                            {"KEY", keyHex(entry.keys)},
                            {"SHPW", hexOf(entry.shares.GetAt(0).password)}})
      for (size_t at; (at = text.find(from)) != std::string::npos;) text.replace(at, from.size(), to);
    return text;
  };
  // The single IP connect rule a new group already holds, as the request shows: any address, ports
  // 1 to 65535, through the Default profile. Accounts hold none, so the account is filled with [].
  const std::string defaultConnect =
      R"([{"ip":0,"sigBits":0,"portFrom":1,"portTo":65535,"allowConnect":true,"proxyProfile":"Default"}])";
  // Fields the request leaves out take the writer's defaults; only the password ciphertexts, key
  // records and event flags come from the tree itself.
  const std::string request =
      R"({"tree":{"bindings":[[0,2222],[167772161,22]],"acceptDelayMs":500,"omitVersion":true,
      "logging":{"logToEventLog":false,"eventLogLevel":9,"eventLogEventList":")" +
      Hex(lg.eventLogEventList.Flags(), EventList::FlagCount()) +
      R"(","logToFile":false,"logFileLevel":3,"logFileEventList":")" +
      Hex(lg.logFileEventList.Flags(), EventList::FlagCount()) +
      R"(","logFileDir":"D:\\logs","logFileRestrictedAccess":false,"logFileRolloverBySize":true,
      "logFileRolloverMb":9,"logFileRolloverByTime":true,"logFileRolloverBaseHr":3,"logFileRolloverRepeatHr":6,
      "logFileUnicode":true,"logFileCodePage":1252,"logFileWrapColumn":120},
      "maxBufWidth":200,"maxBufHeight":900,"refreshDelay":70,"sftpPlugins":"a.dll;b.dll",
      "kex":[false,false,true,true,false],"encr":[false,true,true,true,true,true,false,true,true],
      "mac":[true,false,true,true,true],"cmpr":[false,true],
      "session":{"bannerFile":"C:\\banner.txt","loginTimeout":61,"maxLoginAttempts":4,"loginAttemptDelay":5,
      "ipBlockWindowSecs":301,"ipBlockThreshold":21,"ipBlockLockoutSecs":3601,"pwCacheAutoSave":2,
      "clearPwFromCacheOnFailure":true,"kerberos5Auth":3,"ntlmAuth":1,"limitTotalSessions":3,
      "maxTotalSessions":61,"startReexchange":false,"keepAliveTimeout":62,"sessionTimeout":63,
      "tolerateFirstWindowFault":false,"maxSubsequentFaultBytes":35001},
      "domainOrder":[[7,"CORP"]],
      "proxyProfiles":[{"profileName":"Default"},{"profileName":"Proxy1","proxyType":2,
      "proxyHost":"proxy.example","proxyPort":3128,"resolveLocally":true,"proxyUsername":"pu","proxyPassword":")" +
      hexOf(r.proxyProfiles.GetAt(1).m_proxyPassword) + R"("}],
      "winGroups":[{"priority":50,"groupType":2,"winDomain":"DOM","group":"Admins",)" +
      fill(shared, "false", "false", "false", defaultConnect, r.access.winGroups.GetAt(0)) + R"(},{}],
      "virtGroups":[{"group":"VG","winDomain":"VD","winAccount":"svc"},{}],
      "winAccounts":[{"winDomain":"DOM","winAccount":"alice","specifyGroup":true,"groupType":1,"group":"Staff",
      "useDefaultTerminalShell":false,"useDefaultInitDir":false,"useDefaultExecReqPrefix":false,
      "useDefaultSftpRootDir":false,)" +
      fill(shared, "0", "2", "2", "[]", r.access.winAccounts.GetAt(0)) + R"(}],
      "virtAccounts":[{"virtAccount":"bob","virtPassword":")" +
      hexOf(r.access.virtAccounts.GetAt(0).virtPassword) +
      R"(","useDefaultWinAccount":false,"winAccount":"svc2","group":"VG"}],
      "hosts":{"ip":[{"ip":0,"sigBits":0,"allowConnect":true}],"dns":[{"dnsName":"*.corp","desc":"hosts",
      "allowConnect":true}]}}})";
  // The whole tree, every section and list included, must match the writer byte for byte.
  EXPECT_EQ(Hex(bytes), Hex(Reference(request)));

  // Save, load, save gives the same file.
  ConfigStore again(false);
  // Decoding the full stream must succeed, including the encrypted passwords and key records,
  // before the re-encode comparison.
  ASSERT_TRUE(DecodeBytes(again, bytes)) << Narrow(again.Status());
  EXPECT_EQ(Hex(Encoded(again)), Hex(bytes));
}

// Streams of older layouts and what their import gives.
TEST_F(SettingsCodec, ImportsOlderStreams) {
  // flags300 is 300 flag bytes, all zero, and flags10 is ten flags set to 1, both in the same hex
  // form LoggingJson uses.
  const std::string flags300(600, '0'), flags10 = "01010101010101010101";
  // Each case pairs a writer request, which names an older layout version, with checks on the tree
  // that importing it produces.
  struct Case {
    const char* label;
    std::string request;
    std::function<void(SettingsRoot&)> check;
  };
  const std::vector<Case> cases = {
      {"3.94 group priorities and everyone",
       R"({"version":"3.94","tree":{"winGroups":[{"group":"A"},{"group":"B"}],"everyoneName":"b"}})",
       [](SettingsRoot& r) {
         // In a 3.94 stream the groups receive priorities 100 and 120 in list order, and the group
         // named by everyoneName becomes the type-0 entry with an empty name.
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
           "winGroups":[{"connectRules":{"ip":[{"proxyProfile":""}],"dns":[]}}],"oldHosts":[{"ip":167772415,"sigBits":8}]}})",
       [](SettingsRoot& r) {
         // The unnamed profile is renamed Default0, since Default is already taken, and the
         // connect rule that referred to the empty name follows the rename.
         ASSERT_EQ(r.proxyProfiles.Count(), 2u);
         EXPECT_NE(r.proxyProfiles.FindByName(NoCrtString("Default0")), nullptr);
         ASSERT_EQ(r.access.winGroups.Count(), 1u);
         ASSERT_EQ(r.access.winGroups.GetAt(0).connectRules.ipRules.Count(), 1u);
         EXPECT_STREQ(r.access.winGroups.GetAt(0).connectRules.ipRules.GetAt(0).instr.m_proxyProfile.c_str(),
                      "Default0");
         // oldHosts become host IP rules. 167772415 is 0x0A0000FF; keeping its top 8 bits gives
         // 0x0A000000, which is 167772160.
         ASSERT_EQ(r.access.hosts.ipRules.Count(), 1u);
         EXPECT_EQ(r.access.hosts.ipRules.GetAt(0).ipRule.m_ip, 167772160u);  // masked to its 8 bits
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
           "sftpRootDir":"*"}],"logging":{"eventLogLevel":4,"eventLogEventList":")" +
           flags300 + R"(","logFileLevel":0,"logFileEventList":")" + flags10 + R"(","oldLogPath":"C:\\x.log"}}})",
       [](SettingsRoot& r) {
         // In a 3.50 stream "*" marks a value as default: the shell becomes cmd.exe and the SFTP
         // root two backslashes, while the plain "x" is kept; the log root C:\x.log becomes C:\.
         ASSERT_EQ(r.access.winAccounts.Count(), 1u);
         const Account& a = r.access.winAccounts.GetAt(0);
         EXPECT_EQ(a.useDefaultTerminalShell, 1);
         EXPECT_EQ(Narrow(a.terminalShell), "cmd.exe");
         EXPECT_EQ(a.useDefaultInitDir, 0);
         EXPECT_EQ(Narrow(a.initDir), "x");
         EXPECT_EQ(a.useDefaultSftpRootDir, 1);
         EXPECT_EQ(Narrow(a.sftpRootDir), "\\\\");
         EXPECT_EQ(Narrow(r.server.logging.logFileDir), "C:\\");
         // The 300 zero flags leave every event-log flag at 0. The ten file flags set the first
         // ten entries, and the rest take the level-0 values that SetToLogLevel(0) gives.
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
         // A 3.00 stream imports with AES-128-CBC off and exactly one Windows group.
         EXPECT_EQ(r.algs.encr.aes128Cbc, 0);
         EXPECT_EQ(r.access.winGroups.Count(), 1u);
       }},
      {"3.28 accounts with empty names stay", R"({"version":"3.28","tree":{"winAccounts":[{"oldName":"x"}]}})",
       [](SettingsRoot& r) { EXPECT_EQ(r.access.winAccounts.Count(), 1u); }},
      {"4.06 rules without descriptions",
       R"({"version":"4.06","tree":{"hosts":{"ip":[{"ip":167772160,"sigBits":8,"allowConnect":true}],"dns":[]}}})",
       [](SettingsRoot& r) {
         // A 4.06 rule without a description keeps its address.
         ASSERT_EQ(r.access.hosts.ipRules.Count(), 1u);
         EXPECT_EQ(r.access.hosts.ipRules.GetAt(0).ipRule.m_ip, 167772160u);
       }},
  };
  std::vector<std::string> requests;
  for (const Case& c : cases) requests.push_back(c.request);
  // All requests go to the writer in one run, which returns the streams in case order.
  const std::vector<std::string> streams = Reference(requests);
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].label);
    // Each case decodes into a fresh tree, so cases cannot affect each other; the label names the
    // case in any failure.
    HalvernCfg cfg(false);
    ASSERT_TRUE(DecodeBytes(cfg, streams[i])) << Narrow(cfg.Status());
    cases[i].check(cfg.Root());
  }
}

// Old account keys are raw key blobs; they become client keys with the import comment.
TEST_F(SettingsCodec, ImportsRawAccountKeys) {
  const std::string blob = SshKeyBlob();
  ASSERT_FALSE(blob.empty());
  HalvernCfg cfg(false);
  // A 3.50 stream carries account keys as raw key blobs in hex.
  const std::string stream =
      Reference(R"({"version":"3.50","tree":{"winAccounts":[{"winAccount":"k","keys":[")" + Hex(blob) + R"("]}]}})");
  ASSERT_TRUE(DecodeBytes(cfg, stream)) << Narrow(cfg.Status());
  ASSERT_EQ(cfg.Root().access.winAccounts.Count(), 1u);
  const ClientKeys& keys = cfg.Root().access.winAccounts.GetAt(0).keys;
  ASSERT_EQ(keys.Count(), 1u);
  // The imported key keeps the raw blob unchanged and receives the fixed import comment.
  EXPECT_EQ(keys.KeyAt(0).GetComment().Str(), "Imported from previous Halvern version settings");
  const CryptoPP::SecByteBlock stored = keys.KeyAt(0).GetBlob();
  EXPECT_EQ(Hex(stored.data(), stored.size()), Hex(blob));
}

TEST_F(SettingsCodec, FailuresKeepTheHeldTree) {
  // One store serves every case, so each failed decode must leave both the encoded tree and the
  // keypair as they were; damage from any case would show up in every later comparison.
  ConfigStore cfg(false);
  cfg.Root().server.acceptDelayMs = 321;  // off the default, to see that it stays
  KeypairBlocks keypair;
  keypair.publicBlob.Assign(reinterpret_cast<const CryptoPP::byte*>("public"), 6);
  keypair.privateRecord.Assign(reinterpret_cast<const CryptoPP::byte*>("private"), 7);
  // Placeholder bytes are enough here, since only equality with the stored keypair is checked
  // after each failure.
  cfg.SetKeypair(keypair);
  const std::string held = Encoded(cfg);
  // The default tree as the writer encodes it; the byte-level cases below are patches of it.
  std::string valid = Reference("{\"tree\":{" + LoggingJson(cfg) + "}}");
  // Replaces the first occurrence of a fragment, and fails the test if the fragment is not in the
  // stream.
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
  // A case either brings its own bytes or a writer request. A text ending in a space is a prefix,
  // because the decoder appends detail after it.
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
      {"block threshold", "", R"({"tree":{"session":{"ipBlockThreshold":10000}}})", "invalid ip block threshold value"},
      {"block lockout", "", R"({"tree":{"session":{"ipBlockLockoutSecs":100000}}})", "invalid ip block lockout value"},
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
       "undefined proxy profiles referenced in group ip connect rule data: profile \"Nope\" in Windows group "
       "\"(Everyone)\", Connect rules, IP rules"},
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
  // Only cases without their own bytes go to the writer; made holds their streams in the same
  // order, and next walks through it.
  for (const Case& c : cases)
    if (!c.request.empty()) requests.push_back(c.request);
  const std::vector<std::string> made = Reference(requests);
  size_t next = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string stream = c.request.empty() ? c.stream : made[next++];
    EXPECT_FALSE(DecodeBytes(cfg, stream));
    const std::string status = Narrow(cfg.Status());
    // When the expected text ends in a space, only that many leading characters of the status are
    // compared.
    if (std::string(c.text).back() == ' ')
      EXPECT_EQ(status.substr(0, std::string(c.text).size()), c.text) << status;
    else
      EXPECT_EQ(status, c.text);
    // Neither the tree nor the keypair may change on failure: the store must encode exactly as
    // before the decode.
    EXPECT_EQ(Hex(Encoded(cfg)), Hex(held));
    EXPECT_TRUE(cfg.Keypair().publicBlob == keypair.publicBlob && cfg.Keypair().privateRecord == keypair.privateRecord);
  }
}

TEST_F(SettingsCodec, EqualGroupsLoadOnceWithAWarning) {
  HalvernCfg cfg(false);
  // Two groups with priority 200 and type 1 count as equal in sort order.
  const std::string stream = Reference(
      R"({"tree":{"winGroups":[{"priority":200,"groupType":1,"group":"A"},{"priority":200,"groupType":1,"group":"B"}]}})");
  ASSERT_TRUE(DecodeBytes(cfg, stream)) << Narrow(cfg.Status());
  // The second group is dropped and a warning goes to the pane, while the decode itself succeeds.
  EXPECT_EQ(cfg.Root().access.winGroups.Count(), 1u);
  ASSERT_EQ(cfg.Pane().Messages().size(), 1u);
  EXPECT_EQ(Narrow(cfg.Pane().Messages()[0]),
            "access.winGroups: The new entry would be equal in sort order to another already in the list");
}

TEST_F(SettingsCodec, FileAndRegistryHoldTheSameBytes) {
  ConfigStore store(false);
  store.Root().server.acceptDelayMs = 77;
  // The file holds the encoded stream with nothing added, and the host file gets owner-only 0600
  // permission.
  ASSERT_TRUE(store.SaveToFile(Ansi("C:\\settings.bin"))) << Narrow(store.Status());
  const std::string file = qtest::ReadFile(HostPath("settings.bin"));
  EXPECT_EQ(Hex(file), Hex(Encoded(store)));
  struct stat info {};
  ASSERT_EQ(stat(HostPath("settings.bin").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  ConfigStore loaded(false);
  ASSERT_TRUE(loaded.LoadFromFile(Ansi("C:\\settings.bin"))) << Narrow(loaded.Status());
  EXPECT_EQ(loaded.Root().server.acceptDelayMs, 77u);
  // Loading the file and saving it again gives the same bytes.
  ASSERT_TRUE(loaded.SaveToFile(Ansi("C:\\again.bin")));
  EXPECT_EQ(Hex(qtest::ReadFile(HostPath("again.bin"))), Hex(file));

  // The registry value carries the same bytes as the file, as the fresh store's re-encode shows.
  ASSERT_TRUE(store.SaveSettingsToRegistry()) << Narrow(store.Status());
  ConfigStore fromRegistry(false);
  ASSERT_TRUE(fromRegistry.LoadSettingsFromRegistry()) << Narrow(fromRegistry.Status());
  EXPECT_EQ(Hex(Encoded(fromRegistry)), Hex(file));
}

TEST_F(SettingsCodec, SaveRefusesATreeThatWouldNotLoad) {
  ConfigStore store(false);
  // With no profiles left, the default group's IP connect rule still points at Default, so the
  // tree fails validation; the save checks first and writes nothing.
  store.Root().proxyProfiles.Clear();
  const char* text =
      "undefined proxy profiles referenced in group ip connect rule data: profile \"Default\" in Windows group "
      "\"(Everyone)\", Connect rules, IP rules";
  EXPECT_FALSE(store.SaveToFile(Ansi("C:\\refused.bin")));
  EXPECT_EQ(Narrow(store.Status()), text);
  EXPECT_NE(access(HostPath("refused.bin").c_str(), F_OK), 0);
  EXPECT_FALSE(store.SaveSettingsToRegistry());
  EXPECT_EQ(Narrow(store.Status()), text);
  // On this fresh machine the refused registry save left no value, so a fresh store cannot find
  // one.
  ConfigStore reader(false);
  EXPECT_FALSE(reader.LoadSettingsFromRegistry());
  EXPECT_EQ(Narrow(reader.Status()),
            "Error retrieving settings from registry. RegQueryValueEx() failed with the following error: The system "
            "cannot find the file specified.");
}

TEST_F(SettingsCodec, FileFailures) {
  ConfigStore store(false);
  // Injects a short write into WriteFile; the injection is cleared right after the save so later
  // file calls in the test behave normally.
  winplat::Faults().Add("WriteFile", winplat::kShortWriteFault, 1);
  EXPECT_FALSE(store.SaveToFile(Ansi("C:\\short.bin")));
  winplat::Faults().Clear();
  // The status names WriteFile and carries the Windows message text for error code 112.
  EXPECT_EQ(Narrow(store.Status()), "Error saving settings to file. WriteFile() failed with the following error: " +
                                        Narrow(WindowsErrorTextW(112)));
  // A missing file fails at CreateFile, before any decoding.
  EXPECT_FALSE(store.LoadFromFile(Ansi("C:\\absent.bin")));
  EXPECT_EQ(Narrow(store.Status()),
            "Error loading settings from file. CreateFile() failed with the following error: The system cannot find "
            "the file specified.");
}

// Checks that a stream cannot reach, and the edges the others do not show.
TEST_F(SettingsCodec, ChecksOnTrees) {
  // Validate is called directly and throws HalvernCfgException on failure; a null text means the
  // tree passes.
  struct Case {
    const char* label;
    std::function<void(SettingsRoot&)> change;
    const char* text;  // null: passes
  };
  const std::vector<Case> cases = {
      {"defaults", [](SettingsRoot&) {}, nullptr},
      {"delay 1000", [](SettingsRoot& r) { r.session.loginAttemptDelay = 1000; }, "invalid login attempt delay value"},
      {"repeat 6", [](SettingsRoot& r) { r.server.logging.logFileRolloverRepeatHr = 6; }, nullptr},
      {"repeat 24", [](SettingsRoot& r) { r.server.logging.logFileRolloverRepeatHr = 24; }, nullptr},
      {"event level 9", [](SettingsRoot& r) { r.server.logging.eventLogLevel = 9; }, nullptr},
      {"account password auth 0",
       [](SettingsRoot& r) {
         AddEntry<Account>(r.access.winAccounts, [](Account& a) {
           a.winAccount = u"u";
           a.passwordAuth = 0;
         });
       },
       nullptr},
      {"group on-logoff wait", [](SettingsRoot& r) { r.access.winGroups.GetAt(0).onLogoffCmd.maxWaitTime = 10000; },
       "invalid group on-logoff cmd wait time data"},
      {"virtual account without Windows account",
       [](SettingsRoot& r) {
         // With useDefaultWinAccount off and no Windows account given, validation fails.
         AddEntry<VirtAccount>(r.access.virtAccounts, [](VirtAccount& a) {
           a.virtAccount = u"v";
           a.group = u"Virtual Users";
           a.useDefaultWinAccount = 0;
         });
       },
       "empty virtual account windows account name"},
      {"c2s proxy reference",
       [](SettingsRoot& r) {
         // A server-side rule that names a missing profile fails the same way the IP connect rule
         // does, with the rule's place in the tree in the message.
         AddEntry<SrvSideC2SRule>(r.access.winGroups.GetAt(0).srvSideFwding.c2s, [](SrvSideC2SRule& c) {
           c.m_nListenPort = 1;
           c.m_sTargetHost = Nc("t");
           c.m_nTargetPort = 1;
           c.m_sProxyProfile = Nc("Nope");
         });
       },
       "undefined proxy profiles referenced in group server-side c2s rule data: profile \"Nope\" in Windows group "
       "\"(Everyone)\", Server-side forwarding, Client-2-server"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    HalvernCfg cfg(false);
    c.change(cfg.Root());
    // The text stays "(passed)" when Validate returns without throwing.
    std::string text = "(passed)";
    try {
      HalvernCfg::Validate(cfg.Root());
    } catch (const HalvernCfgException& e) {
      text = Narrow(e.Message());
    }
    EXPECT_EQ(text, c.text ? c.text : "(passed)");
  }
}

TEST_F(SettingsCodec, EncoderRefusals) {
  // No Windows group: a stream may load so, but it is not written again.
  HalvernCfg cfg(false);
  // Decoding accepts a stream with no Windows group, but Encode refuses to write that tree again.
  ASSERT_TRUE(DecodeBytes(cfg, Reference(R"({"tree":{"winGroups":[]}})"))) << Narrow(cfg.Status());
  EXPECT_EQ(cfg.Root().access.winGroups.Count(), 0u);
  std::string out;
  CryptoPP::StringSink sink(out);
  EXPECT_FALSE(cfg.Encode(sink));
  EXPECT_EQ(Narrow(cfg.Status()), "Error encoding groups: there must be at least one Windows group entry");

  // Over the buffer: nothing is written.
  ConfigStore big(false);
  // kSettingsBufferSize/2 UTF-16 units take kSettingsBufferSize bytes as text alone, so the stream
  // with the rest of the tree exceeds the buffer; neither the file nor the registry value is
  // written.
  big.Root().server.ext.sftpPlugins = WString(HalvernCfg::kSettingsBufferSize / 2, u'p');
  EXPECT_FALSE(big.SaveToFile(Ansi("C:\\big.bin")));
  EXPECT_EQ(Narrow(big.Status()), "Encoded settings length exceeds buffer size");
  EXPECT_NE(access(HostPath("big.bin").c_str(), F_OK), 0);
  EXPECT_FALSE(big.SaveSettingsToRegistry());
  EXPECT_EQ(Narrow(big.Status()), "Encoded settings length exceeds buffer size");

  // With the throw flag the failure arrives as HalvernCfgException.
  HalvernCfg throwing(true);
  // With the throw flag set, the same refusal arrives as HalvernCfgException instead of a false
  // return.
  throwing.Root().access.winGroups.Clear();
  std::string ignored;
  CryptoPP::StringSink ignoredSink(ignored);
  EXPECT_THROW(throwing.Encode(ignoredSink), HalvernCfgException);
}

// The store verbs of cfgshell on the test's machine.
TEST_F(SettingsCodec, ShellVerbs) {
  // cfgshell reads verbs from standard input and prints only failure statuses, one line each.
  const std::string shell = qtest::BuildFile("config/cfgshell");
  const std::string script = m_machine.Root() + "/verbs.txt";
  // The first regload fails because the machine has no value yet. The 450 delay is saved to
  // one.bin and to the registry, reloaded and saved as two.bin; after clearing the profiles,
  // saving three.bin fails validation, and the missing file fails to load.
  std::ofstream(script) << "regload\n"
                           "server.acceptDelayMs 450\n"
                           "save C:\\one.bin\n"
                           "regsave\n"
                           "load C:\\one.bin\n"
                           "save C:\\two.bin\n"
                           "proxyProfiles.Clear\n"
                           "save C:\\three.bin\n"
                           "load C:\\missing.bin\n";
  const std::string out = winplat::testing::RunCommand(qtest::Quote(shell) + " < " + qtest::Quote(script));
  EXPECT_EQ(out,
            "Error retrieving settings from registry. RegQueryValueEx() failed with the following error: The system "
            "cannot find the file specified.\n"
            "undefined proxy profiles referenced in group ip connect rule data: profile \"Default\" in Windows group "
            "\"(Everyone)\", Connect rules, IP rules\n"
            "Error loading settings from file. CreateFile() failed with the following error: The system cannot find "
            "the file specified.\n");
  const std::string one = qtest::ReadFile(HostPath("one.bin"));
  EXPECT_EQ(Hex(qtest::ReadFile(HostPath("two.bin"))), Hex(one));
  // The refused save must not leave a file behind.
  EXPECT_NE(access(HostPath("three.bin").c_str(), F_OK), 0);
  for (const char* name : {"one.bin", "two.bin"}) {
    struct stat info {};
    ASSERT_EQ(stat(HostPath(name).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << name;
  }
  ConfigStore store(false);
  // The value that regsave wrote holds the 450 delay and the same bytes as one.bin.
  ASSERT_TRUE(store.LoadSettingsFromRegistry()) << Narrow(store.Status());
  EXPECT_EQ(store.Root().server.acceptDelayMs, 450u);
  EXPECT_EQ(Hex(Encoded(store)), Hex(one));
}

// A registry value longer than the buffer.
class OversizedStore : public ConfigStore {
 public:
  OversizedStore() : ConfigStore(false) {}
  // Writes the Settings value directly through the store's registry key, with no encoder and no
  // size check, so the loader meets a value longer than its buffer.
  bool WriteRaw(const std::string& bytes) {
    return OpenRegistryKey() &&
           RegSetValueExA(m_key.Get(), "Settings", 0, REG_BINARY, reinterpret_cast<const BYTE*>(bytes.data()),
                          static_cast<DWORD>(bytes.size())) == ERROR_SUCCESS;
  }
};

TEST_F(SettingsCodec, RegistryValueOverTheLimit) {
  OversizedStore store;
  // One byte over kSettingsBufferSize is enough for RegQueryValueEx to report that more data is
  // available.
  ASSERT_TRUE(store.WriteRaw(std::string(HalvernCfg::kSettingsBufferSize + 1, 'x')));
  EXPECT_FALSE(store.LoadSettingsFromRegistry());
  EXPECT_EQ(Narrow(store.Status()),
            "Error retrieving settings from registry. RegQueryValueEx() failed with the following error: More data is "
            "available than the buffer holds.");
}

}  // namespace

}  // namespace settings_codec_test
