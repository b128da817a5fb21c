// DNS host-name check: a walk over the characters with a small state machine.
#include "VoRarEzu/text/host_name.h"

#include "VoRarEzu/text/utf8_decoder.h"

namespace {

// Compared with bytes for narrow names and with units for wide ones.
constexpr uint32_t kMaxNameLength = 253;

enum class State { Start, InLabel, AfterHyphen, AfterStar, AfterDot };

// Takes one whole character at a time. A hyphen may follow a label character or another hyphen, a
// dot only a label character or the star, and the star only the very start. No label character may
// follow the star, so "*a" fails while "*.a" passes.
class NameWalk {
 public:
  explicit NameWalk(int flags) : m_flags(flags) {}

  // One whole character; false when it may not come here.
  bool Step(uint32_t c) {
    const bool labelChar = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           (c > 127 && (m_flags & kDnsAllowNonAscii));
    if (labelChar) {
      if (m_state == State::AfterStar) return false;
      m_state = State::InLabel;
    } else if (c == '-') {
      if (m_state != State::InLabel && m_state != State::AfterHyphen) return false;
      m_state = State::AfterHyphen;
    } else if (c == '*') {
      if (m_state != State::Start || !(m_flags & kDnsAllowStar)) return false;
      m_state = State::AfterStar;
    } else if (c == '.') {
      if (m_state != State::InLabel && m_state != State::AfterStar) return false;
      m_state = State::AfterDot;
    } else {
      return false;
    }
    return true;
  }

  // The end checks, skipped for a prefix.
  bool Finish(bool insideSequence) const {
    // With the prefix flag any end state passes, including an empty name, a trailing hyphen or
    // dot, or a cut UTF-8 sequence.
    if (m_flags & kDnsAllowPrefix) return true;
    // Otherwise the name must end inside a label or right after the star, so "", "a." and "a-"
    // fail.
    return !insideSequence && (m_state == State::InLabel || m_state == State::AfterStar);
  }

 private:
  int m_flags;
  State m_state = State::Start;
};

}  // namespace

bool IsValidDnsName(int flags, const char* data, uint32_t length) {
  // The limit counts bytes before any decoding, so fewer than 253 non-ASCII characters can already
  // exceed it.
  if (length > kMaxNameLength || (length > 0 && !data)) return false;
  NameWalk walk(flags);
  Utf8DecodeState decoder;
  for (uint32_t i = 0; i < length; ++i) {
    const unsigned char byte = static_cast<unsigned char>(data[i]);
    // Without the non-ASCII flag each byte is one character, and any byte above 127 fails at once.
    if (!(flags & kDnsAllowNonAscii)) {
      if (byte > 127 || !walk.Step(byte)) return false;
      continue;
    }
    UCS4 codePoint = 0;
    bool complete = false;
    if (!DecodeUtf8Char(decoder, byte, codePoint, complete)) return false;
    // Only completed characters are walked; trail bytes just feed the decoder.
    if (complete && !walk.Step(static_cast<uint32_t>(codePoint))) return false;
  }
  return walk.Finish(decoder.m_remaining != 0);
}

bool IsValidDnsName(int flags, const std::string& name) {
  // Checked before the cast so a size above the uint32_t range cannot wrap into the limit.
  if (name.size() > kMaxNameLength) return false;
  return IsValidDnsName(flags, name.data(), static_cast<uint32_t>(name.size()));
}

bool IsValidDnsNameW(int flags, const WCHAR* units, uint32_t count) {
  if (count > kMaxNameLength || (count > 0 && !units)) return false;
  NameWalk walk(flags);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t unit = units[i];
    if (unit > 127 && !(flags & kDnsAllowNonAscii)) return false;
    // Surrogate units fail even with the non-ASCII flag.
    if (unit >= 0xD800 && unit <= 0xDFFF) return false;
    if (!walk.Step(unit)) return false;
  }
  return walk.Finish(false);
}
