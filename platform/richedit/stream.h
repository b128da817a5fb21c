// EM_STREAMIN and EM_STREAMOUT through the caller's EDITSTREAM callback.
#pragma once

#include "platform/richedit/rich_edit.h"
#include "win/richedit.h"

namespace winplat::richedit {

// Reads everything the callback gives (any chunk size; a 0-byte read ends, a non-zero
// result stops with what was read and is kept in dwError) and puts it in place of
// the text or, with SFF_SELECTION, of the selection. The characters read; 0 for a
// format the A class refuses (SF_RTF with SF_UNICODE).
LRESULT StreamIn(HWND window, RichEditState& s, WPARAM format, EDITSTREAM* stream);
// Writes the text (or the selection) in the format, in chunks the callback takes
// as it reports; a non-zero result stops. The bytes written.
LRESULT StreamOut(HWND window, RichEditState& s, WPARAM format, EDITSTREAM* stream);

// The text in a format: plain ANSI with CR LF, UTF-16 with CR LF, or RTF.
std::string Serialize(const RichText& doc, WPARAM format, HFONT font);
// A text in a format into a document.
RichText Parse(const std::string& bytes, WPARAM format, const CharFormat& plain);

}  // namespace winplat::richedit
