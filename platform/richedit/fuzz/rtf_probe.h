// The property the rich edit's RTF reader and writer must keep, shared by the fuzz target
// and the seed-corpus test. The first byte is the mode: bits 0-1 what the rest is (0 and 3
// RTF read with ReadRtf; 1 a document, three bytes a unit: the unit, little-endian, then its
// format; 2 RTF streamed into a rich edit window in chunks of 1 + bits 3-7 bytes, and out
// again), bit 2 the code page (932, else 1252).
//
// Every document the writer writes reads back as itself (ReadRtf(WriteRtf(d)) == d) and
// writes the same RTF again, so what was read writes and reads back the same; a window
// reads what ReadRtf reads, in any chunks, and writes it back out.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/richedit/rich_text.h"
#include "win/richedit.h"
#include "win/win.h"

namespace rtfprobe {

using winplat::richedit::CharFormat;
using winplat::richedit::RichText;

inline constexpr char kFace[] = "Arial";

inline bool Same(const RichText& a, const RichText& b) { return a.text == b.text && a.formats == b.formats; }

// The document of mode 1: each unit with the format its third byte gives (bits 0-2
// bold, italic, underline; bits 3-4 the text colour, 0 the system's).
inline RichText Document(const std::string& bytes) {
  static const COLORREF kColors[] = {0x000000, 0x0000FF, 0x563412};
  RichText doc;
  for (size_t i = 0; i + 3 <= bytes.size(); i += 3) {
    const char16_t unit =
        static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8);
    const uint8_t f = static_cast<uint8_t>(bytes[i + 2]);
    CharFormat format;
    format.bold = f & 1;
    format.italic = f & 2;
    format.underline = f & 4;
    const int color = (f >> 3) & 3;
    format.autoColor = color == 0;
    format.color = color == 0 ? 0 : kColors[color - 1];
    doc.Replace(doc.text.size(), doc.text.size(), std::u16string(1, unit), format);
  }
  return doc;
}

// ReadRtf(WriteRtf(d)) == d, and the RTF written again is the same; "" or what broke.
inline std::string WritesAndReadsBack(const RichText& doc, UINT codePage) {
  const std::string rtf = winplat::richedit::WriteRtf(doc, codePage, kFace);
  const RichText back = winplat::richedit::ReadRtf(rtf, codePage);
  if (!Same(back, doc)) return "a document written as RTF reads back otherwise";
  if (winplat::richedit::WriteRtf(back, codePage, kFace) != rtf) return "a document read back writes other RTF";
  return "";
}

// A stream callback's source or sink: at most `chunk` bytes a call.
struct Stream {
  std::string bytes;
  size_t at = 0;
  LONG chunk = 1;
};

inline DWORD CALLBACK Give(DWORD_PTR cookie, LPBYTE buffer, LONG cb, LONG* pcb) {
  auto* s = reinterpret_cast<Stream*>(cookie);
  const size_t n = std::min({static_cast<size_t>(cb), static_cast<size_t>(s->chunk), s->bytes.size() - s->at});
  std::copy_n(s->bytes.begin() + static_cast<std::ptrdiff_t>(s->at), n, buffer);
  s->at += n;
  *pcb = static_cast<LONG>(n);
  return 0;
}

inline DWORD CALLBACK Take(DWORD_PTR cookie, LPBYTE buffer, LONG cb, LONG* pcb) {
  auto* s = reinterpret_cast<Stream*>(cookie);
  s->bytes.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(cb));
  *pcb = cb;
  return 0;
}

// The RTF through a rich edit window: streamed in in chunks, then out.
inline std::string ThroughWindow(const std::string& rtf, LONG chunk) {
  if (!LoadLibraryA("RICHED20.DLL")) return "the rich edit cannot be loaded";
  HWND edit = CreateWindowExA(0, RICHEDIT_CLASSA, "", WS_POPUP | ES_MULTILINE, 0, 0, 200, 100, nullptr, nullptr,
                              nullptr, nullptr);
  if (!edit) return "the rich edit window cannot be made";
  Stream in{rtf, 0, chunk};
  EDITSTREAM inStream{reinterpret_cast<DWORD_PTR>(&in), 0, Give};
  const LRESULT units = SendMessageA(edit, EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&inStream));
  Stream out;
  EDITSTREAM outStream{reinterpret_cast<DWORD_PTR>(&out), 0, Take};
  const LRESULT written = SendMessageA(edit, EM_STREAMOUT, SF_RTF, reinterpret_cast<LPARAM>(&outStream));
  DestroyWindow(edit);
  const RichText doc = winplat::richedit::ReadRtf(rtf, GetACP());
  if (units != static_cast<LRESULT>(doc.text.size())) return "a window read another number of units in chunks";
  if (written != static_cast<LRESULT>(out.bytes.size())) return "a window wrote another number of bytes than it told";
  if (!Same(winplat::richedit::ReadRtf(out.bytes, GetACP()), doc)) return "a window wrote back another document";
  return "";
}

// "" when the property holds, else what broke it.
inline std::string Probe(const uint8_t* data, size_t size) {
  if (size == 0) return "";
  const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const UINT codePage = (data[0] & 4) ? 932 : 1252;
  switch (data[0] & 3) {
    case 1:
      return WritesAndReadsBack(Document(rest), codePage);
    case 2:
      return ThroughWindow(rest, 1 + (data[0] >> 3));
    default:
      return WritesAndReadsBack(winplat::richedit::ReadRtf(rest, codePage), codePage);
  }
}

}  // namespace rtfprobe
