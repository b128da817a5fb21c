/*
 * Reads and writes the server, algorithm and session parts of the settings stream. The encoders
 * always write the current layout in one fixed order. The decoders follow the same order but use
 * SettingsVersion gates to skip fields a stream lacks or to read old layouts: a single log level
 * byte, a full log path, one uncounted binding and session fields placed after logging. Decoded
 * list entries go through CommitNewEntry, which records refusals in `messages` without stopping
 * the decode.
 */
#include "config/stream/settings_sections_codec.h"

#include <algorithm>
#include <new>

#include "VoRarEzu/codec/cfg_enc_dec.h"
#include "config/sections/logging_settings.h"
#include "config/stream/settings_fields.h"
#include "config/stream/settings_stream_fields.h"

using namespace CfgEncDec;

namespace {

using Stream = CryptoPP::BufferedTransformation;

using namespace SettingsStreamFields;

void DecodeLogging(Stream& s, LoggingSettings& lg, const SettingsVersion& v) {
  // The reset means every logging field an old stream lacks gets its default value, not the
  // previous one.
  lg = LoggingSettings();
  // Before 3.12 one level byte serves both destinations; the file list is copied from the
  // event-log list so both get the same level flags.
  if (v.Below("3.12")) {
    const BYTE level = ReadByte(s);
    lg.eventLogLevel = level;
    lg.logFileLevel = level;
    lg.eventLogEventList.SetToLogLevel(level);
    std::copy(lg.eventLogEventList.Flags(), lg.eventLogEventList.Flags() + EventList::FlagCount(),
              lg.logFileEventList.Flags());
    // Called on both paths after the direct field writes.
    lg.ForgetCachedAnswers();
    return;
  }
  lg.logToEventLog = ReadFlag(s);
  lg.eventLogLevel = ReadByte(s);
  DecodeEventListField(s, lg.eventLogEventList, lg.eventLogLevel);
  lg.logToFile = ReadFlag(s);
  lg.logFileLevel = ReadByte(s);
  DecodeEventListField(s, lg.logFileEventList, lg.logFileLevel);
  if (v.AtLeast("3.95")) {
    lg.logFileDir = ReadText(s);
    // The restricted-access flag sits between the folder and the rollover fields, so its gate must
    // be checked at exactly this point of the read order.
    if (v.AtLeast("4.12")) lg.logFileRestrictedAccess = ReadFlag(s);
    lg.logFileRolloverBySize = ReadFlag(s);
    lg.logFileRolloverMb = ReadWord(s);
    lg.logFileRolloverByTime = ReadFlag(s);
    lg.logFileRolloverBaseHr = ReadByte(s);
    lg.logFileRolloverRepeatHr = ReadByte(s);
  } else {
    // Before 3.95 the text is the log file path; when it holds no separator, logFileDir keeps the
    // default set by the reset above.
    LogDirFromOldPath(ReadText(s), lg.logFileDir);
  }
  lg.logFileUnicode = ReadFlag(s);
  lg.logFileCodePage = ReadWord(s);
  lg.logFileWrapColumn = ReadWord(s);
  lg.ForgetCachedAnswers();
}

}  // namespace

bool CommitNewEntry(SortedListEvaluatorBase& list, const char16_t* path, std::vector<WString>& messages) {
  // Status 0 means inserted; 1 and 2 select the two known reasons, and any other value selects the
  // generic text.
  const int status = list.NewCommit();
  if (status == 0) return true;
  // Dropping the refused entry keeps it from lingering as the pending New entry.
  list.NewClear();
  const char16_t* reason = status == 1   ? u"The new entry would be equal in sort order to another already in the list"
                           : status == 2 ? u"The new entry would have a non-unique id"
                                         : u"An unexpected error occured while inserting the new entry";
  // E.g. "server.bindings: The new entry would have a non-unique id".
  messages.push_back(WString(path) + u": " + reason);
  return false;
}

// The write order here must match the read order of DecodeServerFields and DecodeLogging for the
// current version, with the logging block inline.
void EncodeServerFields(Stream& s, ServerSettings& server) {
  EncodeWord32(s, server.bindings.Count());
  for (uint32_t i = 0; i < server.bindings.Count(); ++i) {
    EncodeWord32(s, server.bindings.GetAt(i).m_interface);
    EncodeWord32(s, server.bindings.GetAt(i).m_port);
  }
  EncodeWord32(s, server.acceptDelayMs);
  Flag(s, server.omitVersion);
  LoggingSettings& lg = server.logging;
  Flag(s, lg.logToEventLog);
  EncodeByte(s, lg.eventLogLevel);
  EncodeEventListField(s, lg.eventLogEventList);
  Flag(s, lg.logToFile);
  EncodeByte(s, lg.logFileLevel);
  EncodeEventListField(s, lg.logFileEventList);
  EncodeWideString(s, lg.logFileDir);
  Flag(s, lg.logFileRestrictedAccess);
  Flag(s, lg.logFileRolloverBySize);
  EncodeWord32(s, lg.logFileRolloverMb);
  Flag(s, lg.logFileRolloverByTime);
  EncodeByte(s, lg.logFileRolloverBaseHr);
  EncodeByte(s, lg.logFileRolloverRepeatHr);
  Flag(s, lg.logFileUnicode);
  EncodeWord32(s, lg.logFileCodePage);
  EncodeWord32(s, lg.logFileWrapColumn);
  EncodeWord32(s, server.qzterm.maxBufWidth);
  EncodeWord32(s, server.qzterm.maxBufHeight);
  EncodeWord32(s, server.qzterm.refreshDelay);
  EncodeWideString(s, server.ext.sftpPlugins);
}

void EncodeAlgorithms(Stream& s, AlgorithmSettings& algs) {
  const KexAlgorithms& k = algs.kex;
  // The order of each initializer list is the wire order; every flag byte is written as a boolean.
  for (BYTE v : {k.dhG1Sha1, k.dhG14Sha1, k.dhGexSha1, k.gssG1Sha1Krb5, k.gssGexSha1Krb5}) Flag(s, v);
  const EncryptionAlgorithms& e = algs.encr;
  for (BYTE v : {e.aes256Cbc, e.twofish256Cbc, e.aes128Cbc, e.twofish128Cbc, e.blowfishCbc, e.tripleDesCbc, e.arcfour,
                 e.cast128Cbc, e.none})
    Flag(s, v);
  const MacAlgorithms& m = algs.mac;
  for (BYTE v : {m.hmacSha1, m.hmacMd5, m.hmacSha1_96, m.hmacMd5_96, m.none}) Flag(s, v);
  Flag(s, algs.cmpr.zlib);
  Flag(s, algs.cmpr.none);
}

void EncodeSession(Stream& s, SessionSettings& se) {
  EncodeWideString(s, se.bannerFile);
  // Six word32 fields in a row, matching the read order of DecodeSession from 3.30 on.
  for (uint32_t v : {se.loginTimeout, se.maxLoginAttempts, se.loginAttemptDelay, se.ipBlockWindowSecs,
                     se.ipBlockThreshold, se.ipBlockLockoutSecs})
    EncodeWord32(s, v);
  EncodeByte(s, se.pwCacheAutoSave);
  Flag(s, se.clearPwFromCacheOnFailure);
  EncodeByte(s, se.kerberos5Auth);
  EncodeByte(s, se.ntlmAuth);
  EncodeByte(s, se.limitTotalSessions);
  EncodeWord32(s, se.maxTotalSessions);
  Flag(s, se.startReexchange);
  EncodeWord32(s, se.keepAliveTimeout);
  EncodeWord32(s, se.sessionTimeout);
  Flag(s, se.tolerateFirstWindowFault);
  EncodeWord32(s, se.maxSubsequentFaultBytes);
}

void DecodeServerFields(Stream& s, ServerSettings& server, SessionSettings& session, const SettingsVersion& v,
                        std::vector<WString>& messages) {
  // Bindings are rebuilt from the stream, not merged with the existing ones.
  server.bindings.Clear();
  // Streams before 3.95 hold exactly one binding and no count word.
  const uint32_t count = v.Below("3.95") ? 1 : ReadWord(s);
  for (uint32_t i = 0; i < count; ++i) {
    Binding* entry = server.bindings.GetNew();
    // A null pending entry is reported as an allocation failure.
    if (entry == nullptr) throw std::bad_alloc();
    entry->m_interface = ReadWord(s);
    entry->m_port = ReadWord(s);
    // Called after the direct writes and before the commit.
    entry->OnMembersChanged();
    // A refused binding is skipped with a message; the remaining bindings are still read.
    CommitNewEntry(server.bindings, u"server.bindings", messages);
  }
  if (v.AtLeast("3.30")) {
    server.acceptDelayMs = ReadWord(s);
    server.omitVersion = ReadFlag(s);
  }
  DecodeLogging(s, server.logging, v);
  // Old streams hold the re-exchange flag and one more word here, before qzterm; the word is read
  // only to move past it.
  if (v.Below("3.09")) {
    session.startReexchange = ReadFlag(s);
    ReadWord(s);
  }
  server.qzterm.maxBufWidth = ReadWord(s);
  server.qzterm.maxBufHeight = ReadWord(s);
  server.qzterm.refreshDelay = ReadWord(s);
  if (v.AtLeast("3.25")) server.ext.sftpPlugins = ReadText(s);
}

// Kex flags that a version lacks keep their current values, while the old two encryption flags are
// set to 0 instead.
void DecodeAlgorithms(Stream& s, AlgorithmSettings& algs, const SettingsVersion& v) {
  KexAlgorithms& k = algs.kex;
  if (v.AtLeast("3.30")) {
    k.dhG1Sha1 = ReadFlag(s);
    k.dhG14Sha1 = ReadFlag(s);
  }
  if (v.AtLeast("3.95")) {
    k.dhGexSha1 = ReadFlag(s);
    k.gssG1Sha1Krb5 = ReadFlag(s);
    k.gssGexSha1Krb5 = ReadFlag(s);
  }
  // Each algorithm group gets OnMembersChanged after all its flags are written.
  k.OnMembersChanged();
  EncryptionAlgorithms& e = algs.encr;
  e.aes256Cbc = ReadFlag(s);
  e.twofish256Cbc = ReadFlag(s);
  if (v.AtLeast("3.07")) {
    e.aes128Cbc = ReadFlag(s);
    e.twofish128Cbc = ReadFlag(s);
  } else {
    e.aes128Cbc = 0;
    e.twofish128Cbc = 0;
  }
  for (BYTE* f : {&e.blowfishCbc, &e.tripleDesCbc, &e.arcfour, &e.cast128Cbc, &e.none}) *f = ReadFlag(s);
  e.OnMembersChanged();
  MacAlgorithms& m = algs.mac;
  for (BYTE* f : {&m.hmacSha1, &m.hmacMd5, &m.hmacSha1_96, &m.hmacMd5_96, &m.none}) *f = ReadFlag(s);
  m.OnMembersChanged();
  algs.cmpr.zlib = ReadFlag(s);
  algs.cmpr.none = ReadFlag(s);
  algs.cmpr.OnMembersChanged();
}

void DecodeSession(Stream& s, SessionSettings& se, const SettingsVersion& v) {
  // The banner path is cut at its first NUL unit, like the log paths.
  se.bannerFile = CutAtNul(ReadText(s));
  se.loginTimeout = ReadWord(s);
  se.maxLoginAttempts = ReadWord(s);
  // Larger stored delays are clamped, e.g. 5000 becomes 999.
  if (v.AtLeast("3.12")) se.loginAttemptDelay = std::min<uint32_t>(ReadWord(s), 999);
  if (v.AtLeast("3.30")) {
    se.ipBlockWindowSecs = ReadWord(s);
    se.ipBlockThreshold = ReadWord(s);
    se.ipBlockLockoutSecs = ReadWord(s);
  }
  // The reads follow the stream layout, not the order of the gates; the 3.95 byte comes before the
  // 3.31 flag.
  if (v.AtLeast("3.95")) se.pwCacheAutoSave = ReadByte(s);
  if (v.AtLeast("3.31")) se.clearPwFromCacheOnFailure = ReadFlag(s);
  if (v.AtLeast("3.95")) {
    se.kerberos5Auth = ReadByte(s);
    se.ntlmAuth = ReadByte(s);
  }
  if (v.AtLeast("4.15")) {
    se.limitTotalSessions = ReadByte(s);
    se.maxTotalSessions = ReadWord(s);
  }
  if (v.AtLeast("3.09")) {
    se.startReexchange = ReadFlag(s);
    se.keepAliveTimeout = ReadWord(s);
  }
  if (v.AtLeast("3.12")) se.sessionTimeout = ReadWord(s);
  if (v.AtLeast("3.26")) {
    se.tolerateFirstWindowFault = ReadFlag(s);
    se.maxSubsequentFaultBytes = ReadWord(s);
  }
}
