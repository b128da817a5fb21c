/*
 * Checks that each of the three tag pairs nests properly and, only if all do, rewrites the markup
 * as rich text by plain search and replace.
 */
#include "editor/help_text.h"

namespace {

void ReplaceAll(WString& text, const WString& from, const WString& to) {
  // The search resumes after the inserted text, so a replacement that contains `from` (a backslash
  // doubled into two) is not found again and replaced without end.
  for (size_t at = text.find(from); at != WString::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

}  // namespace

RtfHelpText::RtfHelpText(const WString& markup) : HelpText(markup) {
  if (IsBalanced(m_boldOpen, m_boldClose) && IsBalanced(m_underlineOpen, m_underlineClose) &&
      IsBalanced(m_italicOpen, m_italicClose))
    Convert();
}

bool RtfHelpText::IsBalanced(const WString& open, const WString& close) const {
  size_t from = 0;
  for (;;) {
    const size_t opening = m_text.find(open, from);
    const size_t closing = m_text.find(close, from);
    if (opening == WString::npos && closing == WString::npos) return true;
    if (opening == WString::npos || closing == WString::npos || closing < opening) return false;
    const size_t next = m_text.find(open, opening + open.size());
    if (next != WString::npos && next < closing) return false;
    from = closing + close.size();
  }
}

void RtfHelpText::Convert() {
  // Backslashes are doubled first, before the later steps add control words whose own backslashes
  // must stay single.
  ReplaceAll(m_text, u"\\", u"\\\\");
  ReplaceAll(m_text, u"\n", u"\\line ");
  ReplaceAll(m_text, u"{", u"\\{");
  ReplaceAll(m_text, u"}", u"\\}");
  ReplaceAll(m_text, m_boldOpen, u"\\b ");
  ReplaceAll(m_text, m_boldClose, u"\\b0 ");
  ReplaceAll(m_text, m_underlineOpen, u"\\ul ");
  ReplaceAll(m_text, m_underlineClose, u"\\ul0 ");
  ReplaceAll(m_text, m_italicOpen, u"\\i ");
  ReplaceAll(m_text, m_italicClose, u"\\i0 ");
  m_text = u"{\\r " + m_text + u" }";
  m_converted = true;
}
