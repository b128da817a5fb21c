/*
 * Builds each configuration section on the heap, drives one instruction through cfgtest::Driver,
 * lists its members and help, and then deletes it through an Evaluator pointer. Memory tools then
 * flag any part that is freed twice or never. Copies are then made and the source destroyed first,
 * checking that each copy still answers from parts of its own.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "config/sections/algorithm_settings.h"
#include "config/sections/auto_exec_command.h"
#include "config/sections/event_list.h"
#include "config/sections/logging_settings.h"
#include "config/sections/qzterm_ext_settings.h"
#include "config/sections/session_settings.h"
#include "config_test_util.h"
#include "winplat/testing.h"

namespace section_lifetime_test {

namespace {

using cfgtest::Driver;
using winplat::testing::FreshMachine;

// Every node built, used (member map, strings, nested lists), copied and destroyed
// through a base pointer: the sanitizers report anything freed twice or never.
TEST(SectionLifetime, DestroyedThroughTheBase) {
  // The instruction must move the node off its defaults, so that a string or list really holds
  // allocated data when the node is deleted.
  struct Node {
    std::function<Evaluator*()> make;
    const char* instruction;
  };
  const std::vector<Node> nodes = {
      {[] { return new LoggingSettings; }, "logFileDir \"a rather long folder name that the string must allocate\""},
      {[] { return new AlgorithmSettings; }, "encr.none true"},
      {[] { return new KexAlgorithms; }, "dhG1Sha1 false"},
      {[] { return new EncryptionAlgorithms; }, "arcfour false"},
      {[] { return new MacAlgorithms; }, "hmac-md5 false"},
      {[] { return new CompressionAlgorithms; }, "zlib false"},
      {[] { return new SessionSettings; }, "bannerFile \"C:\\\\banners\\\\a very long banner file name.txt\""},
      {[] { return new QztermSettings; }, "maxBufWidth 200"},
      {[] { return new ExtensibilitySettings; }, "sftpPlugins \"first-plugin.dll;second-plugin.dll\""},
      {[] { return new AutoExecCommand(true); }, "command \"a command line long enough to leave the buffer\""},
      {[] { return new AutoExecCommand(false); }, "workDir \"C:\\\\a working folder of some length\""},
      {[] { return new EventList; }, "AllDump on"},
  };
  FreshMachine machine;
  for (const Node& n : nodes) {
    // Deleting through unique_ptr<Evaluator> makes the destruction go through the base class.
    std::unique_ptr<Evaluator> node(n.make());
    {
      Driver driver(*node);
      driver.Run(n.instruction);
      EXPECT_FALSE(node->IsDefault()) << n.instruction;
      // "*" lists every member with its value and "?" its help, so that both queries build and
      // free their texts.
      driver.Text("*");
      driver.Text("?");
    }
    node.reset();
  }

  // Copies of sections own their parts.
  std::unique_ptr<MemberMapEvaluator> logging(new LoggingSettings);
  // Touches the member table before copying, so that the copy is made from a section whose table
  // is already built.
  logging->AccessMemberInfo(u"logFileDir");
  std::unique_ptr<MemberMapEvaluator> copy(new LoggingSettings(static_cast<LoggingSettings&>(*logging)));
  // The source is destroyed before the copy is read, so "Logs" must come from the copy's own
  // string.
  logging.reset();
  Driver driver(*copy);
  EXPECT_EQ(driver.Text("logFileDir"), "Logs");
  copy.reset();

  AlgorithmSettings algs;
  // Copy construction and then assignment, with both name lists matching afterwards.
  AlgorithmSettings algsCopy(algs);
  algsCopy = algs;
  EXPECT_EQ(algsCopy.kex.nameList, algs.kex.nameList);
  SessionSettings session;
  SessionSettings sessionCopy(session);
  sessionCopy = session;
  AutoExecCommand command(true);
  AutoExecCommand commandCopy(command);
  // The copy keeps the constructor's `true` setting, which shows as CanDelegate.
  EXPECT_TRUE(commandCopy.CanDelegate());
}

}  // namespace

}  // namespace section_lifetime_test
