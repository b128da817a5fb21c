// Streaming the rich edit's text in and out through the caller's callback.
#include "platform/richedit/stream.h"

#include <algorithm>
#include <cstring>

#include "win/kernel.h"

namespace winplat::richedit {

namespace {

// Size of the buffer handed to the callback on each call, in both directions. Counts the callback
// reports above it are clamped to it, so the byte string never reads past the buffer.
constexpr LONG kChunk = 4096;
constexpr WPARAM kSelection = 0x8000;  // SFF_SELECTION

}  // namespace

// RTF takes the face name of `font` when the handle resolves to a non-empty one, and "MS Shell
// Dlg" otherwise. Plain text first gets CR LF line ends, then leaves either as raw UTF-16 units
// (two bytes each, in memory order) or converted to the ANSI code page.
std::string Serialize(const RichText& doc, WPARAM format, HFONT font) {
  if (format & SF_RTF) {
    LOGFONTA face{};
    std::string name = "MS Shell Dlg";
    if (font && GetObjectA(font, sizeof face, &face) && face.lfFaceName[0]) name = face.lfFaceName;
    return WriteRtf(doc, GetACP(), name);
  }
  const std::u16string text = WithCrLf(doc.text);
  if (format & SF_UNICODE) return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
  return ToCodePage(text, GetACP());
}

// With SF_UNICODE the byte count is halved and rounded down, so an odd trailing byte is dropped.
// Plain text has its breaks normalized and is inserted as one run in the `plain` format.
RichText Parse(const std::string& bytes, WPARAM format, const CharFormat& plain) {
  if (format & SF_RTF) return ReadRtf(bytes, GetACP());
  std::u16string text;
  if (format & SF_UNICODE) {
    text.resize(bytes.size() / 2);
    std::memcpy(text.data(), bytes.data(), text.size() * 2);
  } else {
    text = FromCodePage(bytes, GetACP());
  }
  RichText doc;
  doc.Replace(0, 0, NormalizeBreaks(text), plain);
  return doc;
}

LRESULT StreamIn(HWND, RichEditState& s, WPARAM format, EDITSTREAM* stream) {
  // Returns without calling the callback when there is no callback, or when the format names
  // neither text nor RTF.
  if (!stream || !stream->pfnCallback || !(format & (SF_TEXT | SF_RTF))) return 0;
  if ((format & SF_RTF) && (format & SF_UNICODE)) return 0;
  // Cleared first, so the caller sees only an error from this call.
  stream->dwError = 0;
  std::string bytes;
  std::vector<BYTE> buffer(kChunk);
  while (true) {
    LONG got = 0;
    const DWORD result = stream->pfnCallback(stream->dwCookie, buffer.data(), kChunk, &got);
    if (result) {
      stream->dwError = result;
      break;
    }
    // A read of zero (or a negative count) ends the loop. A non-zero result above also ends it,
    // and what was read up to then is still parsed and inserted.
    if (got <= 0) break;
    bytes.append(reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(std::min(got, kChunk)));
  }
  const RichText in = Parse(bytes, format, s.insertion);
  // Without SFF_SELECTION the whole text, from 0 to its end, is replaced.
  size_t from = 0, to = s.doc.text.size();
  if (format & kSelection) {
    from = std::min(s.selStart, s.selEnd);
    to = std::max(s.selStart, s.selEnd);
  }
  // Inserted with a default format first. The parsed formats then overwrite the inserted range one
  // for one, starting at `from`.
  s.doc.Replace(from, to, in.text, CharFormat{});
  std::copy(in.formats.begin(), in.formats.end(), s.doc.formats.begin() + static_cast<std::ptrdiff_t>(from));
  // With SFF_SELECTION the caret lands just after the inserted text; otherwise it goes to 0.
  s.selStart = s.selEnd = (format & kSelection) ? from + in.text.size() : 0;
  // The count is in characters of the parsed text, not bytes read.
  return static_cast<LRESULT>(in.text.size());
}

LRESULT StreamOut(HWND, RichEditState& s, WPARAM format, EDITSTREAM* stream) {
  if (!stream || !stream->pfnCallback || !(format & (SF_TEXT | SF_RTF))) return 0;
  if ((format & SF_RTF) && (format & SF_UNICODE)) return 0;
  stream->dwError = 0;
  // A copy, so that cutting it down to the selection leaves the control's state untouched.
  RichText doc = s.doc;
  if (format & kSelection) {
    const size_t from = std::min(s.selStart, s.selEnd), to = std::max(s.selStart, s.selEnd);
    doc.text = s.doc.text.substr(from, to - from);
    doc.formats.assign(s.doc.formats.begin() + static_cast<std::ptrdiff_t>(from),
                       s.doc.formats.begin() + static_cast<std::ptrdiff_t>(to));
  }
  std::string bytes = Serialize(doc, format, s.font);
  size_t at = 0;
  // For 10000 bytes and a callback that takes everything, the chunks are 4096, 4096 and 1808,
  // leaving `at` at 10000. A callback that takes less gets the rest resent from the new `at`.
  while (at < bytes.size()) {
    const LONG size = static_cast<LONG>(std::min<size_t>(kChunk, bytes.size() - at));
    std::vector<BYTE> chunk(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                            bytes.begin() + static_cast<std::ptrdiff_t>(at + static_cast<size_t>(size)));
    LONG taken = 0;
    const DWORD result = stream->pfnCallback(stream->dwCookie, chunk.data(), size, &taken);
    if (result) {
      stream->dwError = result;
      break;
    }
    if (taken <= 0) break;  // a callback that takes nothing would never end
    at += static_cast<size_t>(std::min(taken, size));
  }
  // Only the bytes the callback accepted are counted. This is fewer than the serialized size when
  // a result or a zero take stopped the loop.
  return static_cast<LRESULT>(at);
}

}  // namespace winplat::richedit
