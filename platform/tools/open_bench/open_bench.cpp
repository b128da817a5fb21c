// open-bench: files opened, written and closed through the Windows calls, for
// make bench-opens (scripts/bench_opens.sh). Runs in the machine WINPLAT_ROOT names:
//   open-bench opens SECONDS FOLDER  for SECONDS, opens one of 100 files of FOLDER in
//                                    turn, writes a byte to it and closes it; prints
//                                    "opens N seconds S"
//   open-bench hold COUNT FOLDER     opens COUNT files, in folders of 100 below FOLDER,
//                                    writing a byte to each; prints "held N seconds S",
//                                    then holds them until its standard input ends
// FOLDER is a Windows path (C:\Opens). Exit 1 on a failed call, 2 on bad arguments.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "win/win.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

bool MakeFolder(const std::string& path) {
  if (CreateDirectoryA(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) return true;
  std::fprintf(stderr, "open-bench: CreateDirectoryA %s: error %lu\n", path.c_str(),
               static_cast<unsigned long>(GetLastError()));
  return false;
}

// Opens the file for reading and writing, sharing both, and writes a byte to it.
HANDLE OpenAndWrite(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "open-bench: CreateFileA %s: error %lu\n", path.c_str(),
                 static_cast<unsigned long>(GetLastError()));
    return file;
  }
  DWORD written = 0;
  if (!WriteFile(file, "x", 1, &written, nullptr) || written != 1) {
    std::fprintf(stderr, "open-bench: WriteFile %s: error %lu\n", path.c_str(),
                 static_cast<unsigned long>(GetLastError()));
    CloseHandle(file);
    return INVALID_HANDLE_VALUE;
  }
  return file;
}

std::string FileName(const std::string& folder, long n) { return folder + "\\file-" + std::to_string(n) + ".dat"; }

int Opens(double seconds, const std::string& folder) {
  if (!MakeFolder(folder)) return 1;
  long opens = 0;
  const Clock::time_point start = Clock::now();
  while (SecondsSince(start) < seconds) {
    HANDLE file = OpenAndWrite(FileName(folder, opens % 100));
    if (file == INVALID_HANDLE_VALUE) return 1;
    if (!CloseHandle(file)) return 1;
    ++opens;
  }
  std::printf("opens %ld seconds %.6f\n", opens, SecondsSince(start));
  return 0;
}

int Hold(long count, const std::string& folder) {
  if (!MakeFolder(folder)) return 1;
  std::vector<HANDLE> held;
  const Clock::time_point start = Clock::now();
  for (long n = 0; n < count; ++n) {
    const std::string sub = folder + "\\d" + std::to_string(n / 100);
    if (n % 100 == 0 && !MakeFolder(sub)) return 1;
    held.push_back(OpenAndWrite(FileName(sub, n % 100)));
    if (held.back() == INVALID_HANDLE_VALUE) return 1;
  }
  std::printf("held %ld seconds %.6f\n", count, SecondsSince(start));
  std::fflush(stdout);
  while (std::getchar() != EOF) {
  }
  for (HANDLE file : held) CloseHandle(file);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string verb = argc == 4 ? argv[1] : "";
  const double number = argc == 4 ? std::atof(argv[2]) : 0;
  if (verb == "opens" && number > 0) return Opens(number, argv[3]);
  if (verb == "hold" && number >= 1) return Hold(static_cast<long>(number), argv[3]);
  std::fprintf(stderr, "usage: open-bench opens SECONDS FOLDER | open-bench hold COUNT FOLDER\n");
  return 2;
}
