// AutoExecCommand: a command the server runs for a user's session, at logon or at
// logoff. Group entries hold commands that cannot delegate; account entries hold
// commands that can, and by default do ("useDefault": the group's command is used).
#pragma once

#include <cryptopp/cryptlib.h>

#include <cstdint>
#include <string>

#include "evaluators/member_map.h"
#include "win/types.h"

// The largest maxWaitTime: wait indefinitely.
constexpr uint32_t kMaxWaitTimeIndefinitely = 9999;

// The help of maxWaitTime, naming kMaxWaitTimeIndefinitely (a static text, built on
// first use).
const WString& MaxWaitTimeHelp();

class AutoExecCommand : public MemberMapEvaluator {
  // Fixed at construction: true for the commands of account entries.
  bool canDelegate;

 public:
  // A delegating command starts with useDefault true; one that cannot delegate keeps
  // it false and has no such member.
  explicit AutoExecCommand(bool canDelegate);
  ~AutoExecCommand() override;
  void RegisterMembers(MemberMap& map) override;

  // Copies the source's settings (never canDelegate); useDefault becomes true only when
  // the source delegates. Throws WException "Cannot set from an AutoExecCommand which
  // delegates to defaults", changing nothing, when this command cannot delegate and the
  // source delegates.
  void SetFrom(const AutoExecCommand& source);

  bool CanDelegate() const { return canDelegate; }

  BYTE useDefault = 0;
  WString command;
  WString workDir;
  BYTE execAsService = 0;
  BYTE noLoadProfile = 0;
  uint32_t maxWaitTime = 0;
  BYTE allowJobBreakaway = 0;
};

// The command's record in the settings stream: useDefault (only when it can delegate),
// command, workDir, execAsService, noLoadProfile, maxWaitTime, allowJobBreakaway.
void EncodeAutoExecCommand(CryptoPP::BufferedTransformation& stream, const AutoExecCommand& command);
// Reads a record of a stream of the given version (texts compare byte by byte):
// useDefault, workDir and noLoadProfile only from "3.95" on; an older delegating
// command delegates when its text is "*" (then emptied). Texts are cut at their first
// NUL. Fields an old stream lacks keep their values. A short stream throws
// CfgEncDec::CEncodeDecodeException and leaves the command partly read.
void DecodeAutoExecCommand(CryptoPP::BufferedTransformation& stream, AutoExecCommand& command,
                           const std::string& version);
