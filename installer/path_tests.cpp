/*
 * Path checks built on FindFirstFileA and GetFileAttributesA, in which every search handle that is
 * opened is closed before returning.
 */
#include "installer/path_tests.h"

#include <cstring>

#include "VoRarEzu/path_utils.h"
#include "win/win.h"

bool PathExists(const CodePageText& path) {
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA(path.Data(), &found);
  if (find == INVALID_HANDLE_VALUE) return false;
  FindClose(find);
  return true;
}

bool IsDirectoryPath(const CodePageText& path) {
  return (GetFileAttributesA(path.Data()) & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool IsDirectoryEmpty(const CodePageText& folder) {
  const CodePageText pattern = JoinPath(folder, CodePageText("*", kTextAll, GetACP()), '\\');
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA(pattern.Data(), &found);
  if (find == INVALID_HANDLE_VALUE) return true;
  bool empty = true;
  do {
    if (std::strcmp(found.cFileName, ".") != 0 && std::strcmp(found.cFileName, "..") != 0) empty = false;
  } while (empty && FindNextFileA(find, &found));
  FindClose(find);
  return empty;
}
