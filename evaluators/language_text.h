// Text helpers shared by the parsers of the instruction and query language. None of
// them fails except by the standard library's allocation errors.
#pragma once

#include <cstddef>
#include <cstdint>

#include "win/types.h"

// TAB, LF, CR and blank: the white space of the language.
const WString& LanguageWhitespace();
bool IsLanguageWhitespace(WCHAR unit);

// `head` gets the text before `index` (all of it for -1 or an index past the end),
// `tail` the text after it; returns the unit at the index (0 for none).
WCHAR SplitTextAt(const WString& text, ptrdiff_t index, WString& head, WString& tail);
// Index of the first unit of the zero-terminated `set` that lies outside double-quoted
// parts (a backslash inside quotes escapes the next unit); -1 when there is none.
ptrdiff_t FindFirstOfUnquoted(const WString& text, const WCHAR* set);
// The text in double quotes with \t \n \r \" \\ escapes and \xhhhh (lower-case) for
// units above 127; read back as a string expression it gives the text again.
WString EscapeForDisplay(const WString& text);
// "UTF-8" for 65001, "ASCII" for 65502, else "code page " and the number.
WString CodePageName(uint32_t codePage);
// The name alone under an empty path, else path + "." + name.
WString JoinMemberPath(const WString& path, const WString& name);

// Compares UTF-16 units as unsigned 16-bit values; a proper prefix is smaller. With
// `foldAZ` only 'A'..'Z' are taken as 'a'..'z'. Negative, 0 or positive.
int CompareUnitsFoldingAZ(const WString& a, const WString& b, bool foldAZ);
