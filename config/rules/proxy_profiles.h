// Proxy profiles: named ways for the server to make outgoing connections, directly or
// through a SOCKS4, SOCKS5 or HTTP proxy with optional credentials. Rules refer to a
// profile by its name. The password is held only as its stored envelope; the record
// carries those bytes as they are and never opens them.
#pragma once

#include <cstdint>

#include "VoRarEzu/codec/codec_log.h"
#include "VoRarEzu/codec/encode_decode_context.h"
#include "VoRarEzu/containers/nocrt_sorted_list.h"
#include "config/rules/alloc_status.h"
#include "evaluators/enum_info.h"
#include "evaluators/member_map.h"
#include "evaluators/password_evaluator.h"

// "ProxyType": None (0), SOCKS4 (1), SOCKS5 (2), HTTP (3).
class ProxyTypeEnumInfo : public EnumInfo, public virtual Singleton<ProxyTypeEnumInfo> {
 public:
  enum Value : BYTE { kNone = 0, kSocks4 = 1, kSocks5 = 2, kHttp = 3 };

  // Throws Singleton<ProxyTypeEnumInfo>::AlreadyExists while another one exists.
  ProxyTypeEnumInfo();
  // The program's instance, built on first use and destroyed at exit.
  static const ProxyTypeEnumInfo& Instance();
};

class ProxyProfile : public MemberMapEvaluator, public virtual AllocStatus {
 public:
  // Empty name, type None, port 1080, no user name, no password.
  ProxyProfile() = default;
  // As the constructor, then the assignment.
  ProxyProfile(const ProxyProfile& other) : AllocStatus(), MemberMapEvaluator(other) { *this = other; }
  // Guarded: the seven fields in record order while the failure word stays 0; the
  // password's stored bytes are copied as they are.
  ProxyProfile& operator=(const ProxyProfile& other);

  void RegisterMembers(MemberMap& map) override;

  // The seven fields; a failing one adds "called from ProxyProfile::Encode() at <field>".
  uint32_t Encode(EncoderSinkBase& ctx);
  // The same order and messages with "Decode()"; `hasDescription` is not used.
  uint32_t Decode(EncodeDecodeContext& ctx, bool hasDescription);
  // First failing test wins: the type (above 3), an empty host for a type other than
  // None, the port (0 or above 65535, for every type).
  bool IsValid(CodecLog& log);

  // By name: unsigned bytes, a name that is a prefix of another first.
  static int CompareSortOrder(const ProxyProfile& a, const ProxyProfile& b) {
    return a.m_profileName.Compare(b.m_profileName);
  }

  // UTF-8 texts.
  NoCrtString m_profileName;
  BYTE m_proxyType = ProxyTypeEnumInfo::kNone;
  NoCrtString m_proxyHost;
  uint32_t m_proxyPort = 1080;
  BYTE m_resolveLocally = 0;
  NoCrtString m_proxyUsername;
  ProxyPasswordEvaluator m_proxyPassword;
};

// The list-entry form: named "Default" at construction. Its copy constructor does the
// same, then assigns the source.
class ProxyProfileEntry : public ProxyProfile {
 public:
  ProxyProfileEntry();
  ProxyProfileEntry(const ProxyProfileEntry& other) : ProxyProfileEntry(static_cast<const ProxyProfile&>(other)) {}
  explicit ProxyProfileEntry(const ProxyProfile& source);
  // The list factory: a copy of `source` in this form, or a new entry; null when out of memory.
  static ProxyProfile* Create(const ProxyProfile* source);
};

template <>
struct NoCrtSortOrder<ProxyProfile> {
  static int Compare(const ProxyProfile& a, const ProxyProfile& b) { return ProxyProfile::CompareSortOrder(a, b); }
};
