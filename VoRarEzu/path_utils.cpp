// Path and file-name utilities.
#include "VoRarEzu/path_utils.h"
#include "win/kernel.h"

#include <string>

namespace {

// An empty code-page text tied to GetACP; the code-page functions build their results from it, so
// the output carries the ANSI code page whatever the page of the arguments.
CodePageText AnsiText() { return CodePageText(GetACP()); }

// Where a part ends with the separator: its last unit is the separator, and in the
// code-page form that unit is not the trail byte of a double-byte character.
bool EndsWithSeparator(const BasicText<char16_t>& text, char16_t separator) {
  return text.Length() > 0 && text.Str().back() == separator;
}
bool EndsWithSeparator(const BasicText<char>& text, char separator) {
  size_t n = text.Length();
  return n > 0 && text.Str()[n - 1] == separator && !text.IsTrailAtIndex(n - 1);
}

// Copies first, then appends second so that exactly one separator sits at the joint. With '\':
// "C:" and "x" give "C:\x"; "a\" and "\b" give "a\b", because the leading separator of second is
// skipped; "a\" and "b" give "a\b". When either part is empty, no separator is added, so "" and
// "x" give "x".
template <class Text, class Unit>
void Join(const Text& first, const Text& second, Unit separator, Text& out) {
  out.Assign(first);
  if (first.Length() == 0 || second.Length() == 0) {
    out.AppendChars(second.Data(), second.Length());
    return;
  }
  const bool firstEnds = EndsWithSeparator(first, separator);
  // The empty check above guarantees that unit 0 exists. Index 0 can never be a trail byte, so the
  // code-page form needs no IsTrailAtIndex here.
  const bool secondStarts = second.Str()[0] == separator;
  if (firstEnds && secondStarts) {
    out.AppendChars(second.Data() + 1, second.Length() - 1);
    return;
  }
  if (!firstEnds && !secondStarts) out.AppendChars(1, separator);
  out.AppendChars(second.Data(), second.Length());
}

// Index of the last separator that is no trail byte, or npos.
size_t LastSeparator(const BasicText<char16_t>& text, size_t end, char16_t separator) {
  return end == 0 ? std::u16string::npos : text.Str().rfind(separator, end - 1);
}
// Walks back from end - 1 one unit at a time. A trail byte equal to the separator is passed over
// and the search goes on before it.
size_t LastSeparator(const BasicText<char>& text, size_t end, char separator) {
  for (size_t i = end; i > 0; --i)
    if (text.Str()[i - 1] == separator && !text.IsTrailAtIndex(i - 1)) return i - 1;
  return std::string::npos;
}

// Example with '\': "a\b\" (4 units) finds 3, which is the last unit, so end becomes 3 and the
// next search finds 1; the result is head "a", tail "b". A lone "\" finds 0, which the loop keeps,
// so both head and tail are empty.
template <class Text, class Unit>
void Split(const Text& path, Unit separator, Text& head, Text& tail) {
  size_t end = path.Length();
  size_t at = LastSeparator(path, end, separator);
  // A separator at the very end (not at 0) is ignored, repeatedly.
  while (at != Text::String::npos && at != 0 && at + 1 == end) {
    end = at;
    at = LastSeparator(path, end, separator);
  }
  // When no separator is left, the head is everything up to end. So "abc\" gives head "abc" and an
  // empty tail, since its trailing separator was dropped by the loop.
  if (at == Text::String::npos) {
    head.Assign(path.Str(), 0, end);
    tail.Assign(typename Text::String());
    return;
  }
  // The head excludes the separator at `at`. The tail stops at end, so any trailing separators
  // skipped above are left out.
  head.Assign(path.Str(), 0, at);
  tail.Assign(path.Str(), at + 1, end - at - 1);
}

// Uses the first and last backslash. When there is only one (first == last), it is kept, so
// "C:\file" gives "C:\". Otherwise the text before the last one is taken, so "C:\a\b" gives
// "C:\a". When there is no backslash, out is left as the caller made it.
template <class Text, class Unit>
void Directory(const Text& path, Text& out) {
  const auto& s = path.Str();
  size_t first = s.find(Unit('\\'));
  if (first == Text::String::npos) return;
  size_t last = s.rfind(Unit('\\'));
  out.Assign(s, 0, first == last ? first + 1 : last);
}

// A backslash, not the trail byte of a double-byte character.
bool IsBackslashAt(const BasicText<char16_t>& text, size_t i) { return text.Str()[i] == u'\\'; }
bool IsBackslashAt(const BasicText<char>& text, size_t i) { return text.Str()[i] == '\\' && !text.IsTrailAtIndex(i); }

// Counts a run of backslashes instead of copying it, and settles how many to write only when the
// next unit arrives. Before a double quote the run is doubled and one more backslash escapes the
// quote; before anything else the run is copied as is. So say "hi" becomes "say \"hi\"" and a\b
// stays a\b.
template <class Text, class Unit>
void Quote(const Text& word, Text& out) {
  const auto& s = word.Str();
  // Only a double quote or a space turns quoting on; a tab does not.
  const bool quoted = s.find(Unit('"')) != Text::String::npos || s.find(Unit(' ')) != Text::String::npos;
  typename Text::String result;
  if (quoted) result += Unit('"');
  size_t backslashes = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const Unit c = s[i];
    if (IsBackslashAt(word, i)) {
      ++backslashes;
      continue;
    }
    if (c == Unit('"')) {
      result.append(backslashes * 2 + 1, Unit('\\'));
    } else {
      result.append(backslashes, Unit('\\'));
    }
    backslashes = 0;
    result += c;
  }
  result.append(quoted ? backslashes * 2 : backslashes, Unit('\\'));
  if (quoted) result += Unit('"');
  out.Assign(result);
}

}  // namespace

Utf16Text JoinPath(const Utf16Text& first, const Utf16Text& second, char16_t separator) {
  Utf16Text out;
  Join(first, second, separator, out);
  return out;
}

CodePageText JoinPath(const CodePageText& first, const CodePageText& second, char separator) {
  CodePageText out = AnsiText();
  Join(first, second, separator, out);
  return out;
}

Utf8Text JoinPath(const Utf8Text& first, const Utf8Text& second, char separator) {
  Utf8Text out;
  Join(first, second, separator, out);
  return out;
}

Utf16Text JoinPathPair(const std::pair<Utf16Text, Utf16Text>& pair, char16_t separator) {
  return JoinPath(pair.first, pair.second, separator);
}
CodePageText JoinPathPair(const std::pair<CodePageText, CodePageText>& pair, char separator) {
  return JoinPath(pair.first, pair.second, separator);
}
Utf8Text JoinPathPair(const std::pair<Utf8Text, Utf8Text>& pair, char separator) {
  return JoinPath(pair.first, pair.second, separator);
}

std::pair<Utf16Text, Utf16Text> SplitPath(const Utf16Text& path, char16_t separator) {
  std::pair<Utf16Text, Utf16Text> parts;
  Split(path, separator, parts.first, parts.second);
  return parts;
}

std::pair<CodePageText, CodePageText> SplitPath(const CodePageText& path, char separator) {
  std::pair<CodePageText, CodePageText> parts(AnsiText(), AnsiText());
  Split(path, separator, parts.first, parts.second);
  return parts;
}

std::pair<Utf8Text, Utf8Text> SplitPath(const Utf8Text& path, char separator) {
  std::pair<Utf8Text, Utf8Text> parts;
  Split(path, separator, parts.first, parts.second);
  return parts;
}

// GetFullPathNameW returns the length without the terminator on success, and the needed size
// including the terminator when the buffer is too small. So n >= size means retry with twice n. A
// result of 0 (failure) leaves the loop, and resize(0) gives an empty text.
Utf16Text GetFullPath(const Utf16Text& path) {
  std::u16string buffer(MAX_PATH, u'\0');
  DWORD n = GetFullPathNameW(path.Data(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
  while (n >= buffer.size()) {
    buffer.assign(static_cast<size_t>(n) * 2, u'\0');
    n = GetFullPathNameW(path.Data(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
  }
  buffer.resize(n);
  return Utf16Text(buffer);
}

// Same retry loop as the wide form. The result takes the first n bytes in the ANSI code page, so a
// failure (n == 0) gives an empty text.
CodePageText GetFullPath(const CodePageText& path) {
  std::string buffer(MAX_PATH, '\0');
  DWORD n = GetFullPathNameA(path.Data(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
  while (n >= buffer.size()) {
    buffer.assign(static_cast<size_t>(n) * 2, '\0');
    n = GetFullPathNameA(path.Data(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
  }
  return CodePageText(buffer.data(), n, GetACP());
}

template <>
Utf16Text GetModuleFilePath<Utf16Text>(HMODULE module) {
  std::u16string buffer(520, u'\0');
  DWORD n = GetModuleFileNameW(module, buffer.data(), static_cast<DWORD>(buffer.size()));
  while (n != 0 && n == buffer.size()) {
    buffer.assign(buffer.size() * 2, u'\0');
    n = GetModuleFileNameW(module, buffer.data(), static_cast<DWORD>(buffer.size()));
  }
  buffer.resize(n);
  return Utf16Text(buffer);
}

template <>
CodePageText GetModuleFilePath<CodePageText>(HMODULE module) {
  std::string buffer(520, '\0');
  DWORD n = GetModuleFileNameA(module, buffer.data(), static_cast<DWORD>(buffer.size()));
  while (n != 0 && n == buffer.size()) {
    buffer.assign(buffer.size() * 2, '\0');
    n = GetModuleFileNameA(module, buffer.data(), static_cast<DWORD>(buffer.size()));
  }
  return CodePageText(buffer.data(), n, GetACP());
}

Utf16Text DirectoryPart(const Utf16Text& path) {
  Utf16Text out;
  Directory<Utf16Text, char16_t>(path, out);
  return out;
}

CodePageText DirectoryPart(const CodePageText& path) {
  CodePageText out = AnsiText();
  Directory<CodePageText, char>(path, out);
  return out;
}

Utf16Text QuoteArgument(const Utf16Text& word) {
  Utf16Text out;
  Quote<Utf16Text, char16_t>(word, out);
  return out;
}

CodePageText QuoteArgument(const CodePageText& word) {
  CodePageText out = AnsiText();
  Quote<CodePageText, char>(word, out);
  return out;
}

// Example with ';': "a;;b;" gives "a", "", "b". Inner empty parts are kept. After the last
// separator, position reaches the size, so no empty last part is added, and an empty text gives no
// parts at all.
std::vector<Utf16Text> SplitList(const Utf16Text& text, char16_t separator) {
  std::vector<Utf16Text> parts;
  const auto& s = text.Str();
  size_t position = 0;
  while (position < s.size()) {
    size_t next = s.find(separator, position);
    if (next == std::u16string::npos) next = s.size();
    parts.emplace_back(s, position, next - position);
    position = next + 1;
  }
  return parts;
}

// An empty vector gives an empty text, and a single part is copied with no separator.
Utf16Text JoinList(const std::vector<Utf16Text>& parts, char16_t separator) {
  Utf16Text out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out.AppendChars(1, separator);
    out.AppendChars(parts[i].Data(), parts[i].Length());
  }
  return out;
}
