// Putting paths together and taking them apart, full paths, the program's own file
// name and quoting a word for a command line. The code-page forms never take the
// trail byte of a double-byte character for a separator and give their results in
// the ANSI code page (GetACP), whatever the code page of the arguments.
// None of them throws, except for the standard library's allocation failure.
#pragma once

#include <utility>
#include <vector>

#include "VoRarEzu/text/text.h"
#include "win/types.h"

// The two parts with exactly one separator between them: the plain concatenation
// when either part is empty or exactly one of them has the separator at the joint,
// one separator dropped when both have it, one inserted when neither has.
Utf16Text JoinPath(const Utf16Text& first, const Utf16Text& second, char16_t separator);
CodePageText JoinPath(const CodePageText& first, const CodePageText& second, char separator);
Utf8Text JoinPath(const Utf8Text& first, const Utf8Text& second, char separator);

Utf16Text JoinPathPair(const std::pair<Utf16Text, Utf16Text>& pair, char16_t separator);
CodePageText JoinPathPair(const std::pair<CodePageText, CodePageText>& pair, char separator);
Utf8Text JoinPathPair(const std::pair<Utf8Text, Utf8Text>& pair, char separator);

// (head, tail) at the last separator; trailing separators are ignored; no
// separator gives (path, empty); one at the start gives (empty, rest).
std::pair<Utf16Text, Utf16Text> SplitPath(const Utf16Text& path, char16_t separator);
std::pair<CodePageText, CodePageText> SplitPath(const CodePageText& path, char separator);
std::pair<Utf8Text, Utf8Text> SplitPath(const Utf8Text& path, char separator);

// The full Windows form of a path (GetFullPathNameW / GetFullPathNameA), whatever
// its length; empty when the call fails.
Utf16Text GetFullPath(const Utf16Text& path);
CodePageText GetFullPath(const CodePageText& path);

// The file name of a module (GetModuleFileNameW / GetModuleFileNameA), whatever
// its length; empty when the call fails. Text is Utf16Text or CodePageText.
template <class Text>
Text GetModuleFilePath(HMODULE module);
template <>
Utf16Text GetModuleFilePath<Utf16Text>(HMODULE module);
template <>
CodePageText GetModuleFilePath<CodePageText>(HMODULE module);

// Up to the last backslash (not kept), or up to and including a single backslash
// ("C:\file" gives "C:\"); empty without one.
Utf16Text DirectoryPart(const Utf16Text& path);
CodePageText DirectoryPart(const CodePageText& path);

// The word as one command-line argument: every double quote escaped with a
// backslash, the whole quoted when it holds a double quote or a blank; a run of
// backslashes before an escaped or the closing quote is doubled, so it stays
// literal. Other backslashes and tabs are copied as they are.
Utf16Text QuoteArgument(const Utf16Text& word);
CodePageText QuoteArgument(const CodePageText& word);

// The parts between separators: an empty text gives none, a trailing separator
// no empty last part.
std::vector<Utf16Text> SplitList(const Utf16Text& text, char16_t separator);
// The parts with one separator between neighbours.
Utf16Text JoinList(const std::vector<Utf16Text>& parts, char16_t separator);
