// The files a batch of whole files (winwrap/whole_file.h) keeps beside a name while it
// works: temporaries "<name>~<pid>-<n>.tmp", which hold the name's new bytes until they
// are renamed over it, and asides "<name>~<pid>-<n>.old", which hold what the name held
// until the batch is done. A killed writer leaves them; the next writer of the name
// clears away what it can tell is only a copy.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "VoRarEzu/text/text.h"

// A new name beside `path`: "<name>~<pid>-<n>.tmp", or ".old" for an aside.
std::string LeftoverName(const CodePageText& path, bool aside);
// The temporary's name an aside takes once its commit is done and before it is removed
// ("<name>~<pid>-<n>.tmp" for "<name>~<pid>-<n>.old"), so that what a killed writer
// leaves of it goes with the next writer.
std::string RetiredName(const std::string& aside);

// The files of folders that may be leftovers ("*~*"), each folder listed once: the
// names of a batch mostly share one.
class LeftoverListings {
 public:
  // The names of the files in `folder` ("" or ending in a separator) that may be
  // leftovers, listed on the first call for it.
  const std::vector<std::string>& Of(const std::string& folder);

 private:
  std::map<std::string, std::vector<std::string>> m_folders;
};

// Removes what writers of `path` that no longer run left beside it: their temporaries,
// and the asides of those that left a temporary of the name too (such a writer never
// renamed its file over the name: the aside holds what the name holds, or a part of
// it). An aside without a temporary stays: the name holds that writer's new file, and
// the aside is the only copy of what it held before. The folder is looked at through
// `listings`: as it was when they first listed it.
void RemoveDeadLeftovers(const CodePageText& path, LeftoverListings& listings);
