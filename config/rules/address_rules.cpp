/*
 * Implements the matching parts of access rules for an IPv4 address with a significant-bit count,
 * a DNS name pattern and a port range. For each part it provides member registration (captions,
 * help, validators, sort keys), record encode and decode, a validity check and a sort order. Each
 * Encode writes its fields in a fixed order, and Decode reads them back in that same order. Both
 * sum the byte counts the primitives report; the first primitive returning 0 gets a message naming
 * the field, and the record then returns 0. Decode also normalizes what it reads: the IP address
 * is masked, and DNS names take their wildcard forms. Ranges are not checked while decoding, only
 * in IsValid.
 */
#include "config/rules/address_rules.h"

#include "VoRarEzu/text/host_name.h"
#include "VoRarEzu/text/number_text.h"
#include "evaluators/validators.h"

namespace {

// Upper bound of every port field here, used both by the registered validators and by IsValid.
constexpr uint32_t kHighestPort = 65535;

}  // namespace

// ---- IpRule ----

IpRule& IpRule::operator=(const IpRule& other) {
  // A plain copy of every field: the failure word is taken from the source whatever this object's
  // was.
  if (this == &other) return *this;
  af_ = other.af_;
  m_ip = other.m_ip;
  m_sigBits = other.m_sigBits;
  return *this;
}

void IpRule::RegisterMembers(MemberMap& map) {
  AddMember(map, MemberInfo::MakeIpAddress(u"ip", &m_ip, 0)
                     .SetCaption(u"IP address")
                     .SetHelp(u"The IP address or interface to match.")
                     .SetSortKey());
  // The validator caps the count at 32; SigBitsMask would treat any larger count as 32 anyway.
  AddMember(map, MemberInfo::MakeByte(u"sigBits", &m_sigBits, 0)
                     .SetValidator(new RangeValidator(0, 32))
                     .SetCaption(u"Significant bits")
                     .SetHelp(u"How many bits of the 'ip' field to use in matching. 0 matches every address, "
                              u"32 matches a single address, and 8, 16 or 24 match on the first one, two or "
                              u"three bytes of the address.")
                     .SetSortKey());
}

bool IpRule::CheckMembers(WString& message, const MemberInfo*& member) {
  // Above 32 bits the range check of `sigBits` speaks.
  if (m_sigBits > 32 || MaskedAddress() == m_ip) return true;
  WString entered;
  WString masked;
  FormatIpAddressW(m_ip, entered);
  FormatIpAddressW(MaskedAddress(), masked);
  const WString bits = UIntToWideString(m_sigBits);
  message = u"The address " + entered + u" has bits set beyond its " + bits + u" significant bits. Did you mean " +
            masked + u"/" + bits + u"?";
  member = &AccessMemberInfo(u"ip");
  return false;
}

// The result is the sum of what the two primitives report, so a caller can add it to its own
// running total.
uint32_t IpRule::Encode(EncoderSinkBase& ctx) const {
  const uint32_t ip = EncodeWord32(ctx, m_ip);
  if (ip == 0) {
    ctx.AddError("called from IpRule::Encode() at m_ip");
    return 0;
  }
  const uint32_t bits = EncodeByte(ctx, m_sigBits);
  if (bits == 0) {
    ctx.AddError("called from IpRule::Encode() at m_sigBits");
    return 0;
  }
  return ip + bits;
}

uint32_t IpRule::Decode(EncodeDecodeContext& ctx, bool) {
  const uint32_t ip = DecodeWord32(ctx, m_ip);
  if (ip == 0) {
    ctx.AddError("called from IpRule::Decode() at m_ip");
    return 0;
  }
  const uint32_t bits = DecodeByte(ctx, m_sigBits);
  if (bits == 0) {
    ctx.AddError("called from IpRule::Decode() at m_sigBits");
    return 0;
  }
  m_ip = MaskedAddress();
  return ip + bits;
}

bool IpRule::IsValid(CodecLog& log) const {
  if (m_sigBits > 32) {
    log.AddError("IpRule::IsValid(): invalid significant bits value");
    return false;
  }
  return true;
}

// ---- DnsNameRule ----

DnsNameRule& DnsNameRule::operator=(const DnsNameRule& other) {
  if (this == &other) return *this;
  // Once this object has failed, nothing is copied; a failed source passes its failure word on,
  // and the name is then left alone.
  if (af_ == 0) af_ = other.af_;
  // GuardedAssign returns the name's own failure word, which becomes the rule's.
  if (af_ == 0) af_ = GuardedAssign(m_dnsName, other.m_dnsName);
  return *this;
}

void DnsNameRule::RegisterMembers(MemberMap& map) {
  AddMember(map, MemberInfo::MakeCodePageStringNc(u"dnsName", &m_dnsName, "", kCodePageUtf8)
                     .SetValidator(new DnsNameValidator(kDnsAllowStar))
                     .SetCaption(u"DNS name")
                     .SetHelp(u"The DNS name to match; '*.xxx' matches an entire domain, '*' matches all names.")
                     .SetSortKey());
}

uint32_t DnsNameRule::Encode(EncoderSinkBase& ctx) const {
  const uint32_t name = EncodeString(ctx, m_dnsName);
  if (name == 0) {
    ctx.AddError("called from DnsNameRule::Encode() at m_dnsName");
    return 0;
  }
  // Decode has already folded a set flag into a "*." prefix on the name, so writing false keeps
  // the same meaning on the next read.
  const uint32_t flag = EncodeBoolean(ctx, false);
  if (flag == 0) {
    ctx.AddError("called from DnsNameRule::Encode() at matchDomain");
    return 0;
  }
  return name + flag;
}

uint32_t DnsNameRule::Decode(EncodeDecodeContext& ctx, bool) {
  const uint32_t name = DecodeString(ctx, m_dnsName);
  if (name == 0) {
    ctx.AddError("called from DnsNameRule::Decode() at m_dnsName");
    return 0;
  }
  bool matchDomain = false;
  const uint32_t flag = DecodeBoolean(ctx, matchDomain);
  if (flag == 0) {
    ctx.AddError("called from DnsNameRule::Decode() at matchDomain");
    return 0;
  }
  // Example: an empty name becomes "*", and with the flag set "example.com" becomes
  // "*.example.com"; a name already starting with '*' is kept as read.
  uint32_t failure = 0;
  if (m_dnsName.size() == 0) {
    failure = m_dnsName.Assign("*");
  } else if (matchDomain && m_dnsName.c_str()[0] != '*') {
    NoCrtString domain = "*." + m_dnsName;
    // The concatenation can fail on its own, so its failure word is checked before Assign runs; a
    // nonzero result from Assign also counts as failure.
    failure = domain.af_ != 0 ? domain.af_ : m_dnsName.Assign(domain);
  }
  if (failure != 0) {
    ctx.AddError("Allocation failure in DnsNameRule::Decode()");
    return 0;
  }
  return name + flag;
}

// The log goes unused, so a false result carries no message.
bool DnsNameRule::IsValid(CodecLog&) const {
  return IsValidDnsName(kDnsAllowStar, m_dnsName.c_str(), m_dnsName.size());
}

// Comparing from the last byte back keeps names of one domain together. Example: "a.com" and
// "b.com" agree through ".com", then 'b' > 'a' puts b.com first (result 1). For "com" against
// "x.com" the loop ends with i 0 and j 2, so the longer "x.com" comes first. Bytes are read as
// signed, so UTF-8 bytes of 0x80 and above sort after ASCII.
int DnsNameRule::CompareSortOrder(const DnsNameRule& a, const DnsNameRule& b) {
  const char* left = a.m_dnsName.c_str();
  const char* right = b.m_dnsName.c_str();
  uint32_t i = a.m_dnsName.size();
  uint32_t j = b.m_dnsName.size();
  while (i > 0 && j > 0) {
    const int8_t x = static_cast<int8_t>(left[--i]);
    const int8_t y = static_cast<int8_t>(right[--j]);
    if (x != y) return x > y ? -1 : 1;
  }
  if (i == j) return 0;
  return i > j ? -1 : 1;
}

// ---- PortRangeRule ----

PortRangeRule& PortRangeRule::operator=(const PortRangeRule& other) {
  // m_minPort is copied too, so the target takes over the source's lower bound along with its
  // range.
  if (this == &other) return *this;
  af_ = other.af_;
  m_minPort = other.m_minPort;
  m_portFrom = other.m_portFrom;
  m_portTo = other.m_portTo;
  return *this;
}

void PortRangeRule::RegisterMembers(MemberMap& map) {
  // Both the default and the validator's lower bound are read from m_minPort as it stands when
  // members are registered.
  AddMember(map, MemberInfo::MakeWord32(u"portFrom", &m_portFrom, m_minPort)
                     .SetValidator(new RangeValidator(m_minPort, kHighestPort))
                     .SetCaption(u"Port from")
                     .SetHelp(u"The beginning of the port range (inclusive) to match.")
                     .SetSortKey());
  AddMember(map, MemberInfo::MakeWord32(u"portTo", &m_portTo, kHighestPort)
                     .SetValidator(new RangeValidator(m_minPort, kHighestPort))
                     .SetCaption(u"Port to")
                     .SetHelp(u"The end of the port range (inclusive) to match. Must be greater than or equal to "
                              u"'Port from'.")
                     .SetSortKey());
}

uint32_t PortRangeRule::Encode(EncoderSinkBase& ctx) const {
  const uint32_t from = EncodeWord32(ctx, m_portFrom);
  if (from == 0) {
    ctx.AddError("called from PortRangeRule::Encode() at m_portFrom");
    return 0;
  }
  const uint32_t to = EncodeWord32(ctx, m_portTo);
  if (to == 0) {
    ctx.AddError("called from PortRangeRule::Encode() at m_portTo");
    return 0;
  }
  return from + to;
}

// Nothing is range-checked here; IsValid covers ports read from a record.
uint32_t PortRangeRule::Decode(EncodeDecodeContext& ctx, bool) {
  const uint32_t from = DecodeWord32(ctx, m_portFrom);
  if (from == 0) {
    ctx.AddError("called from PortRangeRule::Decode() at m_portFrom");
    return 0;
  }
  const uint32_t to = DecodeWord32(ctx, m_portTo);
  if (to == 0) {
    ctx.AddError("called from PortRangeRule::Decode() at m_portTo");
    return 0;
  }
  return from + to;
}

bool PortRangeRule::IsValid(CodecLog& log) const {
  if (m_portFrom < m_minPort || m_portFrom > kHighestPort) {
    log.AddError("PortRangeRule::IsValid(): invalid low limit value");
    return false;
  }
  if (m_portTo < m_minPort || m_portTo > kHighestPort) {
    log.AddError("PortRangeRule::IsValid(): invalid high limit value");
    return false;
  }
  // Example: a range from 80 to 79 passes both bound tests and fails only here.
  if (m_portTo < m_portFrom) {
    log.AddError("PortRangeRule::IsValid(): high limit is less than low limit");
    return false;
  }
  return true;
}
