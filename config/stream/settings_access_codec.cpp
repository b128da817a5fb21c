#include "config/stream/settings_access_codec.h"

#include <cryptopp/cryptlib.h>

#include <new>

#include "VoRarEzu/codec/cfg_enc_dec.h"
#include "VoRarEzu/text/text.h"
#include "config/sections/auto_exec_command.h"
#include "config/stream/settings_blob.h"
#include "config/stream/settings_fields.h"
#include "config/stream/settings_sections_codec.h"
#include "config/stream/settings_share_codec.h"
#include "config/stream/settings_stream_fields.h"
#include "zizer/account_lookup.h"

using namespace CfgEncDec;

namespace {

using Stream = CryptoPP::BufferedTransformation;

constexpr char kImportedKeyComment[] = "Imported from previous Halvern version settings";

using namespace SettingsStreamFields;

void EncodeKeys(Stream& s, ClientKeys& keys) {
  EncodeWord32(s, keys.Count());
  for (uint32_t i = 0; i < keys.Count(); ++i) EncodeByteString(s, keys.KeyAt(i).GetEncoded());
}

void DecodeKeys(Stream& s, ClientKeys& keys, bool records) {
  const uint32_t count = ReadWord(s);
  keys.SetDefaults(false);
  for (uint32_t i = 0; i < count; ++i) {
    CryptoPP::SecByteBlock bytes;
    DecodeByteString(s, bytes);
    if (records) {
      keys.Append(ClientPublicKey(ClientPublicKey::kEncoded, bytes));
    } else {
      ClientPublicKey key(bytes);
      key.SetComment(Utf8Text(kImportedKeyComment));
      keys.Append(key);
    }
  }
}

void EncodeShares(Stream& s, ShareList& shares) {
  EncodeWord32(s, shares.Count());
  for (uint32_t i = 0; i < shares.Count(); ++i) EncodeShare(s, shares.GetAt(i));
}

void DecodeShares(Stream& s, ShareList& shares, const SettingsVersion& v, const WString& path,
                  std::vector<WString>& messages) {
  const uint32_t count = ReadWord(s);
  shares.Clear();
  const WString listPath = path + u".New.shares";
  for (uint32_t i = 0; i < count; ++i) {
    Share* share = shares.GetNew();
    if (share == nullptr) throw std::bad_alloc();
    DecodeShare(s, *share, v);
    CommitNewEntry(shares, listPath.c_str(), messages);
  }
}

template <class Entry>
void EncodeRuleBlobs(Stream& s, Entry& e, bool group) {
  EncodeSettingsBlob(s, group ? u"Error encoding group connect rules: " : u"Error encoding account connect rules: ",
                     [&](EncoderSinkBase& sink) { return e.connectRules.Encode(sink); });
  EncodeSettingsBlob(s, group ? u"error encoding group listen rules: " : u"error encoding account listen rules: ",
                     [&](EncoderSinkBase& sink) { return e.listenRules.Encode(sink); });
  EncodeSettingsBlob(s, u"Error encoding server-side forwarding C2S rules: ",
                     [&](EncoderSinkBase& sink) { return e.srvSideFwding.c2s.Encode(sink); });
  EncodeSettingsBlob(s, u"Error encoding server-side forwarding S2C rules: ",
                     [&](EncoderSinkBase& sink) { return e.srvSideFwding.s2c.Encode(sink); });
}

template <class Entry>
void DecodeConnectAndListen(Stream& s, Entry& e, bool group, const SettingsVersion& v) {
  const bool descriptions = HasRuleDescriptions(v);
  DecodeSettingsBlob(s, group ? u"Error decoding group connect rules: " : u"Error decoding account connect rules: ",
                     [&](EncodeDecodeContext& ctx) { return e.connectRules.Decode(ctx, descriptions); });
  DecodeSettingsBlob(s, group ? u"Error decoding group listen rules: " : u"Error decoding account listen rules: ",
                     [&](EncodeDecodeContext& ctx) { return e.listenRules.Decode(ctx, descriptions); });
}

}  // namespace

void DecodeSrvSideFwding(Stream& s, SrvSideFwding& fwding, const SettingsVersion& v) {
  const bool descriptions = HasRuleDescriptions(v);
  DecodeSettingsBlob(s, u"Error decoding server-side forwarding C2S rules: ",
                     [&](EncodeDecodeContext& ctx) { return fwding.c2s.Decode(ctx, descriptions); });
  DecodeSettingsBlob(s, u"Error decoding server-side forwarding S2C rules: ",
                     [&](EncodeDecodeContext& ctx) { return fwding.s2c.Decode(ctx, descriptions); });
}

void EncodeGroup(Stream& s, Group& g, bool windows) {
  if (windows) {
    EncodeWord32(s, g.priority);
    EncodeByte(s, g.groupType);
    EncodeWideString(s, g.winDomain);
  }
  EncodeWideString(s, g.group);
  if (!windows) {
    EncodeWideString(s, g.winDomain);
    EncodeWideString(s, g.winAccount);
  }
  Flag(s, g.loginAllowed);
  EncodeByte(s, g.logonType);
  EncodeByte(s, g.limitSessions);
  EncodeWord32(s, g.maxSessions);
  EncodeByte(s, g.passwordAuth);
  EncodeByte(s, g.publicKeyAuth);
  EncodeKeys(s, g.keys);
  Flag(s, g.permitRemoteAdmin);
  Flag(s, g.mapRemoteHomeDir);
  Flag(s, g.mapRememberedShares);
  EncodeShares(s, g.shares);
  EncodeAutoExecCommand(s, g.onLogonCmd);
  EncodeAutoExecCommand(s, g.onLogoffCmd);
  Flag(s, g.allowSessionJobBreakaway);
  Flag(s, g.permitTerminalShell);
  EncodeWideString(s, g.terminalShell);
  EncodeWideString(s, g.initDir);
  Flag(s, g.permitExecRequests);
  EncodeWideString(s, g.execReqPrefix);
  Flag(s, g.permitScp);
  Flag(s, g.permitSftp);
  EncodeWideString(s, g.sftpRootDir);
  Flag(s, g.permitC2SForwarding);
  Flag(s, g.permitS2CForwarding);
  EncodeRuleBlobs(s, g, true);
}

void EncodeAccount(Stream& s, Account& a, bool windows) {
  if (!windows) {
    EncodeWideString(s, a.virtAccount);
    EncodeString(s, a.virtPassword.CiphertextData(), a.virtPassword.CiphertextSize());
    Flag(s, a.useDefaultWinAccount);
  }
  EncodeWideString(s, a.winDomain);
  EncodeWideString(s, a.winAccount);
  if (windows) {
    Flag(s, a.specifyGroup);
    EncodeByte(s, a.groupType);
  }
  EncodeWideString(s, a.group);
  EncodeByte(s, a.loginAllowed);
  EncodeByte(s, a.logonType);
  EncodeByte(s, a.limitSessions);
  EncodeWord32(s, a.maxSessions);
  EncodeByte(s, a.passwordAuth);
  EncodeByte(s, a.publicKeyAuth);
  EncodeKeys(s, a.keys);
  EncodeByte(s, a.permitRemoteAdmin);
  EncodeByte(s, a.mapRemoteHomeDir);
  EncodeByte(s, a.mapRememberedShares);
  EncodeShares(s, a.shares);
  EncodeAutoExecCommand(s, a.onLogonCmd);
  EncodeAutoExecCommand(s, a.onLogoffCmd);
  EncodeByte(s, a.allowSessionJobBreakaway);
  EncodeByte(s, a.permitTerminalShell);
  Flag(s, a.useDefaultTerminalShell);
  EncodeWideString(s, a.terminalShell);
  Flag(s, a.useDefaultInitDir);
  EncodeWideString(s, a.initDir);
  EncodeByte(s, a.permitExecRequests);
  Flag(s, a.useDefaultExecReqPrefix);
  EncodeWideString(s, a.execReqPrefix);
  EncodeByte(s, a.permitScp);
  EncodeByte(s, a.permitSftp);
  Flag(s, a.useDefaultSftpRootDir);
  EncodeWideString(s, a.sftpRootDir);
  EncodeByte(s, a.permitC2SForwarding);
  EncodeByte(s, a.permitS2CForwarding);
  EncodeRuleBlobs(s, a, false);
}

void DecodeGroup(Stream& s, Group& g, bool windows, uint32_t* nextGroupPriority, const SettingsVersion& v,
                 const WString& path, std::vector<WString>& messages) {
  if (windows && nextGroupPriority == nullptr)
    throw CryptoPP::InvalidArgument("DecodeGroup(): nextGroupPriority is null");
  if (!windows) {
    g.group = ReadText(s);
    if (v.Below("4.01")) {
      g.winAccount = u"<no account>";
    } else {
      g.winDomain = ReadText(s);
      g.winAccount = ReadText(s);
    }
  } else if (v.AtLeast("3.95")) {
    g.priority = ReadWord(s);
    g.groupType = ReadByte(s);
    g.winDomain = ReadText(s);
    g.group = ReadText(s);
  } else if (v.AtLeast("3.27")) {
    g.priority = *nextGroupPriority;
    *nextGroupPriority += 20;
    g.groupType = 1;
    g.group = ReadText(s);
  } else {
    g.priority = 100;
    g.groupType = 0;
  }
  if (v.AtLeast("3.27")) g.loginAllowed = ReadFlag(s);
  if (v.AtLeast("4.03")) g.logonType = ReadByte(s);
  if (v.AtLeast("4.15")) {
    g.limitSessions = ReadByte(s);
    g.maxSessions = ReadWord(s);
  }
  if (v.AtLeast("3.95")) {
    g.passwordAuth = ReadByte(s);
    g.publicKeyAuth = ReadByte(s);
    DecodeKeys(s, g.keys, true);
  }
  g.permitRemoteAdmin = ReadFlag(s);
  g.mapRemoteHomeDir = ReadFlag(s);
  if (v.AtLeast("3.95")) {
    g.mapRememberedShares = ReadFlag(s);
    DecodeShares(s, g.shares, v, path, messages);
  }
  if (v.AtLeast("3.25")) {
    DecodeAutoExecCommand(s, g.onLogonCmd, v.Text());
    DecodeAutoExecCommand(s, g.onLogoffCmd, v.Text());
    g.allowSessionJobBreakaway = ReadFlag(s);
  }
  g.permitTerminalShell = ReadFlag(s);
  g.terminalShell = CutAtNul(ReadText(s));
  g.initDir = CutAtNul(ReadText(s));
  g.permitExecRequests = ReadFlag(s);
  if (v.AtLeast("3.95")) {
    g.execReqPrefix = ReadText(s);
    g.permitScp = ReadFlag(s);
  }
  g.permitSftp = ReadFlag(s);
  g.sftpRootDir = CutAtNul(ReadText(s));
  g.permitC2SForwarding = ReadFlag(s);
  g.permitS2CForwarding = ReadFlag(s);
  if (v.AtLeast("3.26")) DecodeConnectAndListen(s, g, true, v);
  if (v.AtLeast("3.27")) DecodeSrvSideFwding(s, g.srvSideFwding, v);
}

void DecodeAccount(Stream& s, Account& a, bool windows, const SettingsVersion& v, const WString& path,
                   std::vector<WString>& messages) {
  if (!windows) {
    a.virtAccount = ReadText(s);
    std::string stored;
    DecodeCharString(s, stored);
    if (!a.virtPassword.SetCiphertext(reinterpret_cast<const uint8_t*>(stored.data()),
                                      static_cast<uint32_t>(stored.size())))
      throw CEncodeDecodeException(u"Error decoding virtual account password: invalid stored password data");
    a.useDefaultWinAccount = v.Below("4.01") ? 0 : ReadFlag(s);
  }
  if (v.AtLeast("3.95")) {
    a.winDomain = ReadText(s);
    a.winAccount = ReadText(s);
  } else {
    const WString name = ReadText(s);
    WString account, domain;
    if (SplitAccountName(name, account, domain)) {
      a.winAccount = account;
      a.winDomain = domain;
    } else {
      a.winAccount = name;
    }
  }
  if (v.AtLeast("3.95")) {
    if (windows) {
      a.specifyGroup = ReadFlag(s);
      a.groupType = ReadByte(s);
    }
    a.group = ReadText(s);
  } else if (v.AtLeast("3.28")) {
    ReadText(s);
  }
  if (v.AtLeast("3.28"))
    a.loginAllowed = ReadByte(s);
  else
    a.loginAllowed = ReadFlag(s) ? 1 : 2;
  if (v.AtLeast("4.03")) a.logonType = ReadByte(s);
  if (v.AtLeast("4.15")) {
    a.limitSessions = ReadByte(s);
    a.maxSessions = ReadWord(s);
  }
  if (v.AtLeast("3.95")) {
    a.passwordAuth = ReadByte(s);
    a.publicKeyAuth = ReadByte(s);
  } else if (ReadByte(s) == 1) {
    a.passwordAuth = 3;
    a.publicKeyAuth = 3;
  }
  DecodeKeys(s, a.keys, v.AtLeast("3.95"));
  a.permitRemoteAdmin = ReadByte(s);
  a.mapRemoteHomeDir = ReadByte(s);
  if (v.AtLeast("3.95")) {
    a.mapRememberedShares = ReadByte(s);
    DecodeShares(s, a.shares, v, path, messages);
  }
  if (v.AtLeast("3.25")) {
    DecodeAutoExecCommand(s, a.onLogonCmd, v.Text());
    DecodeAutoExecCommand(s, a.onLogoffCmd, v.Text());
    a.allowSessionJobBreakaway = ReadByte(s);
  }
  a.permitTerminalShell = ReadByte(s);
  if (v.AtLeast("3.95")) a.useDefaultTerminalShell = ReadFlag(s);
  a.terminalShell = CutAtNul(ReadText(s));
  if (v.AtLeast("3.95")) a.useDefaultInitDir = ReadFlag(s);
  a.initDir = CutAtNul(ReadText(s));
  a.permitExecRequests = ReadByte(s);
  if (v.AtLeast("3.95")) {
    a.useDefaultExecReqPrefix = ReadFlag(s);
    a.execReqPrefix = ReadText(s);
    a.permitScp = ReadByte(s);
  }
  a.permitSftp = ReadByte(s);
  if (v.AtLeast("3.95")) a.useDefaultSftpRootDir = ReadFlag(s);
  a.sftpRootDir = CutAtNul(ReadText(s));
  a.permitC2SForwarding = ReadByte(s);
  a.permitS2CForwarding = ReadByte(s);
  if (v.AtLeast("3.26")) DecodeConnectAndListen(s, a, false, v);
  if (v.AtLeast("3.27")) DecodeSrvSideFwding(s, a.srvSideFwding, v);
  if (v.Below("3.95")) {
    const WString marker = v.AtLeast("3.25") ? u"*" : u"";
    a.useDefaultTerminalShell = a.terminalShell == marker;
    if (a.useDefaultTerminalShell) a.terminalShell = u"cmd.exe";
    a.useDefaultInitDir = a.initDir == marker;
    if (a.useDefaultInitDir) a.initDir.clear();
    a.useDefaultSftpRootDir = a.sftpRootDir == marker;
    if (a.useDefaultSftpRootDir) a.sftpRootDir = u"\\\\";
  }
}
