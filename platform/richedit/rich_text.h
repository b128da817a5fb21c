// The rich edit's document: UTF-16 text whose paragraphs end in one "\r", with a
// character format per unit; the runs of equal formats, links found in the text, and
// lines wrapped at blanks by the font model.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "win/types.h"
#include "win/ui_types.h"

namespace winplat::richedit {

struct CharFormat {
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool autoColor = true;  // the system's text colour
  COLORREF color = 0;
  bool operator==(const CharFormat& other) const {
    return bold == other.bold && italic == other.italic && underline == other.underline &&
           autoColor == other.autoColor && (autoColor || color == other.color);
  }
  bool operator!=(const CharFormat& other) const { return !(*this == other); }
};

struct Run {
  size_t start = 0;
  size_t length = 0;
  CharFormat format;
};

struct RichText {
  std::u16string text;
  std::vector<CharFormat> formats;  // one per unit of text

  // Replaces [from, to) with `with`, which takes `format`.
  void Replace(size_t from, size_t to, const std::u16string& with, const CharFormat& format);
  // Adjacent units of equal format, in order.
  std::vector<Run> Runs() const;
};

// CR LF, CR and LF each become one "\r".
std::u16string NormalizeBreaks(const std::u16string& text);
// The text with each "\r" written as CR LF.
std::u16string WithCrLf(const std::u16string& text);

// The [start, end) ranges of links: from "http://", "https://", "ftp://", "www." or
// "mailto:" (any case) at the start of a word up to white space.
std::vector<std::pair<size_t, size_t>> FindLinks(const std::u16string& text);

// The lines of the text wrapped at `width` pixels, each unit `advances[i]` pixels wide:
// breaks after blanks, a word longer than the width breaks at
// the width; every paragraph has at least one line, and the empty paragraph after a
// final "\r" counts. Each line as [start, end) without its "\r".
std::vector<std::pair<size_t, size_t>> WrapLines(const RichText& text, LONG width, const std::vector<LONG>& advances);

// Between the ANSI code page and UTF-16.
std::u16string FromCodePage(const std::string& bytes, UINT codePage);
std::string ToCodePage(const std::u16string& text, UINT codePage);
// The bytes of one unit in the code page; false when it has none there.
bool UnitInCodePage(char16_t unit, UINT codePage, std::string* bytes);

// The RTF subset: reading gives the text and formats; writing emits them.
RichText ReadRtf(const std::string& rtf, UINT codePage);
std::string WriteRtf(const RichText& text, UINT codePage, const std::string& face);

}  // namespace winplat::richedit
