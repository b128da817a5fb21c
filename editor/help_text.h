// Help texts of the settings pages. Help is written in a small markup of bold,
// underline and italic tags ("[B]" ... "[/B]", "[U]", "[I]"); RtfHelpText turns it into
// the rich text a help pane streams in.
#pragma once

#include "win/types.h"

class HelpText {
 public:
  explicit HelpText(const WString& text) : m_text(text) {}
  virtual ~HelpText() = default;

  const WString& Text() const { return m_text; }

 protected:
  WString m_text;
};

// Converts at once. With every tag pair balanced, the text becomes "{\r " + the text
// with backslashes, line feeds, braces and tags as rich-text words + " }" (the
// stream-in routine expands "{\r " to "{\rtf "); with any pair unbalanced it stays
// plain text and Converted() is false.
class RtfHelpText : public HelpText {
 public:
  explicit RtfHelpText(const WString& markup);

  bool Converted() const { return m_converted; }

 private:
  // Every opening tag is closed before the next opening tag of its kind, and no
  // closing tag comes first or is left over.
  bool IsBalanced(const WString& open, const WString& close) const;
  void Convert();

  WString m_boldOpen = u"[B]";
  WString m_boldClose = u"[/B]";
  WString m_underlineOpen = u"[U]";
  WString m_underlineClose = u"[/U]";
  WString m_italicOpen = u"[I]";
  WString m_italicClose = u"[/I]";
  bool m_converted = false;
};
