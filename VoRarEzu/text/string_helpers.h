// Helpers on standard strings shared by the instruction language, the settings editor
// and the help texts: trimming, lower-casing, replacing, tag pairing and word
// wrapping (shortening a text to a pixel width: VoRarEzu/window/compact_text.h). None
// of them fails except by the standard library's allocation errors.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "win/types.h"

// Trimming and tests; the whitespace set is tab, line feed, carriage return, space.
WString TrimLeft(const WString& text);
WString TrimRight(const WString& text);
WString TrimWhitespace(const WString& text);
// The same on narrow text (bytes of the ANSI code page).
std::string TrimLeft(const std::string& text);
std::string TrimRight(const std::string& text);
// The parts between separators, empty ones kept: "" gives one empty part, "a;" gives
// "a" and "".
std::vector<std::string> SplitText(const std::string& text, char separator);
// False when the first unit is whitespace; true otherwise, also for "".
bool StartsWithoutWhitespace(const WString& text);
// The text equals the zero-terminated units (a null pointer reads as "").
bool WideStringEquals(const WString& text, const WCHAR* units);
// Cuts the text at its first zero unit, if any.
void TruncateAtNul(WString& text);

// The byte 'A'..'Z' plus 0x20; any other byte unchanged.
char ToLowerChar(char c);
// Every byte through ToLowerChar.
std::string ToLowerCopy(const std::string& text);

// Replaces every occurrence of `from` by `to`, left to right, going on after each
// inserted `to`. Nothing happens (false) when `from` or the text is empty or `from`
// equals `to`; otherwise returns whether anything was replaced.
bool ReplaceAll(std::string& text, const std::string& from, const std::string& to);
bool ReplaceAll(WString& text, const WString& from, const WString& to);

// Whether the tags `open` and `close` pair up in the text: each opening tag closed
// before the next one opens, no closing tag before its opening tag, none left over.
// True when both tags are empty; false when one is empty or they are equal.
bool MatchSeparated(const std::string& text, const std::string& open, const std::string& close);
bool MatchSeparated(const WString& text, const WString& open, const WString& close);

// Appends the text word-wrapped at `width` columns (at least 63; 0: one line with line
// ends turned into blanks) to `out`; each further line starts with `separator` and
// `indent` blanks. The text is folded first (FoldStringW); when that fails, the text
// "[ERROR - unable to fold text to be wrapped]" is wrapped instead. Never fails.
void WrapText(WString& out, const WString& text, uint32_t width, uint32_t indent, const WString& separator);

// Whether the unit at `index` begins a two-unit character: walking from the start,
// the unit after a lead unit is skipped; a unit is a lead unit when isleadbyte holds
// for its low byte. False at or past the end.
bool IsLeadUnitAt(size_t index, const WString& text);
bool IsLeadUnitAt(size_t index, const std::string& text);
