// Temporaries and asides beside a name, and what dead writers left of them.
#include "winwrap/whole_file_leftovers.h"

#include <atomic>
#include <map>
#include <vector>

#include "win/advapi.h"
#include "win/kernel.h"

namespace {

// The files beside names of this process are numbered from 0.
std::atomic<unsigned> g_nextLeftover{0};

const char kTemporary[] = ".tmp";
const char kAside[] = ".old";

// Whether the process with this id has ended (or never ran).
bool ProcessEnded(DWORD id) {
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id);
  if (process == nullptr) return GetLastError() == ERROR_INVALID_PARAMETER;
  const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
  CloseHandle(process);
  return ended;
}

// One file found beside a name of `nameLength` units ("<name>~<pid>-<n><kind>"): its
// writer's process id and whether it is an aside; writer 0 when it is neither.
struct Leftover {
  DWORD writer = 0;
  bool aside = false;
};

Leftover Parse(const std::string& found, size_t nameLength) {
  if (found.size() <= nameLength || found[nameLength] != '~') return {};
  const std::string rest = found.substr(nameLength + 1);
  const size_t dash = rest.find('-');
  if (dash == std::string::npos || rest.size() < dash + 5) return {};
  const std::string kind = rest.substr(rest.size() - 4);
  if (kind != kTemporary && kind != kAside) return {};
  const std::string id = rest.substr(0, dash), number = rest.substr(dash + 1, rest.size() - dash - 5);
  for (const std::string& digits : {id, number})
    if (digits.empty() || digits.size() > 10 || digits.find_first_not_of("0123456789") != std::string::npos) return {};
  const unsigned long long value = std::stoull(id);
  if (value > 0xFFFFFFFFull) return {};
  return {static_cast<DWORD>(value), kind == kAside};
}

}  // namespace

std::string LeftoverName(const CodePageText& path, bool aside) {
  return path.Str() + "~" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(g_nextLeftover++) +
         (aside ? kAside : kTemporary);
}

std::string RetiredName(const std::string& aside) {
  return aside.substr(0, aside.size() - (sizeof kAside - 1)) + kTemporary;
}

namespace {

// The names of the files in `folder` that may be leftovers ("*~*"), folders left out.
std::vector<std::string> LeftoverCandidates(const std::string& folder) {
  std::vector<std::string> files;
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA((folder + "*~*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return files;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) files.push_back(found.cFileName);
  } while (FindNextFileA(find, &found));
  FindClose(find);
  return files;
}

}  // namespace

const std::vector<std::string>& LeftoverListings::Of(const std::string& folder) {
  const auto found = m_folders.find(folder);
  if (found != m_folders.end()) return found->second;
  return m_folders.emplace(folder, LeftoverCandidates(folder)).first->second;
}

void RemoveDeadLeftovers(const CodePageText& path, LeftoverListings& listings) {
  const std::string& text = path.Str();
  const size_t slash = text.find_last_of("\\/:");
  const std::string folder = slash == std::string::npos ? "" : text.substr(0, slash + 1);
  const std::string name = text.substr(folder.size());
  const size_t nameLength = name.size();
  struct Left {
    std::vector<std::string> temporaries, asides;
  };
  std::map<DWORD, Left> byWriter;
  for (const std::string& file : listings.Of(folder)) {
    // The folder's listing holds the leftovers of every name: this name's, in any case.
    if (file.size() <= nameLength || lstrcmpiA(file.substr(0, nameLength).c_str(), name.c_str()) != 0) continue;
    const Leftover leftover = Parse(file, nameLength);
    if (leftover.writer == 0 || leftover.writer == GetCurrentProcessId()) continue;
    Left& left = byWriter[leftover.writer];
    (leftover.aside ? left.asides : left.temporaries).push_back(folder + file);
  }
  for (const auto& [writer, left] : byWriter) {
    if (!ProcessEnded(writer)) continue;
    // The asides first: a temporary that is gone no longer tells what they hold.
    if (!left.temporaries.empty())
      for (const std::string& aside : left.asides) DeleteFileA(aside.c_str());
    for (const std::string& temporary : left.temporaries) DeleteFileA(temporary.c_str());
  }
}
