// The property every machine.ini must keep, shared by the fuzz target and the seed-corpus
// test. The input's rest is put in place of the machine's machine.ini, which the machine
// then reads as a process that starts now; the first byte is the mode, unused (so that
// the seeds share the form of the other targets'). A file the machine refuses names
// why, with 1015, and is left as it was; a UTF-8 byte order mark before the file changes
// nothing of the answer. A file it takes has each of its key=value lines in force, and
// gives a token whose user is a valid SID lying within the answer and a user account,
// full paths that begin with a drive, a known ANSI code page, and a change of one value
// written back with every other value as it was read. The machine's own machine.ini is
// put back after each input.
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
inline constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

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
          end - sid < 8 + 4 * size_t{static_cast<const BYTE*>(user.User.Sid)[1]} || !IsValidSid(user.User.Sid)) {
        problem = "the token's user is no SID within the answer";
      } else {
        WCHAR name[256], domain[256];
        DWORD nameSize = 256, domainSize = 256;
        SID_NAME_USE use = SidTypeUnknown;
        if (!LookupAccountSidW(nullptr, user.User.Sid, name, &nameSize, domain, &domainSize, &use))
          problem = "the token's user is no account: " + std::to_string(GetLastError());
        else if (use != SidTypeUser)
          problem = "the token's user is no user account but of type " + std::to_string(use);
      }
    }
  }
  CloseHandle(token);
  return problem;
}

// Each key=value line of a file taken, the value in force; "" or the first that is not.
inline std::string LinesInForce(const std::string& file) {
  const auto trim = [](const std::string& text) {
    const size_t begin = text.find_first_not_of(" \t\r\n");
    return begin == std::string::npos ? "" : text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
  };
  std::string section;
  const size_t first = file.rfind(kByteOrderMark, 0) == 0 ? std::strlen(kByteOrderMark) : 0;
  for (size_t start = first; start < file.size();) {
    size_t end = file.find('\n', start);
    if (end == std::string::npos) end = file.size();
    const std::string line = trim(file.substr(start, end - start));
    start = end + 1;
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      section = trim(line.substr(1, line.size() - 2));
      continue;
    }
    const size_t eq = line.find('=');
    const std::string key = trim(line.substr(0, eq)), value = trim(line.substr(eq + 1));
    if (winplat::ProfileValue(section, key) != value)
      return "[" + section + "] " + key + "=" + value + " is not in force";
  }
  return "";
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

// A file refused: 1015, why, and the file as it was; "" or what is wrong.
inline std::string RefusedProblem(DWORD code, const std::string& problem, const std::string& path,
                                  const std::string& file) {
  if (code != ERROR_REGISTRY_CORRUPT) return "a profile read whole gave " + std::to_string(code) + ", not 1015";
  if (problem.empty()) return "a refused profile names no fault";
  if (machinefileprobe::HostFile(path) != file) return "a refused profile was written over";
  return "";
}

// A file taken: its lines in force, the machine at work, and a change written back with
// every other value as it was read; "" or what is wrong.
inline std::string TakenProblem(const std::string& path, const std::string& file) {
  if (std::string problem = LinesInForce(file); !problem.empty()) return problem;
  if (std::string problem = AtWork(); !problem.empty()) return problem;
  winplat::Ini expected;
  expected.Parse(file);
  expected.Set("machine", "fuzzprobe", "1");
  winplat::SetProfileValue("machine", "fuzzprobe", "1");
  winplat::ResetInProcessState();
  if (machinefileprobe::HostFile(path) != expected.Format()) return "a change wrote other values than were read";
  std::string problem;
  if (winplat::CheckProfile(&problem) != 0) return "the profile written is refused: " + problem;
  return "";
}

// The file after a UTF-8 byte order mark gets the same answer; "" or what differs.
inline std::string MarkedProblem(const std::string& file, DWORD code, const std::string& problem) {
  if (file.rfind(kByteOrderMark, 0) == 0) return "";
  if (!machinefileprobe::PutInPlace(kFile, kByteOrderMark + file)) return "the profile cannot be put in place";
  std::string marked;
  if (winplat::CheckProfile(&marked) != code || marked != problem)
    return "a byte order mark before the profile changes its answer: " + marked;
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
  std::string broken = code != 0 ? RefusedProblem(code, problem, path, file) : TakenProblem(path, file);
  if (broken.empty()) broken = MarkedProblem(file, code, problem);
  if (!machinefileprobe::PutInPlace(kFile, own)) return "the machine's own profile cannot be put back";
  return broken;
}

}  // namespace machineiniprobe
