/*
 * Tests AutoExecCommand: its start state under the config language, SetFrom between delegating and
 * non-delegating instances, the bytes EncodeAutoExecCommand writes, and how DecodeAutoExecCommand
 * reads records for each version string. Expected records are built by hand from two helpers: Word
 * gives a 32-bit big-endian integer and WideField gives a length-prefixed UTF-16 string, low byte
 * first. CryptoPP::ByteQueue carries the bytes to and from the codec. Each test makes a
 * FreshMachine before it builds any AutoExecCommand.
 */
#include <gtest/gtest.h>

#include <cryptopp/queue.h>

#include <string>
#include <vector>

#include "VoRarEzu/exceptions.h"
#include "config/sections/auto_exec_command.h"
#include "config_test_util.h"
#include "winplat/testing.h"

namespace auto_exec_command_test {

namespace {

using cfgtest::Driver;
using winplat::testing::FreshMachine;

// Get removes the bytes it copies, so this drains the queue. A second call on the same queue
// returns an empty string.
std::string Bytes(CryptoPP::ByteQueue& queue) {
  std::string bytes(queue.MaxRetrievable(), '\0');
  queue.Get(reinterpret_cast<CryptoPP::byte*>(bytes.data()), bytes.size());
  return bytes;
}

// The queue holds exactly these bytes, so a decode test can check afterwards that MaxRetrievable
// is 0, which means every byte was consumed.
CryptoPP::ByteQueue QueueOf(const std::string& bytes) {
  CryptoPP::ByteQueue queue;
  queue.Put(reinterpret_cast<const CryptoPP::byte*>(bytes.data()), bytes.size());
  return queue;
}

// Most significant byte first: Word(0x01020304) gives "\x01\x02\x03\x04", the order the
// maxWaitTime bytes take in the expected record below.
std::string Word(uint32_t value) {
  return std::string{static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
                     static_cast<char>(value)};
}

// A wide string as the stream holds it: byte length, then UTF-16 units low byte first.
std::string WideField(const std::u16string& text) {
  // The length word counts bytes, not units. For u"ab" this gives Word(4) followed by "a\0b\0".
  std::string bytes = Word(static_cast<uint32_t>(2 * text.size()));
  for (char16_t unit : text) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

// The exception's text is wide, so it is narrowed before it is compared with the plain expected
// strings of the SetFrom table.
std::string WhatOf(const WException& error) { return cfgtest::Narrow(error.WideText().Str()); }

TEST(AutoExecCommand, StartState) {
  FreshMachine machine;
  AutoExecCommand account(true);
  AutoExecCommand group(false);
  EXPECT_TRUE(account.CanDelegate());
  EXPECT_EQ(account.useDefault, 1);
  EXPECT_FALSE(group.CanDelegate());
  EXPECT_EQ(group.useDefault, 0);
  EXPECT_THROW(group.AccessMemberInfo(u"useDefault"), WException);
  Driver driver(account);
  driver.Run("useDefault false");
  driver.Run("command \"cmd /c echo %USERNAME%\"");
  EXPECT_EQ(account.command, u"cmd /c echo %USERNAME%");
  // SetDefaults undoes both lines above: useDefault goes back to 1 and command is emptied.
  driver.Run("SetDefaults");
  EXPECT_EQ(account.useDefault, 1);
  EXPECT_TRUE(account.command.empty());
}

TEST(AutoExecCommand, SetFrom) {
  struct Case {
    const char* label;
    bool targetDelegates;
    bool sourceDelegates;
    BYTE sourceUseDefault;
    std::string error;  // "" when copied
    BYTE useDefaultAfter;
  };
  // The refusal text for copying a source that is delegating to defaults (useDefault 1) into a
  // target that cannot delegate.
  const std::string refused = "Cannot set from an AutoExecCommand which delegates to defaults";
  // Only one case is refused: a delegating source with useDefault 1 copied into a group. A
  // delegating target keeps a delegating source's useDefault, and gets 0 from a group source.
  const std::vector<Case> cases = {
      {"group into account", true, false, 0, "", 0},
      {"delegating account into group", false, true, 1, refused, 0},
      {"non-delegating account into group", false, true, 0, "", 0},
      {"delegating account into account", true, true, 1, "", 1},
      {"non-delegating account into account", true, true, 0, "", 0},
      {"group into group", false, false, 0, "", 0},
  };
  FreshMachine machine;
  for (const Case& c : cases) {
    AutoExecCommand target(c.targetDelegates);
    target.command = u"old";
    target.maxWaitTime = 1;
    AutoExecCommand source(c.sourceDelegates);
    source.useDefault = c.sourceUseDefault;
    source.command = u"new";
    source.workDir = u"C:\\work";
    source.execAsService = 1;
    source.noLoadProfile = 1;
    source.maxWaitTime = 9999;
    source.allowJobBreakaway = 1;
    try {
      target.SetFrom(source);
      EXPECT_EQ(c.error, "") << c.label;
    } catch (const WException& error) {
      EXPECT_EQ(WhatOf(error), c.error) << c.label;
      EXPECT_EQ(target.command, u"old") << c.label << ": nothing changed";
      EXPECT_EQ(target.maxWaitTime, 1u) << c.label;
      continue;
    }
    // Whether the target can delegate is not taken from the source.
    EXPECT_EQ(target.CanDelegate(), c.targetDelegates) << c.label;
    EXPECT_EQ(target.useDefault, c.useDefaultAfter) << c.label;
    EXPECT_EQ(target.command, u"new") << c.label;
    EXPECT_EQ(target.workDir, u"C:\\work") << c.label;
    EXPECT_EQ(target.execAsService, 1) << c.label;
    EXPECT_EQ(target.noLoadProfile, 1) << c.label;
    EXPECT_EQ(target.maxWaitTime, 9999u) << c.label;
    EXPECT_EQ(target.allowJobBreakaway, 1) << c.label;
  }
}

TEST(AutoExecCommand, RecordBytes) {
  FreshMachine machine;
  // The leading useDefault byte is written only for a delegating instance. A group's record starts
  // at the command field.
  for (bool delegating : {true, false}) {
    AutoExecCommand command(delegating);
    command.useDefault = 0;
    command.command = u"ab";
    command.workDir = u"";
    command.execAsService = 1;
    command.noLoadProfile = 0;
    command.maxWaitTime = 0x01020304;
    command.allowJobBreakaway = 1;
    CryptoPP::ByteQueue queue;
    EncodeAutoExecCommand(queue, command);
    // For a delegating instance the record is "\x00" (useDefault 0), Word(4)+"a\0b\0", Word(0) for
    // the empty workDir, execAsService 1, noLoadProfile 0, the four bytes 01 02 03 04 and
    // allowJobBreakaway 1.
    const std::string expected = std::string(delegating ? "\x00" : "", delegating ? 1 : 0) + WideField(u"ab") +
                                 WideField(u"") + std::string("\x01\x00", 2) + "\x01\x02\x03\x04" + "\x01";
    EXPECT_EQ(Bytes(queue), expected) << (delegating ? "delegating" : "not delegating");
  }
  // Written and read back at the current version.
  AutoExecCommand written(true);
  written.useDefault = 1;
  // The character é (U+00E9) puts a non-zero low byte and a zero high byte in one unit, so the
  // round trip tests both bytes of a unit.
  written.command = u"x\u00e9y";
  written.workDir = u"D:\\";
  written.noLoadProfile = 1;
  written.maxWaitTime = 77;
  CryptoPP::ByteQueue queue;
  EncodeAutoExecCommand(queue, written);
  AutoExecCommand read(true);
  // This is preset to 0, so reading 1 back shows that the byte was decoded and not left from
  // construction.
  read.useDefault = 0;
  DecodeAutoExecCommand(queue, read, "4.15");
  EXPECT_EQ(read.useDefault, 1);
  EXPECT_EQ(read.command, written.command);
  EXPECT_EQ(read.workDir, written.workDir);
  EXPECT_EQ(read.noLoadProfile, 1);
  EXPECT_EQ(read.maxWaitTime, 77u);
  EXPECT_EQ(queue.MaxRetrievable(), 0u);
}

TEST(AutoExecCommand, DecodeByVersion) {
  struct Case {
    const char* label;
    bool delegating;
    std::string version;
    std::string record;
    BYTE useDefault;
    std::u16string command, workDir;
    BYTE noLoadProfile;
  };
  // Old records have no useDefault byte, no workDir and no noLoadProfile. They end with the
  // service byte, the wait time (here 5) and the breakaway byte.
  const std::string tail = std::string("\x01", 1) + Word(5) + std::string("\x01", 1);  // service, wait, breakaway
  // This tail has one more byte before the wait time. Both bytes are 1, matching the expected
  // execAsService 1 and noLoadProfile 1.
  const std::string fullTail = std::string("\x01\x01", 2) + Word(5) + std::string("\x01", 1);
  // Before decoding: useDefault 2 (neither), command "keep", workDir "kept", noLoadProfile 0.
  const std::vector<Case> cases = {
      {"old star", true, "3.50", WideField(u"*") + tail, 1, u"", u"kept", 0},
      {"old text", true, "3.50", WideField(u"run.bat") + tail, 0, u"run.bat", u"kept", 0},
      {"old star, group", false, "3.50", WideField(u"*") + tail, 2, u"*", u"kept", 0},
      {"old text cut at NUL", true, "3.50", WideField(std::u16string(u"a\0b", 3)) + tail, 0, u"a", u"kept", 0},
      {"10.00 is older than 3.95", true, "10.00", WideField(u"*") + tail, 1, u"", u"kept", 0},
      {"3.95", true, "3.95", std::string("\x00", 1) + WideField(u"*") + WideField(u"w") + fullTail, 0, u"*", u"w", 1},
      {"4.15 delegating", true, "4.15", std::string("\x01", 1) + WideField(u"c") + WideField(u"w") + fullTail, 1, u"c",
       u"w", 1},
      {"4.15 group", false, "4.15", WideField(u"c") + WideField(std::u16string(u"w\0x", 3)) + fullTail, 2, u"c", u"w",
       1},
  };
  FreshMachine machine;
  // At "3.50" and "10.00" only a command field is read. On a delegating instance, "*" becomes
  // useDefault 1 with an empty command, and any other text becomes useDefault 0. A group keeps "*"
  // as text and its useDefault stays at the preset 2. Text after a NUL unit is dropped. From
  // "3.95" on, the record carries a useDefault byte (delegating only) and workDir. With useDefault
  // 0, "*" stays as it was written.
  for (const Case& c : cases) {
    AutoExecCommand command(c.delegating);
    // These presets are outside what a decode writes (2, "keep", "kept"), so each expected value
    // shows whether that field was read. workDir stays "kept" for the old versions.
    command.useDefault = 2;
    command.command = u"keep";
    command.workDir = u"kept";
    CryptoPP::ByteQueue queue = QueueOf(c.record);
    DecodeAutoExecCommand(queue, command, c.version);
    EXPECT_EQ(command.useDefault, c.useDefault) << c.label;
    EXPECT_EQ(command.command, c.command) << c.label;
    EXPECT_EQ(command.workDir, c.workDir) << c.label;
    EXPECT_EQ(command.noLoadProfile, c.noLoadProfile) << c.label;
    EXPECT_EQ(command.execAsService, 1) << c.label;
    EXPECT_EQ(command.maxWaitTime, 5u) << c.label;
    EXPECT_EQ(command.allowJobBreakaway, 1) << c.label;
    EXPECT_EQ(queue.MaxRetrievable(), 0u) << c.label;
  }

  // A short record throws the codec's exception, keeping what was read.
  const std::string full = std::string("\x00", 1) + WideField(u"c") + WideField(u"w") + fullTail;
  // Every strict prefix of a full 4.15 record, from empty up to one byte short, must throw the
  // codec's exception.
  for (size_t length = 0; length < full.size(); ++length) {
    AutoExecCommand command(true);
    CryptoPP::ByteQueue queue = QueueOf(full.substr(0, length));
    EXPECT_THROW(DecodeAutoExecCommand(queue, command, "4.15"), CfgEncDec::CEncodeDecodeException) << length;
    // A fresh delegating instance starts at useDefault 1. Reading 0 here shows that the first
    // byte, once read, is kept even though the decode fails later.
    if (length >= 1) {
      EXPECT_EQ(command.useDefault, 0) << length;
    }
  }
}

}  // namespace

}  // namespace auto_exec_command_test
