// The property every machine.ini must keep, shared by the fuzz target and the seed-corpus
// test. The input's rest is put in place of the machine's machine.ini, which the machine
// then reads as a process that starts now; the first byte is the mode, unused (so that
// the seeds share the form of the other targets'). A file the machine refuses names
// why, with 1015, and is left as it was. A file it takes gives a token whose user is a
// valid SID lying within the answer, full paths that begin with a drive, a known ANSI
// code page, and a change of one value written back with every other value as it was
// read. The machine's own machine.ini is put back after each input.
#pragma once

#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/fuzz/machine_file_probe.h"
#include "win/win.h"
#include "winplat/ini.h"
#include "winplat/machine.h"

namespace machineiniprobe {

inline constexpr char kFile[] = "machine.ini";

// The token's user as the calls answer it; "" or what is wrong.
inline std::string TokenUserProblem() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return "OpenProcessToken failed";
  DWORD size = 0;
  std::string problem;
  if (GetTokenInformation(token, TokenUser, nullptr, 0, &size) || GetLastError() != ERROR_INSUFFICIENT_BUFFER ||
      size < sizeof(TOKEN_USER)) {
    problem = "the size of the token's user is not asked for";
  } else {
    std::vector<BYTE> buffer(size);
    DWORD written = 0;
    if (!GetTokenInformation(token, TokenUser, buffer.data(), size, &written) || written != size) {
      problem = "the token's user is not answered: " + std::to_string(GetLastError());
    } else {
      TOKEN_USER user;
      std::memcpy(&user, buffer.data(), sizeof user);
      const uintptr_t sid = reinterpret_cast<uintptr_t>(user.User.Sid);
      const uintptr_t begin = reinterpret_cast<uintptr_t>(buffer.data()), end = begin + buffer.size();
      if (sid < begin + sizeof user || sid > end || end - sid < 8 ||
          end - sid < 8 + 4 * size_t{static_cast<const BYTE*>(user.User.Sid)[1]} || !IsValidSid(user.User.Sid))
        problem = "the token's user is no SID within the answer";
    }
  }
  CloseHandle(token);
  return problem;
}

// The machine at work on the profile it took; "" or what is wrong.
inline std::string AtWork() {
  if (std::string problem = TokenUserProblem(); !problem.empty()) return problem;
  char path[MAX_PATH + 1] = {};
  const DWORD length = GetFullPathNameA("x", sizeof path, path, nullptr);
  if (length == 0 || length >= sizeof path || std::strlen(path) != length) return "a full path of a bad length";
  if (!std::isalpha(static_cast<unsigned char>(path[0])) || path[1] != ':' || path[2] != '\\')
    return "a full path that does not begin with a drive";
  const UINT acp = GetACP();
  if (acp != 1252 && acp != 932 && acp != CP_UTF8) return "the ANSI code page " + std::to_string(acp);
  return "";
}

// "" when the property holds, else what broke it.
inline std::string Probe(const uint8_t* data, size_t size) {
  if (size == 0) return "";
  const std::string file(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string path = winplat::RootFile(kFile);
  const std::string own = machinefileprobe::HostFile(path);
  if (!machinefileprobe::PutInPlace(kFile, file)) return "the profile cannot be put in place";
  std::string problem;
  const DWORD code = winplat::CheckProfile(&problem);
  std::string broken;
  if (code != 0) {
    if (code != ERROR_REGISTRY_CORRUPT)
      broken = "a profile read whole gave " + std::to_string(code) + ", not 1015";
    else if (problem.empty())
      broken = "a refused profile names no fault";
    else if (machinefileprobe::HostFile(path) != file)
      broken = "a refused profile was written over";
  } else if (broken = AtWork(); broken.empty()) {
    winplat::Ini expected;
    expected.Parse(file);
    expected.Set("machine", "fuzzprobe", "1");
    winplat::SetProfileValue("machine", "fuzzprobe", "1");
    winplat::ResetInProcessState();
    if (machinefileprobe::HostFile(path) != expected.Format())
      broken = "a change wrote other values than were read";
    else if (winplat::CheckProfile(&problem) != 0)
      broken = "the profile written is refused: " + problem;
  }
  if (!machinefileprobe::PutInPlace(kFile, own)) return "the machine's own profile cannot be put back";
  return broken;
}

}  // namespace machineiniprobe
