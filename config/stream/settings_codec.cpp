// HalvernCfg::Encode and HalvernCfg::Decode: the whole settings tree as one stream.
#include <cryptopp/filters.h>
#include <cryptopp/queue.h>

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "VoRarEzu/codec/cfg_enc_dec.h"
#include "VoRarEzu/text/number_text.h"
#include "config/rules/proxy_profile_list.h"
#include "config/store/halvern_cfg.h"
#include "config/stream/settings_access_codec.h"
#include "config/stream/settings_blob.h"
#include "config/stream/settings_sections_codec.h"
#include "config/stream/settings_share_codec.h"
#include "config/stream/settings_stream_fields.h"
#include "config/stream/settings_version.h"

using namespace CfgEncDec;

namespace {

using Stream = CryptoPP::BufferedTransformation;

using SettingsStreamFields::ReadWord;

// A list that cannot give a new entry surfaces as std::bad_alloc, which the catch-all handlers of
// Encode, Decode and EncodeForSaving turn into failure text.
template <class Entry>
Entry& RequireNew(SortedListEvaluator<Entry>& list) {
  Entry* entry = list.GetNew();
  if (entry == nullptr) throw std::bad_alloc();
  return *entry;
}

// The name of the import for an unnamed profile: "Default", then "Default0", "Default1", ...
NoCrtString FreeDefaultName(const ProxyProfileList& profiles) {
  // Tries "Default", then counts from 0. With "Default" and "Default0" already taken, the result
  // is "Default1".
  NoCrtString name("Default");
  for (uint32_t n = 0; profiles.FindByName(name) != nullptr; ++n)
    name = NoCrtString((std::string("Default") + std::to_string(n)).c_str());
  return name;
}

template <class RuleListT>
void FillEmptyProfiles(RuleListT& rules, const NoCrtString& name) {
  // Only rules with no profile are filled; rules that already name a profile keep it.
  for (uint32_t i = 0; i < rules.Count(); ++i)
    if (rules.GetAt(i).instr.m_proxyProfile.size() == 0) rules.GetAt(i).instr.m_proxyProfile.Assign(name);
}

// Old streams: rules that name the unnamed profile take its new name N1; C2S rules without
// a profile take N1, or N2 when N1 is empty.
void RenameProxyReferences(ConnectRules& connect, SrvSideFwding& fwding, const NoCrtString& n1, const NoCrtString& n2) {
  // With no N1, connect rules stay as they are, and only C2S rules can be filled, with N2.
  if (n1.size() != 0) {
    FillEmptyProfiles(connect.ipRules, n1);
    FillEmptyProfiles(connect.dnsNameRules, n1);
    for (uint32_t i = 0; i < connect.extraIpRules.Count(); ++i) FillEmptyProfiles(connect.extraIpRules.At(i), n1);
    for (uint32_t i = 0; i < connect.extraDnsNameRules.Count(); ++i)
      FillEmptyProfiles(connect.extraDnsNameRules.At(i), n1);
  }
  // For example, N1 empty and N2 "Default": connect rules are left alone and every C2S rule
  // without a profile takes "Default".
  const NoCrtString& c2sName = n1.size() != 0 ? n1 : n2;
  if (c2sName.size() == 0) return;
  for (uint32_t i = 0; i < fwding.c2s.Count(); ++i)
    if (fwding.c2s.GetAt(i).m_sProxyProfile.size() == 0) fwding.c2s.GetAt(i).m_sProxyProfile.Assign(c2sName);
}

// The order of sections, and each count written before its records, must match DecodeStream, which
// reads the same sequence back.
void EncodeStream(Stream& out, SettingsRoot& root) {
  EncodeSettingsHeader(out);
  EncodeServerFields(out, root.server);
  EncodeAlgorithms(out, root.algs);
  EncodeSession(out, root.session);
  EncodeDomainOrder(out, root.domainOrder);
  EncodeSettingsBlob(out, u"Error encoding proxy profiles: ",
                     [&](EncoderSinkBase& sink) { return root.proxyProfiles.Encode(sink); });
  AccessSettings& access = root.access;
  // The same rule ValidateForSaving enforces; here it also stops a plain Encode from writing a
  // stream with no Windows group.
  if (access.winGroups.Count() == 0)
    throw CEncodeDecodeException(u"Error encoding groups: there must be at least one Windows group entry");
  EncodeWord32(out, access.winGroups.Count());
  for (uint32_t i = 0; i < access.winGroups.Count(); ++i) EncodeGroup(out, access.winGroups.GetAt(i), true);
  EncodeWord32(out, access.virtGroups.Count());
  for (uint32_t i = 0; i < access.virtGroups.Count(); ++i) EncodeGroup(out, access.virtGroups.GetAt(i), false);
  EncodeWord32(out, access.winAccounts.Count());
  for (uint32_t i = 0; i < access.winAccounts.Count(); ++i) EncodeAccount(out, access.winAccounts.GetAt(i), true);
  EncodeWord32(out, access.virtAccounts.Count());
  for (uint32_t i = 0; i < access.virtAccounts.Count(); ++i) EncodeAccount(out, access.virtAccounts.GetAt(i), false);
  EncodeSettingsBlob(out, u"error encoding host accept rules: ",
                     [&](EncoderSinkBase& sink) { return access.hosts.Encode(sink); });
  EncodeEnd(out);
}

void DecodeProxyProfiles(Stream& in, ProxyProfileList& profiles, const SettingsVersion& v, NoCrtString& n1,
                         NoCrtString& n2, std::vector<WString>& messages) {
  const bool descriptions = HasRuleDescriptions(v);
  DecodeSettingsBlob(in, u"Error decoding proxy profiles: ",
                     [&](EncodeDecodeContext& ctx) { return profiles.Decode(ctx, descriptions); });
  // The unnamed profile is copied into a new entry before the original is erased, because
  // `unnamed` points into the list and is no longer valid after the erase.
  if (v.Below("3.28")) {
    const ProxyProfile* unnamed = profiles.FindByName(NoCrtString(""));
    if (unnamed == nullptr) return;
    n1 = FreeDefaultName(profiles);
    ProxyProfile& renamed = RequireNew(profiles);
    renamed = *unnamed;
    renamed.m_profileName.Assign(n1);
    EraseByName(profiles, NoCrtString(""));
    CommitNewEntry(profiles, u"proxyProfiles", messages);
  } else if (v.Is("3.28")) {
    if (profiles.FindByName(NoCrtString("Default")) != nullptr)
      n2 = NoCrtString("Default");
    else if (profiles.Count() != 0)
      n2 = profiles.GetAt(0).m_profileName;
  }
}

void DecodeAccess(Stream& in, SettingsRoot& root, const SettingsVersion& v, const NoCrtString& n1,
                  const NoCrtString& n2, std::vector<WString>& messages) {
  AccessSettings& access = root.access;
  access.winGroups.Clear();
  // Streams below 3.27 hold exactly one group record with no count in front of it.
  const uint32_t groups = v.Below("3.27") ? 1 : ReadWord(in);
  // Shared by every Windows group record of the stream; DecodeGroup takes old streams' priorities
  // from it, beginning at 100.
  uint32_t nextPriority = 100;
  for (uint32_t i = 0; i < groups; ++i) {
    Group& g = RequireNew(access.winGroups);
    DecodeGroup(in, g, true, &nextPriority, v, u"access.winGroups", messages);
    // Renaming runs before the commit, so the entry is sorted and checked with its final profile
    // names.
    RenameProxyReferences(g.connectRules, g.srvSideFwding, n1, n2);
    CommitNewEntry(access.winGroups, u"access.winGroups", messages);
  }
  // Streams from 3.27 up to, but not including, 3.95 name the group that becomes the "everyone"
  // entry. A negative index means no group matched and nothing changes.
  if (v.AtLeast("3.27") && v.Below("3.95")) {
    WString everyone;
    DecodeWideString(in, everyone);
    const int32_t index = FindLocalGroup(access.winGroups, everyone);
    if (index >= 0) {
      // Becomes the "everyone" entry, moved to its sorted place.
      Group& moved = RequireNew(access.winGroups);
      // Copied before the erase, because the copy reads the entry at `index`. The commit then
      // sorts the entry into its new place.
      moved = access.winGroups.GetAt(static_cast<uint32_t>(index));
      moved.groupType = 0;
      moved.winDomain.clear();
      moved.group.clear();
      access.winGroups.EraseAt(static_cast<uint32_t>(index));
      CommitNewEntry(access.winGroups, u"access.winGroups", messages);
    }
  }
  access.virtGroups.Clear();
  if (v.AtLeast("3.95")) {
    const uint32_t count = ReadWord(in);
    for (uint32_t i = 0; i < count; ++i) {
      DecodeGroup(in, RequireNew(access.virtGroups), false, nullptr, v, u"access.virtGroups", messages);
      CommitNewEntry(access.virtGroups, u"access.virtGroups", messages);
    }
  }
  access.winAccounts.Clear();
  const uint32_t accounts = ReadWord(in);
  for (uint32_t i = 0; i < accounts; ++i) {
    Account& a = RequireNew(access.winAccounts);
    DecodeAccount(in, a, true, v, u"access.winAccounts", messages);
    // Below 3.28, a record with an empty account name is dropped by clearing the new entry instead
    // of committing it.
    if (v.Below("3.28") && a.winAccount.empty()) {
      access.winAccounts.NewClear();
    } else if (v.Below("3.27") && a.winAccount == u"<<all others>>") {
      // The pre-3.27 "<<all others>>" record is not kept as an account; it sets the first group's
      // loginAllowed instead, 2 giving 0 and any other value giving 1.
      if (access.winGroups.Count() != 0) access.winGroups.GetAt(0).loginAllowed = a.loginAllowed != 2 ? 1 : 0;
      access.winAccounts.NewClear();
    } else {
      RenameProxyReferences(a.connectRules, a.srvSideFwding, n1, n2);
      CommitNewEntry(access.winAccounts, u"access.winAccounts", messages);
    }
  }
  access.virtAccounts.Clear();
  if (v.AtLeast("3.95")) {
    const uint32_t count = ReadWord(in);
    for (uint32_t i = 0; i < count; ++i) {
      DecodeAccount(in, RequireNew(access.virtAccounts), false, v, u"access.virtAccounts", messages);
      CommitNewEntry(access.virtAccounts, u"access.virtAccounts", messages);
    }
  }
  // Below 3.27, host rules are inline IP records: address, significant bits and an allow flag, and
  // the DNS name list comes out empty.
  if (v.Below("3.27")) {
    access.hosts.ipRules.Clear();
    access.hosts.dnsNameRules.Clear();
    const uint32_t count = ReadWord(in);
    for (uint32_t i = 0; i < count; ++i) {
      IpAcceptRule& rule = RequireNew(access.hosts.ipRules);
      rule.ipRule.m_ip = ReadWord(in);
      const uint32_t bits = ReadWord(in);
      // Bit counts above 32 are clamped, so 40 becomes 32.
      rule.ipRule.m_sigBits = static_cast<BYTE>(bits >= 32 ? 32 : bits);
      // As the rule record decoder does: no address bits beyond the significant bits.
      rule.ipRule.m_ip = rule.ipRule.MaskedAddress();
      bool allow = false;
      DecodeBoolean(in, allow);
      rule.instr.allowConnect = allow ? 1 : 0;
      CommitNewEntry(access.hosts.ipRules, u"access.hosts.ipRules", messages);
    }
  } else {
    const bool descriptions = HasRuleDescriptions(v);
    DecodeSettingsBlob(in, u"Error decoding host accept rules: ",
                       [&](EncodeDecodeContext& ctx) { return access.hosts.Decode(ctx, descriptions); });
  }
}

// The whole stream into `r`, a fresh tree; refused entries go to `messages`. Throws what
// the codec throws; checks nothing.
void DecodeStream(Stream& in, SettingsRoot& r, std::vector<WString>& messages) {
  // The header's version gates which sections and fields every later step reads.
  const SettingsVersion v = DecodeSettingsHeader(in);
  DecodeServerFields(in, r.server, r.session, v, messages);
  DecodeAlgorithms(in, r.algs, v);
  DecodeSession(in, r.session, v);
  // Streams before 4.03 have no domain order, and the fresh tree's list is kept as it is.
  if (v.AtLeast("4.03")) {
    const uint32_t count = ReadWord(in);
    r.domainOrder.Clear();
    for (uint32_t i = 0; i < count; ++i) {
      DomainOrderEntry& entry = RequireNew(r.domainOrder);
      DecodeWord32(in, entry.priority);
      DecodeWideString(in, entry.domain);
      CommitNewEntry(r.domainOrder, u"domainOrder", messages);
    }
  }
  NoCrtString n1, n2;
  // Without a profile section, N1 and N2 stay empty and no rule is renamed.
  if (v.AtLeast("3.26")) DecodeProxyProfiles(in, r.proxyProfiles, v, n1, n2, messages);
  DecodeAccess(in, r, v, n1, n2, messages);
  DecodeEnd(in);
}

}  // namespace

// Does not validate; any exception becomes the text that Fail receives, and the method returns
// whatever Fail returns.
bool HalvernCfg::Encode(CryptoPP::BufferedTransformation& out) {
  m_pane.ClearMessages();
  try {
    EncodeStream(out, m_root);
    return true;
  } catch (...) {
    return Fail(CaughtText(u"error while encoding settings"));
  }
}

// The stream is decoded into a separate tree and checked there; m_root is replaced only after both
// succeed, so a failure leaves the current settings untouched. Entries refused while decoding stay
// listed in the pane.
bool HalvernCfg::Decode(CryptoPP::BufferedTransformation& in) {
  m_pane.ClearMessages();
  try {
    std::unique_ptr<SettingsRoot> fresh(new SettingsRoot());
    DecodeStream(in, *fresh, m_pane.Messages());
    Validate(*fresh);
    m_root = *fresh;
    return true;
  } catch (...) {
    return Fail(CaughtText(u"error occured while decoding settings"));
  }
}

// Validates, encodes, checks the size limit, then decodes the bytes again and validates the
// result. On failure `bytes` ends up empty and `failure` holds the text.
bool HalvernCfg::EncodeForSaving(SettingsRoot& root, std::string& bytes, WString& failure) {
  bytes.clear();
  try {
    ValidateForSaving(root);
    {
      CryptoPP::StringSink sink(bytes);
      EncodeStream(sink, root);
    }
    if (bytes.size() > kSettingsBufferSize) throw HalvernCfgException(u"Encoded settings length exceeds buffer size");
    // What was encoded loads again, whole, and passes.
    std::unique_ptr<SettingsRoot> again(new SettingsRoot());
    std::vector<WString> dropped;
    CryptoPP::ByteQueue queue;
    queue.Put(reinterpret_cast<const CryptoPP::byte*>(bytes.data()), bytes.size());
    DecodeStream(queue, *again, dropped);
    // Any entry refused while decoding again fails the save, with the first refusal as its
    // message.
    if (!dropped.empty()) throw HalvernCfgException(dropped.front());
    ValidateForSaving(*again);
    return true;
  } catch (...) {
    failure = CaughtText(u"error while encoding settings");
    bytes.clear();
    return false;
  }
}
