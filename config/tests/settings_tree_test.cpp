// The settings root and the server section: defaults, member order, range checks and
// binding conflicts; cfgshell driving one store; and copies of this tree's sections.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "config/sections/auto_exec_command.h"
#include "config/sections/settings_root.h"
#include "config/store/config_store.h"
#include "config_test_util.h"
#include "testing/judges.h"
#include "testing/source_tree.h"
#include "winplat/testing.h"

namespace settings_tree_test {

namespace {

using cfgtest::Driver;
using winplat::testing::FreshMachine;

// The member names and separators of a "?" answer, in order.
std::vector<std::string> MembersOf(const std::string& help) {
  std::vector<std::string> names;
  std::istringstream lines(help);
  std::string line;
  while (std::getline(lines, line)) {
    // The shell answers may end lines with CRLF, as the "%" answer in the forwarding test does, so
    // a trailing CR is dropped before matching.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Only lines indented by exactly four spaces count. Deeper lines have a space at index 4 and
    // are skipped, as are lines too short to hold a name.
    if (line.rfind("    ", 0) != 0 || line.size() < 5 || line[4] == ' ') continue;
    const std::string entry = line.substr(4);
    // The separator is kept whole. Any other entry is cut at its first comma, so "    port, ..."
    // yields "port".
    names.push_back(entry == "----------" ? entry : entry.substr(0, entry.find(',')));
  }
  return names;
}

TEST(SettingsTree, DefaultsAndMemberOrder) {
  FreshMachine machine;
  SettingsRoot root;
  Driver d(root);
  EXPECT_EQ(d.Text("server.bindings.Count"), "1");
  EXPECT_EQ(d.Text("server.bindings.1.interface"), "0.0.0.0");
  EXPECT_EQ(d.Text("server.bindings.1.port"), "22");
  EXPECT_EQ(root.server.bindings.GetAt(0).InterfaceText(), "0.0.0.0");
  EXPECT_EQ(d.Text("server.acceptDelayMs"), "200");
  EXPECT_EQ(d.Text("server.omitVersion"), "false");
  EXPECT_TRUE(root.IsDefault());

  // The "?" answer lists members in declaration order, and MembersOf keeps that order, so a
  // reordering in the class fails here.
  EXPECT_EQ(MembersOf(d.Text("?")),
            (std::vector<std::string>{"server", "algs", "session", "domainOrder", "proxyProfiles", "access"}));
  // The separator divides the plain members from the nested sections that follow it.
  EXPECT_EQ(MembersOf(d.Text("server.?")), (std::vector<std::string>{"bindings", "acceptDelayMs", "omitVersion",
                                                                     "----------", "logging", "qzterm", "ext"}));

  // Another binding, then SetDefaults: exactly the default one again.
  d.Run("server.bindings.New.port 2222");
  // NewCommit appends the pending entry built by New.port, giving two bindings.
  d.Run("server.bindings.NewCommit");
  // The first binding is also changed, so SetDefaults must restore its values as well as drop the
  // added entry.
  d.Run("server.bindings.1.interface 10.0.0.7");
  EXPECT_EQ(d.Text("server.bindings.Count"), "2");
  d.Run("server.bindings.SetDefaults");
  EXPECT_EQ(d.Text("server.bindings.Count"), "1");
  EXPECT_EQ(d.Text("server.bindings.1.interface"), "0.0.0.0");
  EXPECT_EQ(d.Text("server.bindings.1.port"), "22");
}

TEST(SettingsTree, RangeChecksChangeNothingWhenRefused) {
  FreshMachine machine;
  SettingsRoot root;
  Driver d(root);
  struct Case {
    const char* member;
    const char* value;
    bool accepted;
  };
  // Each range is tested on both sides of each bound: 1..9999 for acceptDelayMs and 1..65535 for
  // the port.
  const Case cases[] = {
      {"server.acceptDelayMs", "1", true},    {"server.acceptDelayMs", "9999", true},
      {"server.acceptDelayMs", "0", false},   {"server.acceptDelayMs", "10000", false},
      {"server.bindings.1.port", "1", true},  {"server.bindings.1.port", "65535", true},
      {"server.bindings.1.port", "0", false}, {"server.bindings.1.port", "65536", false},
  };
  for (const Case& c : cases) {
    // The cases change the same members in turn, so the value is read fresh each time. After
    // "9999" is accepted, the refused "0" must leave "9999", not the default 200.
    const std::string before = d.Text(c.member);
    // RunError yields the literal "(no error)" when the line ran without an exception.
    const std::string error = d.RunError(std::string(c.member) + " " + c.value);
    if (c.accepted) {
      EXPECT_EQ(error, "(no error)") << c.member << " " << c.value;
      EXPECT_EQ(d.Text(c.member), c.value);
    } else {
      EXPECT_NE(error.find("The value must be between "), std::string::npos) << error;
      EXPECT_EQ(d.Text(c.member), before) << c.member << " " << c.value;
    }
  }
}

TEST(SettingsTree, BindingConflictsAndInterfaceText) {
  FreshMachine machine;
  struct Case {
    uint32_t interfaceA, portA, interfaceB, portB;
    bool conflict;
  };
  // any is the interface value 0, which the default binding shows as 0.0.0.0. The cases show it
  // overlapping every interface on the same port, while two different specific interfaces do not
  // conflict.
  const uint32_t any = 0, ten1 = 0x0A000001, ten2 = 0x0A000002;
  const Case cases[] = {
      {any, 22, ten1, 22, true},   {ten1, 22, any, 22, true},  {ten1, 22, ten2, 22, false},
      {any, 22, any, 2222, false}, {ten1, 22, ten1, 22, true}, {any, 22, any, 22, true},
  };
  for (const Case& c : cases) {
    Binding a, b;
    a.m_interface = c.interfaceA;
    a.m_port = c.portA;
    b.m_interface = c.interfaceB;
    b.m_port = c.portB;
    // Each pair is tested in both orders, so IsDistinctFrom must be symmetric.
    EXPECT_EQ(!a.IsDistinctFrom(b), c.conflict) << c.interfaceA << ":" << c.portA << " " << c.interfaceB;
    EXPECT_EQ(!b.IsDistinctFrom(a), c.conflict);

    // The list refuses the second binding of a conflicting pair.
    BindingsList list;
    // The list is emptied so that only the pair under test is compared.
    list.Clear();
    *list.GetNew() = a;
    // The first entry always goes in, as status 0, so any refusal comes from the second.
    ASSERT_EQ(list.NewCommit(), 0);
    *list.GetNew() = b;
    // A nonzero status marks the refused commit.
    const int status = list.NewCommit();
    if (c.conflict)
      EXPECT_NE(status, 0);
    else
      EXPECT_EQ(status, 0);
  }

  // Through the language: the pending entry is refused, and the dotted text follows.
  SettingsRoot root;
  Driver d(root);
  // The pending entry on this interface overlaps the existing any-interface binding, so the commit
  // fails and the count stays 1.
  d.Run("server.bindings.New.interface 10.0.0.1");
  EXPECT_NE(d.RunError("server.bindings.NewCommit"), "(no error)");
  EXPECT_EQ(d.Text("server.bindings.Count"), "1");
  d.Run("server.bindings.1.interface 192.168.1.5");
  // InterfaceText renders the stored interface in dotted form, matching what was typed.
  EXPECT_EQ(root.server.bindings.GetAt(0).InterfaceText(), "192.168.1.5");
}

// Whatever follows the name of a password member in a line never reaches an error text,
// nor does a position that would tell the password's length.
TEST(SettingsTree, PasswordsStayOutOfErrorTexts) {
  FreshMachine machine;
  SettingsRoot root;
  Driver driver(root);
  // This tail is shared by the cases that name a constructed password member without a sub-member.
  const std::string constructed = "' is of a constructed type, must be followed by '.' and sub-member";
  struct Case {
    bool query;
    const char* line;
    std::string error;
  } cases[] = {
      {false, "proxyProfiles.1.proxyPassword.Sett \"hunter2\"",
       "PasswordEvaluator: Input '********': Could not be interpreted"},
      {false, "proxyProfiles.1.proxyPassword.Set(hunter2)",
       "PasswordEvaluator: Input '********': Could not be interpreted"},
      {false, "proxyProfiles.1.proxyPassword \"hunter2\"",
       "MemberMapEvaluator: Input 'proxyPassword ********': Member 'proxyPassword" + constructed},
      {false, "proxyProfiles.1.proxyPassword.Set \"hunter\\x12\"",
       "PasswordEvaluator: Input 'Set ********': RootEvaluator: invalid hexadecimal escape sequence in string "
       "expression '********' - must have four hexadecimal digits"},
      {false, "proxyProfiles.1.proxyPassword.Crypt \"hunter2\"",
       "PasswordEvaluator: Input 'Crypt ********': Ciphertext validation failed"},
      {true, "proxyProfiles.1.proxyPassword.Set \"hunter2\"",
       "PasswordEvaluator: Input '********': Could not be interpreted"},
      {true, "proxyProfiles.1.proxyPassword \"hunter2\"",
       "MemberMapEvaluator: Input 'proxyPassword ********': Unrecognized trailing characters after member name"},
      {false, "access.winGroups.1.shares.New.password \"hunter2\"",
       "MemberMapEvaluator: Input 'password ********': Member 'password" + constructed},
      {false, "access.virtAccounts.New.virtPassword.Sett \"hunter2\"",
       "PasswordEvaluator: Input '********': Could not be interpreted"},
      {true, "access.virtAccounts.New.virtPassword \"hunter2\"",
       "MemberMapEvaluator: Input 'virtPassword ********': Unrecognized trailing characters after member name"},
      // A misspelt member cannot be known to be a password.
      {false, "proxyProfiles.1.proxyPasswort.Set \"x\"",
       "MemberMapEvaluator: Input 'proxyPasswort.Set \"x\"': No member named 'proxyPasswort' was found"},
  };
  for (const Case& c : cases) {
    // query selects the query path, which can give a different message for the same line than an
    // instruction does.
    const std::string error = c.query ? driver.AskError(c.line) : driver.RunError(c.line);
    // Whatever follows the member becomes exactly eight stars, whether it is "hunter2" or the
    // escape case. Verbs such as Set or Crypt stay visible. Only the misspelt case shows its text,
    // because the member is unknown.
    EXPECT_EQ(error, c.error) << c.line;
  }
}

// cfgshell, run on the test's machine: one line out per answer or error.
std::string ShellPath() { return qtest::BuildFile("config/cfgshell"); }

TEST(CfgShell, QueriesInstructionsAndErrors) {
  FreshMachine machine;
  // Of the nine lines, the two accepted instructions print nothing. That leaves seven output
  // lines: five answers and two errors.
  const std::string script =
      "q server.acceptDelayMs\n"
      "server.acceptDelayMs 0\n"
      "server.acceptDelayMs 350\n"
      "q server.acceptDelayMs\n"
      "q server.logging.logFileDir\n"
      "session.bannerFile \"C:\\\\b\xc3\xa4nner.txt\"\n"
      "q session.bannerFile\n"
      "q server.bindings.1.interface\n"
      "nonsense 1\n";
  // The script goes in a file under the machine's root and is fed to cfgshell through standard
  // input redirection.
  const std::string input = machine.Root() + "/script.txt";
  FILE* f = fopen(input.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fputs(script.c_str(), f);
  fclose(f);
  const std::string out = winplat::testing::RunCommand(qtest::Quote(ShellPath()) + " < " + qtest::Quote(input));
  // The refused "0" prints its message, and the later query shows 350. The banner path, with its
  // escaped backslash and a non-ASCII UTF-8 character, comes back unquoted with one backslash and
  // the same bytes.
  EXPECT_EQ(out,
            "200\n"
            "MemberMapEvaluator: Input 'acceptDelayMs 0': The value must be between 1 and 9999.\n"
            "350\n"
            "Logs\n"
            "C:\\b\xc3\xa4nner.txt\n"
            "0.0.0.0\n"
            "MemberMapEvaluator: Input 'nonsense 1': No member named 'nonsense' was found\n");
}

// cfgshell opens the random source, so a password set through it is sealed.
TEST(CfgShell, SetsPasswords) {
  FreshMachine machine;
  const std::string input = machine.Root() + "/script.txt";
  FILE* f = fopen(input.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fputs("proxyProfiles.1.proxyPassword.Set \"pw\"\nq proxyProfiles.1.proxyPassword.Crypt\n", f);
  fclose(f);
  // The status starts at -1, so a RunCommand that never reports it fails the check below.
  int status = -1;
  const std::string out =
      winplat::testing::RunCommand(qtest::Quote(ShellPath()) + " < " + qtest::Quote(input), &status);
  EXPECT_EQ(status, 0);
  // No error line, then the envelope in hexadecimal.
  EXPECT_EQ(out.find(':'), std::string::npos) << out;
  EXPECT_GT(out.size(), 40u) << out;
  // Only hexadecimal digits and newlines appear, so the single output line is the Crypt answer.
  EXPECT_EQ(out.find_first_not_of("0123456789ABCDEFabcdef\n"), std::string::npos) << out;
}

// The "*" answer serves as the full text of a node's state, so equal texts stand for equal values.
std::string Star(Evaluator& node) { return Driver(node).Text("*"); }

// Copy construction and assignment of one class: both give the source's "*" answer, and
// changing them spares the source.
template <class T>
void CheckCopies(const char* label, const std::function<std::unique_ptr<T>()>& make,
                 const std::vector<std::string>& changes, const std::string& changeCopy) {
  SCOPED_TRACE(label);
  std::unique_ptr<T> source = make();
  const std::string defaults = Star(*source);
  for (const std::string& change : changes) Driver(*source).Run(change);
  const std::string changed = Star(*source);
  EXPECT_NE(changed, defaults);

  // Copy construction comes from the changed source.
  T copy(*source);
  EXPECT_EQ(Star(copy), changed);
  // The target is made by the same factory and then assigned, so assignment must overwrite that
  // object's defaults.
  std::unique_ptr<T> assigned = make();
  *assigned = *source;
  EXPECT_EQ(Star(*assigned), changed);

  // Changing each copy and then rereading the source shows that neither copy shares state with it.
  Driver(copy).Run(changeCopy);
  Driver(*assigned).Run(changeCopy);
  EXPECT_NE(Star(copy), changed);
  EXPECT_NE(Star(*assigned), changed);
  EXPECT_EQ(Star(*source), changed);
}

template <class T>
std::unique_ptr<T> Make() {
  return std::make_unique<T>();
}

TEST(SettingsCopies, EverySectionOfTheTree) {
  FreshMachine machine;
  // The changes touch each section of the root, including list commits, so a member missed by the
  // root's copy shows up in the "*" text.
  CheckCopies<SettingsRoot>(
      "root", Make<SettingsRoot>,
      {"server.acceptDelayMs 500", "server.bindings.New.port 2222", "server.bindings.NewCommit",
       "server.logging.logFileDir \"D:\\\\Logs\"", "server.qzterm.maxBufWidth 120",
       "server.ext.sftpPlugins \"plug.dll\"", "algs.encr.none true", "algs.cmpr.zlib false", "session.loginTimeout 90",
       "domainOrder.New.domain \"CORP\"", "domainOrder.NewCommit", "proxyProfiles.New.profileName \"second\"",
       "proxyProfiles.NewCommit", "access.virtGroups.1.group \"Others\""},
      "server.omitVersion true");
  CheckCopies<ServerSettings>("server", Make<ServerSettings>,
                              {"acceptDelayMs 17", "bindings.1.interface 10.1.2.3", "logging.logToFile false"},
                              "bindings.1.port 23");
  CheckCopies<LoggingSettings>("logging", Make<LoggingSettings>,
                               {"logFileLevel logLevelCustom", "logFileEventList.AllTrace on", "logFileCodePage 1252"},
                               "eventLogEventList.AllDump on");
  CheckCopies<QztermSettings>("qzterm", Make<QztermSettings>, {"maxBufHeight 900"}, "refreshDelay 100");
  CheckCopies<ExtensibilitySettings>("ext", Make<ExtensibilitySettings>, {"sftpPlugins \"a.dll\""},
                                     "sftpPlugins \"b.dll\"");
  CheckCopies<AlgorithmSettings>("algs", Make<AlgorithmSettings>, {"kex.dhG1Sha1 false", "mac.none true"},
                                 "encr.arcfour false");
  CheckCopies<KexAlgorithms>("kex", Make<KexAlgorithms>, {"dhG14Sha1 false"}, "dhGexSha1 false");
  CheckCopies<EncryptionAlgorithms>("encr", Make<EncryptionAlgorithms>, {"3des-cbc false"}, "none true");
  CheckCopies<MacAlgorithms>("mac", Make<MacAlgorithms>, {"hmac-md5 false"}, "none true");
  CheckCopies<CompressionAlgorithms>("cmpr", Make<CompressionAlgorithms>, {"none false"}, "zlib false");
  CheckCopies<SessionSettings>("session", Make<SessionSettings>, {"bannerFile \"b.txt\"", "ntlmAuth disabled"},
                               "maxLoginAttempts 9");
  CheckCopies<EventList>("event list", Make<EventList>, {"AllTrace on"}, "AllErrors off");
  CheckCopies<Binding>("binding", Make<Binding>, {"interface 10.9.8.7"}, "port 2022");
  // Both constructor flags are copied and checked.
  for (bool canDelegate : {false, true})
    CheckCopies<AutoExecCommand>(
        "auto-exec command", [canDelegate] { return std::make_unique<AutoExecCommand>(canDelegate); },
        {"command \"run.cmd\"", "maxWaitTime 30"}, "workDir \"C:\\\\w\"");
}

// nameList is derived from the switches. Once "encr.none true" is set, the copy must carry the
// same list, which includes "none".
TEST(SettingsCopies, CopiedAlgorithmNameListsFollowTheSwitches) {
  FreshMachine machine;
  AlgorithmSettings source;
  Driver(source).Run("encr.none true");
  AlgorithmSettings copy(source);
  EXPECT_EQ(copy.encr.nameList, source.encr.nameList);
  EXPECT_NE(copy.encr.nameList.find("none"), std::string::npos);
}

}  // namespace

}  // namespace settings_tree_test
