// The installer's console: every line it prints is converted whole from the ANSI code
// page to the console's (GetConsoleCP), ends with a line feed and is flushed at once.
#pragma once

#include <string>

#include "VoRarEzu/text/text.h"

// The text converted to the console's code page; characters it lacks become its
// default character.
CodePageText ConsoleText(const CodePageText& text);

// Writes the line, converted with ConsoleText, and a line feed to standard output and
// flushes it. `line` is narrow text in the ANSI code page.
void PrintLine(const CodePageText& line);
void PrintLine(const std::string& line);
