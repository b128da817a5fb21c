/*
 * Encodes and decodes the event-list field and two kinds of text cleanup used by the settings
 * codecs: cutting wide strings at a NUL unit and deriving a log folder from an old log file path.
 */
#include "config/stream/settings_fields.h"

#include <algorithm>

#include "VoRarEzu/codec/cfg_enc_dec.h"
#include "VoRarEzu/exceptions.h"

void EncodeEventListField(CryptoPP::BufferedTransformation& stream, const EventList& list) {
  CfgEncDec::EncodeString(stream, list.Flags(), EventList::FlagCount());
}

void DecodeEventListField(CryptoPP::BufferedTransformation& stream, EventList& list, uint8_t level) {
  // Resetting to the level first gives flags beyond the stored ones their level defaults.
  list.SetToLogLevel(level == 9 ? 2 : level);
  uint32_t length = 0;
  CfgEncDec::DecodeWord32(stream, length);
  // Checking before the read makes a truncated field throw instead of filling the flags partly.
  if (stream.MaxRetrievable() < length) throw CfgEncDec::CEncodeDecodeException(u"unexpected end of packet");
  // E.g. a length word of 300 reads 260 flags and skips 40 bytes; a length of 10 reads 10 and
  // skips none.
  const uint32_t kept = std::min<uint32_t>(length, EventList::FlagCount());
  CfgEncDec::DecodeRaw(stream, list.Flags(), kept);
  stream.Skip(length - kept);
}

WString CutAtNul(const WString& text) {
  const size_t nul = text.find(u'\0');
  return nul == WString::npos ? text : text.substr(0, nul);
}

WString DecodeWideStringCut(CryptoPP::BufferedTransformation& stream) {
  WString text;
  CfgEncDec::DecodeWideString(stream, text);
  return CutAtNul(text);
}

bool LogDirFromOldPath(const WString& path, WString& dir) {
  const WString searched = CutAtNul(path);
  const size_t p = searched.find_last_of(u"\\/");
  if (p == WString::npos) return false;
  // E.g. "C:\logs\a.log" gives "C:\logs", "C:\a.log" gives "C:\" and "\a.log" gives "\", so a root
  // folder keeps its separator.
  const bool keepSeparator = p == 0 || searched[p - 1] == u':';
  dir = searched.substr(0, keepSeparator ? p + 1 : p);
  return true;
}
