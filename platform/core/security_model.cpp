// SIDs, access lists, key descriptors and the access check against the process token.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "win/advapi_security.h"
#include "winplat/acl_bytes.h"
#include "winplat/hex.h"
#include "winplat/security.h"

namespace winplat {

namespace {

const size_t kSidHeader = 8;  // revision, count, six authority bytes
const size_t kAceHeader = 8;  // type, flags, size, mask
const size_t kAclHeader = sizeof(ACL);

WORD ReadWord(const BYTE* p) {
  WORD w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

void PutWord(std::vector<BYTE>& out, size_t at, WORD w) { std::memcpy(out.data() + at, &w, sizeof w); }

// Whether an entry for `sid` applies to the token: the user, an enabled group, and for
// deny entries also a group held for deny only.
bool TokenHasSid(const TokenState& token, const SidBytes& sid, bool denyEntry) {
  // The loop answers at the first group whose SID matches. A deny-only group counts only for deny
  // entries, an enabled group counts, and a matching group with neither flag is passed over.
  if (sid == token.user) return true;
  for (const auto& group : token.groups) {
    if (group.sid != sid) continue;
    if (group.attributes & 0x10) return denyEntry;  // SE_GROUP_USE_FOR_DENY_ONLY
    if (group.attributes & 0x4) return true;        // SE_GROUP_ENABLED
  }
  return false;
}

}  // namespace

// No buffer size is given, so the count byte alone sets the length, bounded by the largest SID a
// count can name.
size_t ValidSidLength(const void* sid) {
  if (sid == nullptr) return 0;
  const BYTE* p = static_cast<const BYTE*>(sid);
  return SidLengthWithin(p, kSidHeader + 4u * SID_MAX_SUB_AUTHORITIES);
}

size_t SidLengthWithin(const BYTE* sid, size_t available) {
  if (sid == nullptr || available < kSidHeader) return 0;
  if (sid[0] != SID_REVISION || sid[1] > SID_MAX_SUB_AUTHORITIES) return 0;
  // Eight header bytes plus four per sub-authority: a count of 2 gives 16 bytes, and 0 is returned
  // when that is more than `available`.
  const size_t length = kSidHeader + 4u * sid[1];
  return length <= available ? length : 0;
}

SidBytes SidFromText(const std::string& text) {
  // The text is "S-1-<authority>-<sub>...": the first number after "S-" must be the revision 1,
  // the second is the authority and the rest are sub-authorities. An empty part or a stray
  // character gives an empty SID.
  if (text.size() < 4 || (text[0] != 'S' && text[0] != 's') || text[1] != '-') return {};
  std::vector<unsigned long long> parts;
  size_t pos = 2;
  while (pos <= text.size()) {
    size_t dash = text.find('-', pos);
    std::string part = text.substr(pos, dash == std::string::npos ? std::string::npos : dash - pos);
    if (part.empty()) return {};
    char* end = nullptr;
    unsigned long long v = std::strtoull(part.c_str(), &end, 0);
    if (*end) return {};
    parts.push_back(v);
    if (dash == std::string::npos) break;
    pos = dash + 1;
  }
  if (parts.size() < 2 || parts[0] != 1 || parts.size() - 2 > SID_MAX_SUB_AUTHORITIES) return {};
  SidBytes sid(kSidHeader + 4 * (parts.size() - 2));
  sid[0] = SID_REVISION;
  sid[1] = static_cast<BYTE>(parts.size() - 2);
  // The authority fills six bytes, most significant first, keeping its low 48 bits.
  for (int i = 0; i < 6; ++i) sid[2 + i] = static_cast<BYTE>(parts[1] >> (8 * (5 - i)));
  for (size_t i = 2; i < parts.size(); ++i) {
    // Each sub-authority keeps its low 32 bits and is copied in host byte order.
    DWORD sub = static_cast<DWORD>(parts[i]);
    std::memcpy(sid.data() + kSidHeader + 4 * (i - 2), &sub, sizeof sub);
  }
  return sid;
}

std::string SidText(const SidBytes& sid) {
  if (sid.size() < kSidHeader || ValidSidLength(sid.data()) != sid.size()) return "";
  unsigned long long authority = 0;
  // Reverses SidFromText: the bytes 01 01 00 00 00 00 00 05 followed by the sub-authority 18 give
  // "S-1-5-18". A SID whose size differs from its own count gives "".
  for (int i = 0; i < 6; ++i) authority = (authority << 8) | sid[2 + i];
  std::string out = "S-1-" + std::to_string(authority);
  for (size_t i = 0; i < sid[1]; ++i) {
    DWORD sub;
    std::memcpy(&sub, sid.data() + kSidHeader + 4 * i, sizeof sub);
    out += "-" + std::to_string(sub);
  }
  return out;
}

// Each entry is laid out as type, flags, its own 16-bit size and the mask, then the SID bytes. The
// ACL's total size and entry count go into its header only after every entry is appended.
std::vector<BYTE> BuildAcl(const std::vector<Ace>& entries) {
  std::vector<BYTE> out(kAclHeader, 0);
  out[0] = ACL_REVISION;
  for (const Ace& ace : entries) {
    size_t at = out.size();
    out.resize(at + kAceHeader + ace.sid.size());
    out[at] = ace.type;
    out[at + 1] = ace.flags;
    PutWord(out, at + 2, static_cast<WORD>(kAceHeader + ace.sid.size()));
    std::memcpy(out.data() + at + 4, &ace.mask, sizeof ace.mask);
    std::memcpy(out.data() + at + kAceHeader, ace.sid.data(), ace.sid.size());
  }
  PutWord(out, 2, static_cast<WORD>(out.size()));
  PutWord(out, 4, static_cast<WORD>(entries.size()));
  return out;
}

size_t AclLength(const void* acl) {
  if (acl == nullptr) return 0;
  const BYTE* p = static_cast<const BYTE*>(acl);
  if (p[0] != ACL_REVISION && p[0] != 4) return 0;
  size_t size = ReadWord(p + 2);
  return size < kAclHeader ? 0 : size;
}

std::optional<std::vector<Ace>> ParseAclInMemory(const void* acl) {
  const size_t size = AclLength(acl);
  if (size == 0) return std::nullopt;
  return ParseAclWithin(static_cast<const BYTE*>(acl), size);
}

std::vector<Ace> ParseAcl(const void* acl) { return ParseAclInMemory(acl).value_or(std::vector<Ace>()); }

std::optional<std::vector<Ace>> ParseAclWithin(const BYTE* p, size_t available) {
  if (p == nullptr || available < kAclHeader || (p[0] != ACL_REVISION && p[0] != 4)) return std::nullopt;
  const size_t size = ReadWord(p + 2);
  if (size < kAclHeader || size > available) return std::nullopt;
  const size_t count = ReadWord(p + 4);
  std::vector<Ace> entries;
  size_t at = kAclHeader;
  for (size_t i = 0; i < count; ++i) {
    // Each entry must fit in what is left of the ACL's declared size, and its SID must fit inside
    // the entry. Bytes in an entry after its SID are skipped, and bytes after the last counted
    // entry are ignored.
    if (size - at < kAceHeader) return std::nullopt;
    const size_t aceSize = ReadWord(p + at + 2);
    if (aceSize < kAceHeader || aceSize > size - at) return std::nullopt;
    const size_t sidLength = SidLengthWithin(p + at + kAceHeader, aceSize - kAceHeader);
    if (sidLength == 0) return std::nullopt;
    Ace ace;
    ace.type = p[at];
    ace.flags = p[at + 1];
    std::memcpy(&ace.mask, p + at + 4, sizeof ace.mask);
    ace.sid.assign(p + at + kAceHeader, p + at + kAceHeader + sidLength);
    entries.push_back(std::move(ace));
    at += aceSize;
  }
  return entries;
}

// Four hex digits of the control word, then ":" and the hex of the built ACL, but only when a DACL
// is present and not null. ParseKeySecurity reads a missing colon under SE_DACL_PRESENT back as a
// null DACL.
std::string FormatKeySecurity(const KeySecurity& security) {
  char control[8];
  std::snprintf(control, sizeof control, "%04x", security.control);
  std::string out = control;
  if ((security.control & SE_DACL_PRESENT) && !security.nullDacl) out += ":" + Hex(BuildAcl(security.dacl));
  return out;
}

std::optional<KeySecurity> ParseKeySecurity(const std::string& text) {
  KeySecurity security;
  size_t colon = text.find(':');
  std::string control = text.substr(0, colon);
  char* end = nullptr;
  unsigned long value = std::strtoul(control.c_str(), &end, 16);
  if (control.empty() || *end || value > 0xFFFF) return std::nullopt;
  security.control = static_cast<WORD>(value);
  if (!(security.control & SE_DACL_PRESENT)) return security;
  if (colon == std::string::npos) {
    security.nullDacl = true;
    return security;
  }
  // The ACL fills the bytes exactly; every length inside it is checked before use.
  auto bytes = Unhex(text.substr(colon + 1));
  if (!bytes || bytes->size() < kAclHeader || ReadWord(bytes->data() + 2) != bytes->size()) return std::nullopt;
  auto dacl = ParseAclWithin(bytes->data(), bytes->size());
  if (!dacl) return std::nullopt;
  security.dacl = std::move(*dacl);
  return security;
}

namespace {

// Entries a child inherits: containers take container-inheritable entries (and keep
// object-inheritable ones as inherit-only, for their own children); plain objects take
// object-inheritable entries, which stop there.
KeySecurity Inherited(const KeySecurity& parent, bool container, bool objectEntries) {
  KeySecurity child;
  if (!(parent.control & SE_DACL_PRESENT)) return child;
  // A child gets a DACL only when the parent has one, and that DACL is marked auto-inherited; a
  // null DACL stays null.
  child.control = SE_DACL_PRESENT | SE_DACL_AUTO_INHERITED;
  if (parent.nullDacl) {
    child.nullDacl = true;
    return child;
  }
  const BYTE inheritable = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
  for (const Ace& ace : parent.dacl) {
    Ace copy = ace;
    // In a container, a container-inheritable entry keeps its inheritance flags, or loses them all
    // under NO_PROPAGATE_INHERIT_ACE so that it applies to the child alone. When objectEntries is
    // set (files, not keys), an object-only entry is kept inherit-only for the container's own
    // children. A plain object keeps object-inheritable entries as ordinary entries.
    bool propagate = !(ace.flags & NO_PROPAGATE_INHERIT_ACE);
    if (container && (ace.flags & CONTAINER_INHERIT_ACE)) {
      copy.flags = propagate ? (ace.flags & inheritable) : 0;
    } else if (container && objectEntries && (ace.flags & OBJECT_INHERIT_ACE) && propagate) {
      copy.flags = OBJECT_INHERIT_ACE | INHERIT_ONLY_ACE;
    } else if (!container && (ace.flags & OBJECT_INHERIT_ACE)) {
      copy.flags = 0;
    } else {
      continue;
    }
    copy.flags |= INHERITED_ACE;
    child.dacl.push_back(copy);
  }
  return child;
}

}  // namespace

KeySecurity InheritedKeySecurity(const KeySecurity& parent) { return Inherited(parent, true, false); }

KeySecurity InheritedFileSecurity(const KeySecurity& parent, bool folder) { return Inherited(parent, folder, true); }

bool SecurityOfDescriptor(const void* descriptor, std::optional<KeySecurity>& out) {
  out.reset();
  // A null descriptor is no descriptor: the answer is true with `out` empty. False comes only from
  // an unknown revision or an ACL that does not parse.
  if (descriptor == nullptr) return true;
  const auto* sd = static_cast<const SECURITY_DESCRIPTOR*>(descriptor);
  if (sd->Revision != SECURITY_DESCRIPTOR_REVISION) return false;
  if (!(sd->Control & SE_DACL_PRESENT)) return true;  // no DACL: the object inherits
  // A self-relative descriptor is shorter than the absolute form: only its own fields
  // are read (revision, padding, control, then four offsets).
  const void* dacl = nullptr;
  if (sd->Control & SE_SELF_RELATIVE) {
    DWORD offset = 0;
    // The DACL offset is the fourth offset after the 4-byte head, at byte 16; an offset of 0 means
    // a null DACL.
    std::memcpy(&offset, static_cast<const BYTE*>(descriptor) + 16, sizeof offset);
    dacl = offset ? static_cast<const BYTE*>(descriptor) + offset : nullptr;
  } else {
    dacl = sd->Dacl;
  }
  KeySecurity security;
  // Only the DACL-related control bits are kept; the owner, group and SACL are not read.
  security.control = sd->Control & (SE_DACL_PRESENT | SE_DACL_DEFAULTED | SE_DACL_AUTO_INHERIT_REQ |
                                    SE_DACL_AUTO_INHERITED | SE_DACL_PROTECTED);
  if (dacl == nullptr) {
    security.nullDacl = true;
  } else {
    auto entries = ParseAclInMemory(dacl);
    if (!entries) return false;
    security.dacl = std::move(*entries);
  }
  out = security;
  return true;
}

std::vector<BYTE> SelfRelativeDescriptor(const KeySecurity& security) {
  // Revision, padding, control, then the offsets of owner, group, SACL and DACL.
  constexpr size_t kHeader = 20;
  std::vector<BYTE> out(kHeader, 0);
  out[0] = SECURITY_DESCRIPTOR_REVISION;
  PutWord(out, 2, static_cast<WORD>(security.control | SE_SELF_RELATIVE));
  // The owner, group and SACL offsets stay 0. The DACL follows the header at offset 20, and a null
  // DACL leaves its offset 0, which SecurityOfDescriptor reads back as a null DACL.
  if ((security.control & SE_DACL_PRESENT) && !security.nullDacl) {
    const DWORD offset = kHeader;
    std::memcpy(out.data() + 16, &offset, sizeof offset);
    const std::vector<BYTE> acl = BuildAcl(security.dacl);
    out.insert(out.end(), acl.begin(), acl.end());
  }
  return out;
}

DWORD MapKeyAccess(DWORD desired) {
  DWORD mapped = desired & ~static_cast<DWORD>(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL);
  if (desired & GENERIC_READ) mapped |= KEY_READ;
  if (desired & GENERIC_WRITE) mapped |= KEY_WRITE;
  if (desired & GENERIC_EXECUTE) mapped |= KEY_EXECUTE;
  if (desired & GENERIC_ALL) mapped |= KEY_ALL_ACCESS;
  return mapped;
}

bool KeyAccessAllowed(const KeySecurity& security, DWORD desired) {
  // MAXIMUM_ALLOWED is dropped, so asking for it alone is granted. No DACL or a null DACL grants
  // everything.
  DWORD remaining = MapKeyAccess(desired) & ~static_cast<DWORD>(MAXIMUM_ALLOWED);
  if (!(security.control & SE_DACL_PRESENT) || security.nullDacl) return true;
  if (remaining == 0) return true;
  std::lock_guard<std::mutex> guard(TokenLock());
  const TokenState& token = ProcessToken();
  // Entries are taken in order: a deny entry refuses as soon as it covers a bit still wanted, an
  // allow entry removes the bits it grants, and access is granted once no bit is left. Wanting
  // 0x3, an allow of 0x1 followed by a deny of 0x2 refuses, while an allow of 0x3 placed first
  // grants before the deny is reached. Bits still wanted after the last entry refuse.
  for (const Ace& ace : security.dacl) {
    // Inherit-only entries are there for children and do not apply to this object.
    if (ace.flags & INHERIT_ONLY_ACE) continue;
    if (!TokenHasSid(token, ace.sid, ace.type == ACCESS_DENIED_ACE_TYPE)) continue;
    DWORD mask = MapKeyAccess(ace.mask);
    if (ace.type == ACCESS_DENIED_ACE_TYPE && (mask & remaining)) return false;
    if (ace.type == ACCESS_ALLOWED_ACE_TYPE) remaining &= ~mask;
    if (remaining == 0) return true;
  }
  return false;
}

}  // namespace winplat
