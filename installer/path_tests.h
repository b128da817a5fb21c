// Path tests of the install steps; paths are narrow text in the ANSI code page.
#pragma once

#include "VoRarEzu/text/text.h"

// FindFirstFileA finds something at the path (the search is closed at once).
bool PathExists(const CodePageText& path);
// The path's attributes hold FILE_ATTRIBUTE_DIRECTORY; meaningful after PathExists
// (a missing path gives true, its attributes being all ones).
bool IsDirectoryPath(const CodePageText& path);
// True when FindFirstFileA on the folder joined with "*" fails, or finds nothing but
// "." and "..": so also for a path that does not exist.
bool IsDirectoryEmpty(const CodePageText& folder);
