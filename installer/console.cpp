/*
 * Converts ANSI-code-page text to the console's code page and writes it to standard output as one
 * flushed line.
 */
#include "installer/console.h"

#include <cstdio>

#include "VoRarEzu/text/text_convert.h"
#include "win/win.h"

CodePageText ConsoleText(const CodePageText& text) {
  CodePageText out(GetConsoleCP());
  CodePageToCodePage(text, out);
  return out;
}

void PrintLine(const CodePageText& line) {
  const CodePageText converted = ConsoleText(line);
  std::fwrite(converted.Data(), 1, converted.Length(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// The whole string is taken as ANSI text before conversion.
void PrintLine(const std::string& line) { PrintLine(CodePageText(line, 0, kTextAll, GetACP())); }
