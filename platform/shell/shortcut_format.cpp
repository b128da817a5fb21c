// The binary shell-link format, as its public documentation lays it out:
//
//   header        76 bytes: size 0x4C, the link class id, flags, the target's
//                 attributes, creation, access and write times and size, icon index,
//                 show command, hot key, reserved
//   link info     size, header size 0x24, flags, offsets of the volume id, local base
//                 path, network link and path suffix (ANSI), then of the local base path
//                 and path suffix again in UTF-16; the parts follow
//   string data   description, working folder, arguments, icon location: each a
//                 16-bit count of UTF-16 units and the units
//   extra data    a terminal block of four zero bytes
//
// Every number is little-endian.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "winplat/file_system.h"
#include "winplat/paths.h"
#include "winplat/shortcuts.h"

namespace winplat {

namespace {

constexpr uint32_t kHeaderSize = 0x4C;
const BYTE kLinkClassId[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                               0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

// Link flags.
constexpr uint32_t kHasLinkTargetIdList = 0x01;
constexpr uint32_t kHasLinkInfo = 0x02;
constexpr uint32_t kHasName = 0x04;
constexpr uint32_t kHasRelativePath = 0x08;
constexpr uint32_t kHasWorkingDir = 0x10;
constexpr uint32_t kHasArguments = 0x20;
constexpr uint32_t kHasIconLocation = 0x40;
constexpr uint32_t kIsUnicode = 0x80;

// Link info.
constexpr uint32_t kLinkInfoHeaderSize = 0x24;
constexpr uint32_t kVolumeIdAndLocalBasePath = 0x1;
constexpr uint32_t kCommonNetworkRelativeLinkAndPathSuffix = 0x2;
constexpr uint32_t kVolumeIdHeaderSize = 0x10;
constexpr uint32_t kNetworkLinkHeaderSize = 0x14;
constexpr uint32_t kDriveUnknown = 0;
constexpr uint32_t kDriveFixed = 3;

constexpr uint32_t kFileAttributeDirectory = 0x10;
constexpr uint32_t kFileAttributeArchive = 0x20;
constexpr uint64_t kUnixEpochAsFileTime = 116444736000000000ull;

void Put16(std::string& out, uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}
void Put32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void Put64(std::string& out, uint64_t v) {
  Put32(out, static_cast<uint32_t>(v));
  Put32(out, static_cast<uint32_t>(v >> 32));
}
void Set32(std::string& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
void PutZeroEnded(std::string& out, const std::string& ansi) {
  out += ansi;
  out += '\0';
}
void PutZeroEnded(std::string& out, const std::u16string& wide) {
  for (char16_t c : wide) Put16(out, c);
  Put16(out, 0);
}

uint64_t FileTimeOf(const timespec& t) {
  return kUnixEpochAsFileTime + static_cast<uint64_t>(t.tv_sec) * 10000000ull + t.tv_nsec / 100;
}

// What the header says of the target: attributes, times and size, zero when it is missing.
struct TargetFacts {
  uint32_t attributes = 0;
  uint64_t created = 0, accessed = 0, written = 0;
  uint32_t size = 0;
};

TargetFacts FactsOf(const std::u16string& target) {
  TargetFacts facts;
  HostPath host = MapToHost(target);
  struct stat st;
  if (target.empty() || host.error || !host.exists || stat(host.path.c_str(), &st) != 0) return facts;
  facts.attributes = S_ISDIR(st.st_mode) ? kFileAttributeDirectory : kFileAttributeArchive;
  facts.written = facts.created = FileTimeOf(st.st_mtim);
  facts.accessed = FileTimeOf(st.st_atim);
  facts.size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint32_t>(st.st_size);
  return facts;
}

// The link info of a full target path: a drive's volume and local base path, or a
// share and the path below it.
std::string LinkInfo(const std::u16string& target) {
  std::string info(kLinkInfoHeaderSize, '\0');
  std::optional<Volume> volume = VolumeOfPath(target);
  const bool network = target.rfind(u"\\\\", 0) == 0;
  Set32(info, 4, kLinkInfoHeaderSize);
  std::u16string suffix;
  if (network) {
    std::u16string share = volume ? volume->root.substr(0, volume->root.size() - 1) : target;
    if (volume) suffix = target.substr(std::min(target.size(), volume->root.size()));
    Set32(info, 8, kCommonNetworkRelativeLinkAndPathSuffix);
    Set32(info, 20, static_cast<uint32_t>(info.size()));
    std::string link;
    Put32(link, 0);  // size, set below
    Put32(link, 0);  // flags: no device name, no provider type
    Put32(link, kNetworkLinkHeaderSize);
    Put32(link, 0);
    Put32(link, 0);
    PutZeroEnded(link, WideToAnsi(share));
    Set32(link, 0, static_cast<uint32_t>(link.size()));
    info += link;
  } else {
    Set32(info, 8, kVolumeIdAndLocalBasePath);
    Set32(info, 12, static_cast<uint32_t>(info.size()));
    std::string id;
    Put32(id, 0);  // size, set below
    Put32(id, volume ? kDriveFixed : kDriveUnknown);
    Put32(id, volume ? volume->serial : 0);
    Put32(id, kVolumeIdHeaderSize);
    PutZeroEnded(id, volume ? volume->label : std::string());
    Set32(id, 0, static_cast<uint32_t>(id.size()));
    info += id;
    Set32(info, 16, static_cast<uint32_t>(info.size()));
    PutZeroEnded(info, WideToAnsi(target));
  }
  Set32(info, 24, static_cast<uint32_t>(info.size()));
  PutZeroEnded(info, WideToAnsi(suffix));
  if (!network) {
    Set32(info, 28, static_cast<uint32_t>(info.size()));
    PutZeroEnded(info, target);
  }
  Set32(info, 32, static_cast<uint32_t>(info.size()));
  PutZeroEnded(info, suffix);
  Set32(info, 0, static_cast<uint32_t>(info.size()));
  return info;
}

void PutStringData(std::string& out, const std::string& ansi) {
  std::u16string text = AnsiToWide(ansi.c_str());
  if (text.size() > 0xFFFF) text.resize(0xFFFF);
  Put16(out, static_cast<uint16_t>(text.size()));
  for (char16_t c : text) Put16(out, c);
}

// Reads the format step by step; every step fails once the bytes run out.
class Reader {
 public:
  explicit Reader(const std::string& bytes) : m_bytes(bytes) {}
  bool Has(size_t at, size_t n) const { return at <= m_bytes.size() && n <= m_bytes.size() - at; }
  uint32_t At32(size_t at) const {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<BYTE>(m_bytes[at + i])) << (8 * i);
    return v;
  }
  uint16_t At16(size_t at) const {
    return static_cast<uint16_t>(static_cast<BYTE>(m_bytes[at]) | static_cast<BYTE>(m_bytes[at + 1]) << 8);
  }
  // A zero-ended text at `at` within [at, end); nullopt when no zero ends it.
  std::optional<std::string> Ansi(size_t at, size_t end) const {
    for (size_t i = at; i < end && i < m_bytes.size(); ++i)
      if (m_bytes[i] == '\0') return m_bytes.substr(at, i - at);
    return std::nullopt;
  }
  std::optional<std::u16string> Wide(size_t at, size_t end) const {
    std::u16string text;
    for (size_t i = at; i + 1 < end && i + 1 < m_bytes.size(); i += 2) {
      char16_t c = At16(i);
      if (c == 0) return text;
      text += c;
    }
    return std::nullopt;
  }

 private:
  const std::string& m_bytes;
};

// The target a link info block names; nullopt when the block is damaged.
std::optional<std::string> TargetOfLinkInfo(const Reader& r, size_t at) {
  if (!r.Has(at, 0x1C)) return std::nullopt;
  const uint32_t size = r.At32(at), headerSize = r.At32(at + 4), flags = r.At32(at + 8);
  if (size < 0x1C || !r.Has(at, size) || headerSize < 0x1C || headerSize > size) return std::nullopt;
  const size_t end = at + size;
  const bool wide = headerSize >= kLinkInfoHeaderSize;
  std::optional<std::string> suffix = r.Ansi(at + r.At32(at + 24), end);
  if (wide && r.At32(at + 32) != 0) {
    auto w = r.Wide(at + r.At32(at + 32), end);
    if (!w) return std::nullopt;
    suffix = WideToAnsi(*w);
  }
  if (!suffix) return std::nullopt;
  if (flags & kVolumeIdAndLocalBasePath) {
    std::optional<std::string> base;
    if (wide && r.At32(at + 28) != 0) {
      if (auto w = r.Wide(at + r.At32(at + 28), end)) base = WideToAnsi(*w);
    } else {
      base = r.Ansi(at + r.At32(at + 16), end);
    }
    if (!base) return std::nullopt;
    return *base + *suffix;
  }
  if (flags & kCommonNetworkRelativeLinkAndPathSuffix) {
    const size_t link = at + r.At32(at + 20);
    if (!r.Has(link, kNetworkLinkHeaderSize)) return std::nullopt;
    auto share = r.Ansi(link + r.At32(link + 8), end);
    if (!share) return std::nullopt;
    return suffix->empty() ? *share : *share + "\\" + *suffix;
  }
  return std::string();
}

}  // namespace

std::string EncodeShortcut(const ShortcutFile& shortcut) {
  const std::u16string target = FullWindowsPath(AnsiToWide(shortcut.target.c_str()));
  uint32_t flags = kIsUnicode;
  if (!target.empty()) flags |= kHasLinkInfo;
  if (!shortcut.description.empty()) flags |= kHasName;
  if (!shortcut.workingDirectory.empty()) flags |= kHasWorkingDir;
  if (!shortcut.arguments.empty()) flags |= kHasArguments;
  if (!shortcut.iconLocation.empty()) flags |= kHasIconLocation;
  const TargetFacts facts = FactsOf(target);

  std::string out;
  Put32(out, kHeaderSize);
  out.append(reinterpret_cast<const char*>(kLinkClassId), sizeof kLinkClassId);
  Put32(out, flags);
  Put32(out, facts.attributes);
  Put64(out, facts.created);
  Put64(out, facts.accessed);
  Put64(out, facts.written);
  Put32(out, facts.size);
  Put32(out, static_cast<uint32_t>(shortcut.iconIndex));
  Put32(out, static_cast<uint32_t>(shortcut.showCommand));
  Put16(out, 0);  // hot key
  Put16(out, 0);  // reserved
  Put32(out, 0);
  Put32(out, 0);
  if (flags & kHasLinkInfo) out += LinkInfo(target);
  if (flags & kHasName) PutStringData(out, shortcut.description);
  if (flags & kHasWorkingDir) PutStringData(out, shortcut.workingDirectory);
  if (flags & kHasArguments) PutStringData(out, shortcut.arguments);
  if (flags & kHasIconLocation) PutStringData(out, shortcut.iconLocation);
  Put32(out, 0);  // terminal block
  return out;
}

std::optional<ShortcutFile> DecodeShortcut(const std::string& bytes) {
  Reader r(bytes);
  if (!r.Has(0, kHeaderSize) || r.At32(0) != kHeaderSize || std::memcmp(bytes.data() + 4, kLinkClassId, 16) != 0)
    return std::nullopt;
  ShortcutFile shortcut;
  const uint32_t flags = r.At32(20);
  shortcut.iconIndex = static_cast<int>(r.At32(56));
  shortcut.showCommand = static_cast<int>(r.At32(60));
  size_t at = kHeaderSize;
  if (flags & kHasLinkTargetIdList) {
    if (!r.Has(at, 2)) return std::nullopt;
    at += 2 + r.At16(at);
  }
  if (flags & kHasLinkInfo) {
    auto target = TargetOfLinkInfo(r, at);
    if (!target) return std::nullopt;
    shortcut.target = *target;
    at += r.At32(at);
  }
  std::string relativePath;
  struct Text {
    uint32_t flag;
    std::string* field;
  } texts[] = {{kHasName, &shortcut.description},
               {kHasRelativePath, &relativePath},
               {kHasWorkingDir, &shortcut.workingDirectory},
               {kHasArguments, &shortcut.arguments},
               {kHasIconLocation, &shortcut.iconLocation}};
  const size_t unit = (flags & kIsUnicode) ? 2 : 1;
  for (const Text& t : texts) {
    if (!(flags & t.flag)) continue;
    if (!r.Has(at, 2)) return std::nullopt;
    const size_t count = r.At16(at);
    at += 2;
    if (!r.Has(at, count * unit)) return std::nullopt;
    if (unit == 1) {
      *t.field = bytes.substr(at, count);
    } else {
      std::u16string text;
      for (size_t i = 0; i < count; ++i) text += static_cast<char16_t>(r.At16(at + 2 * i));
      *t.field = WideToAnsi(text);
    }
    at += count * unit;
  }
  return shortcut;
}

}  // namespace winplat
