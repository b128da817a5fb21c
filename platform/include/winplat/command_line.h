// Windows command lines. Layer-only: product code never includes this header.
#pragma once

#include <string>
#include <vector>

namespace winplat {

// The arguments of a command line by the Windows rules: blanks and tabs separate,
// double quotes group ("" inside quotes is one quote), 2n backslashes before a quote
// are n backslashes, 2n+1 are n and a literal quote; other backslashes stay.
std::vector<std::u16string> SplitCommandLine(const std::u16string& line);
// One argument as a command line must write it to split back to it: unchanged when
// not empty and free of blanks, tabs and quotes, else quoted with the backslashes
// before a quote (and before the closing quote) doubled.
std::u16string QuoteCommandArgument(const std::u16string& argument);

// Replaces what GetCommandLineW gives from now on (a program's main run in a test
// process); pointers it gave before are no longer valid.
void SetProcessCommandLine(const std::u16string& line);

}  // namespace winplat
