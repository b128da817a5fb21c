// profile-bench: an INI file written beside processes that read it through the profile
// calls, for make bench-profile (scripts/bench_profile.sh). Runs in the machine
// WINPLAT_ROOT names; FILE is a Windows path (C:\S\s.ini), its section [S] holds k=.
//   profile-bench read FILE STOP [open]
//                                   reads [S] 64 times, again until the host file STOP
//                                   is there; prints "reads N torn M" (a torn read is
//                                   one that gives neither value the writer writes);
//                                   with "open", reads the file whole through
//                                   CreateFileA and ReadFile instead
//   profile-bench write FILE COUNT [held]
//                                   writes k= COUNT times, by turns long and short;
//                                   prints "write S" with the seconds of each (with
//                                   "held", a handle holds the file open meanwhile,
//                                   so that each write is in the file's place)
// Exit 1 on a failed call, 2 on bad arguments.
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "win/win.h"

namespace {

using Clock = std::chrono::steady_clock;

// The two values of k=: short and long.
const std::string kShort(40, 's'), kLong(4000, 'l');

// Whether a read of the file gives one of the texts the writer writes: its section
// through the profile calls, or the whole file through a handle.
bool ReadWhole(const std::string& file, bool open, std::vector<char>& block) {
  if (!open) {
    const DWORD used = GetPrivateProfileSectionA("S", block.data(), static_cast<DWORD>(block.size()), file.c_str());
    const std::string line(block.data());  // the section's one line
    return used == line.size() + 1 && (line == "k=" + kShort || line == "k=" + kLong);
  }
  HANDLE handle =
      CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  DWORD got = 0;
  const bool read =
      handle != INVALID_HANDLE_VALUE && ReadFile(handle, block.data(), static_cast<DWORD>(block.size()), &got, nullptr);
  if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  const std::string text(block.data(), got);
  return read && (text == "[S]\r\nk=" + kShort + "\r\n" || text == "[S]\r\nk=" + kLong + "\r\n");
}

int Read(const std::string& file, const std::string& stop, bool open) {
  std::vector<char> block(1 << 16);
  long reads = 0, torn = 0;
  for (struct stat st; reads == 0 || stat(stop.c_str(), &st) != 0;)
    for (const long batch = reads + 64; reads < batch; ++reads)
      if (!ReadWhole(file, open, block)) ++torn;
  std::printf("reads %ld torn %ld\n", reads, torn);
  return 0;
}

int Write(const std::string& file, long count, bool held) {
  HANDLE handle = INVALID_HANDLE_VALUE;
  if (held) {
    handle =
        CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      std::fprintf(stderr, "profile-bench: CreateFileA %s: error %lu\n", file.c_str(),
                   static_cast<unsigned long>(GetLastError()));
      return 1;
    }
  }
  for (long n = 0; n < count; ++n) {
    const Clock::time_point start = Clock::now();
    if (!WritePrivateProfileStringA("S", "k", (n % 2 ? kShort : kLong).c_str(), file.c_str())) {
      std::fprintf(stderr, "profile-bench: WritePrivateProfileStringA %s: error %lu\n", file.c_str(),
                   static_cast<unsigned long>(GetLastError()));
      return 1;
    }
    std::printf("write %.6f\n", std::chrono::duration<double>(Clock::now() - start).count());
    std::fflush(stdout);
  }
  if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if ((argc == 4 || (argc == 5 && std::strcmp(argv[4], "open") == 0)) && std::strcmp(argv[1], "read") == 0)
    return Read(argv[2], argv[3], argc == 5);
  if ((argc == 4 || (argc == 5 && std::strcmp(argv[4], "held") == 0)) && std::strcmp(argv[1], "write") == 0) {
    const long count = std::atol(argv[3]);
    if (count > 0) return Write(argv[2], count, argc == 5);
  }
  std::fprintf(stderr,
               "usage: profile-bench read FILE STOP [open]\n"
               "       profile-bench write FILE COUNT [held]\n");
  return 2;
}
