/*
 * Registers the editable members of an AutoExecCommand, copies one command into another, and
 * writes and reads its record in the settings stream. Every member except useDefault carries a
 * condition that holds only while useDefault is 0, and noLoadProfile's condition also needs
 * execAsService to be 0. The encoder and decoder walk the fields in the same order. The decoder
 * reads the shorter, older record when the version text compares below kFullRecordVersion. The
 * flag that says whether useDefault is stored is fixed at construction, so a record must be read
 * into a command of the same kind that wrote it.
 */
#include "config/sections/auto_exec_command.h"

#include "VoRarEzu/codec/cfg_enc_dec.h"
#include "VoRarEzu/exceptions.h"
#include "VoRarEzu/text/number_text.h"
#include "evaluators/member_conditions.h"
#include "evaluators/validators.h"

namespace {

// The version from which records carry useDefault, workDir and noLoadProfile.
const char kFullRecordVersion[] = "3.95";

// Builds the test "useDefault equals 0", with `next` passed on as the condition that follows it.
// For a command that cannot delegate, the constructor, SetFrom and the decoder all leave
// useDefault at 0.
MemberCondition* NotDelegating(const BYTE* useDefault, MemberCondition* next = nullptr) {
  return MakeByteEqualCondition(useDefault, ByteConditionOperands(0), next);
}

// find returns npos when there is no NUL, and substr(0, npos) then keeps the whole text. For
// example, u"ab\0c" gives u"ab" and u"abc" stays u"abc".
WString CutAtFirstNul(const WString& text) { return text.substr(0, text.find(u'\0')); }

}  // namespace

// A function-local static, built once on the first call, because the text embeds
// kMaxWaitTimeIndefinitely turned into decimal digits, which a string literal cannot do.
const WString& MaxWaitTimeHelp() {
  static const WString text =
      u"If set to a non-zero value, Halvern will wait up to this number of seconds for the command to complete "
      u"before proceeding with the SSH login session. If set to " +
      UIntToWideString(kMaxWaitTimeIndefinitely) + u", Halvern will wait indefinitely.";
  return text;
}

// useDefault starts at 1 only when the command can delegate. The qualified call runs this class's
// SetDefaults without virtual dispatch.
AutoExecCommand::AutoExecCommand(bool canDelegate) : canDelegate(canDelegate), useDefault(canDelegate ? 1 : 0) {
  AutoExecCommand::SetDefaults(false);
}

AutoExecCommand::~AutoExecCommand() = default;

void AutoExecCommand::RegisterMembers(MemberMap& map) {
  // useDefault is registered only for a command that can delegate, so a group entry's member map
  // has no such member. Where it is registered, its default is 1.
  if (canDelegate)
    AddMember(map, MemberInfo::MakeBoolean(u"useDefault", &useDefault, 1)
                       .SetCaption(u"Use default")
                       .SetHelp(u"If enabled, the settings here configured will be ignored, and Halvern will use the "
                                u"settings configured for the group associated with this user."));
  AddMember(map, MemberInfo::MakeUnicodeString(u"command", &command, u"")
                     .SetBrowseKind(1)
                     .SetCaption(u"Command")
                     .SetCondition(NotDelegating(&useDefault))
                     .SetHelp(u"The command to execute. When it runs in the user's context ('Execute as service' "
                              u"off), environment strings in it (such as %USERNAME%, %USERDOMAIN%, "
                              u"%HALVERNGROUP%, %VIRTUSER% and %VIRTGROUP%) are expanded in that context, unless "
                              u"'Do not load profile' is on. An empty command runs nothing."));
  AddMember(map, MemberInfo::MakeUnicodeString(u"workDir", &workDir, u"")
                     .SetBrowseKind(2)
                     .SetCaption(u"Working directory")
                     .SetCondition(NotDelegating(&useDefault))
                     .SetHelp(u"The working folder of the command, with environment strings expanded as in the "
                              u"command. Empty means the server's current folder."));
  AddMember(map, MemberInfo::MakeBoolean(u"execAsService", &execAsService, 0)
                     .SetCaption(u"Execute as service")
                     .SetCondition(NotDelegating(&useDefault))
                     .SetHelp(u"If enabled, the command will be executed in service context with global access. If "
                              u"disabled, the command will be executed in the logged-on user's context, with the "
                              u"logged-on user's security permissions."));
  // The execAsService == 0 test is followed by the not-delegating test, so both must hold. A
  // profile is loaded only when the command runs in the user's context.
  AddMember(map, MemberInfo::MakeBoolean(u"noLoadProfile", &noLoadProfile, 0)
                     .SetCaption(u"Do not load profile")
                     .SetCondition(
                         MakeByteEqualCondition(&execAsService, ByteConditionOperands(0), NotDelegating(&useDefault)))
                     .SetHelp(u"If enabled, the logged-on user's profile will not be loaded for the execution of the "
                              u"command, and environment string substitution will not take place."));
  // The validator bounds the value to 0..9999. Per the help text, 0 means no wait and 9999 means
  // wait indefinitely.
  AddMember(map, MemberInfo::MakeWord32(u"maxWaitTime", &maxWaitTime, 0)
                     .SetValidator(new RangeValidator(0, kMaxWaitTimeIndefinitely))
                     .SetCaption(u"Max wait time")
                     .SetCondition(NotDelegating(&useDefault))
                     .SetHelp(MaxWaitTimeHelp()));
  AddMember(map, MemberInfo::MakeBoolean(u"allowJobBreakaway", &allowJobBreakaway, 0)
                     .SetCaption(u"Allow job breakaway")
                     .SetCondition(NotDelegating(&useDefault))
                     .SetHelp(u"Whether a child process started by the command may keep running after the SSH login "
                              u"session ends. When enabled, the child can be started with the qzRun utility and its "
                              u"-brj flag so that it is not ended with the session."));
}

void AutoExecCommand::SetFrom(const AutoExecCommand& source) {
  // The source's useDefault counts only if the source can delegate. A source that cannot delegate
  // is therefore always copied as not delegating.
  const bool sourceDelegates = source.canDelegate && source.useDefault;
  // This check runs before any field is assigned, so the throw leaves this command untouched.
  if (!canDelegate && sourceDelegates)
    throw WException(Utf16Text(u"Cannot set from an AutoExecCommand which delegates to defaults"));
  useDefault = sourceDelegates ? 1 : 0;
  command = source.command;
  workDir = source.workDir;
  execAsService = source.execAsService;
  noLoadProfile = source.noLoadProfile;
  maxWaitTime = source.maxWaitTime;
  allowJobBreakaway = source.allowJobBreakaway;
}

// useDefault is written only when the command can delegate. A reader must use a command with the
// same CanDelegate value, or every later field is read out of step.
void EncodeAutoExecCommand(CryptoPP::BufferedTransformation& stream, const AutoExecCommand& command) {
  if (command.CanDelegate()) CfgEncDec::EncodeBoolean(stream, command.useDefault != 0);
  CfgEncDec::EncodeWideString(stream, command.command);
  CfgEncDec::EncodeWideString(stream, command.workDir);
  CfgEncDec::EncodeBoolean(stream, command.execAsService != 0);
  CfgEncDec::EncodeBoolean(stream, command.noLoadProfile != 0);
  CfgEncDec::EncodeWord32(stream, command.maxWaitTime);
  CfgEncDec::EncodeBoolean(stream, command.allowJobBreakaway != 0);
}

void DecodeAutoExecCommand(CryptoPP::BufferedTransformation& stream, AutoExecCommand& command,
                           const std::string& version) {
  // Versions are compared as byte strings. For example, "3.95" and "4.0" give a full record, while
  // "3.9" sorts below "3.95" and gives an old one.
  const bool full = version.compare(kFullRecordVersion) >= 0;
  // One flag is reused for every boolean read below.
  bool flag = false;
  if (command.CanDelegate() && full) {
    CfgEncDec::DecodeBoolean(stream, flag);
    command.useDefault = flag ? 1 : 0;
  }
  WString text;
  CfgEncDec::DecodeWideString(stream, text);
  command.command = CutAtFirstNul(text);
  // This runs after the text has been cut at its first NUL, so a stored "*" followed by NUL
  // padding still counts as delegating.
  if (command.CanDelegate() && !full) {
    // Old records mark a delegating command by the text "*".
    const bool delegates = command.command == u"*";
    command.useDefault = delegates ? 1 : 0;
    if (delegates) command.command.clear();
  }
  // Old records hold no workDir, so the next field read is execAsService.
  if (full) {
    CfgEncDec::DecodeWideString(stream, text);
    command.workDir = CutAtFirstNul(text);
  }
  CfgEncDec::DecodeBoolean(stream, flag);
  command.execAsService = flag ? 1 : 0;
  // Old records hold no noLoadProfile, so maxWaitTime follows execAsService directly.
  if (full) {
    CfgEncDec::DecodeBoolean(stream, flag);
    command.noLoadProfile = flag ? 1 : 0;
  }
  CfgEncDec::DecodeWord32(stream, command.maxWaitTime);
  CfgEncDec::DecodeBoolean(stream, flag);
  command.allowJobBreakaway = flag ? 1 : 0;
}
