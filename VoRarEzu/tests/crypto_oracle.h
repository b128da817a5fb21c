// Outside judges for the codec and crypto tests: /usr/bin/python3 with python3-cryptography,
// and openssl, run through popen.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include "winplat/testing.h"

namespace oracle {

using Bytes = std::vector<uint8_t>;

inline std::string Hex(const uint8_t* data, size_t length) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < length; ++i) {
    text += digits[data[i] >> 4];
    text += digits[data[i] & 15];
  }
  return text;
}
inline std::string Hex(const Bytes& bytes) { return Hex(bytes.data(), bytes.size()); }

inline Bytes Unhex(const std::string& text) {
  Bytes bytes;
  for (size_t i = 0; i + 1 < text.size(); i += 2)
    bytes.push_back(static_cast<uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
  return bytes;
}

struct Run {
  int status = -1;
  std::string out;  // standard output without the final line feed
};

// Runs a shell command; its standard error is dropped.
inline Run Command(const std::string& command) {
  Run run;
  run.out = winplat::testing::RunCommandLine(command + " 2>/dev/null", &run.status);
  return run;
}

// Hex of the bytes, "-" when there are none (a field of an oracle request line).
inline std::string Field(const Bytes& bytes) { return bytes.empty() ? "-" : Hex(bytes); }


// A temporary file holding the bytes; removed with the object.
class TempFile {
 public:
  explicit TempFile(const Bytes& bytes) {
    char name[] = "/tmp/quarvel-oracle-XXXXXX";
    int fd = mkstemp(name);
    if (fd >= 0) {
      m_path = name;
      if (!bytes.empty() && write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        m_path.clear();
      close(fd);
    }
  }
  ~TempFile() {
    if (!m_path.empty()) unlink(m_path.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const std::string& Path() const { return m_path; }

 private:
  std::string m_path;
};

// /usr/bin/python3 running a script of the tests' data folder: one request line in, one
// answer line out. Empty answers when the script fails (then status is not 0).
inline std::vector<std::string> Python(const std::string& script, const std::vector<std::string>& requests,
                                       int* status = nullptr) {
  std::string input;
  for (const auto& r : requests) input += r + "\n";
  TempFile in(Bytes(input.begin(), input.end()));
  Run run = Command(std::string("/usr/bin/python3 -W ignore '") + QUARVEL_TEST_DATA + "/" + script + "' < '" +
                    in.Path() + "'");
  if (status) *status = run.status;
  std::vector<std::string> lines;
  size_t start = 0;
  while (run.status == 0 && start <= run.out.size()) {
    size_t end = run.out.find('\n', start);
    if (end == std::string::npos) end = run.out.size();
    lines.push_back(run.out.substr(start, end - start));
    start = end + 1;
  }
  lines.resize(requests.size());
  return lines;
}

// `openssl enc -d <cipher> -K key -iv iv -nopad` over the bytes; the deciphered bytes as hex.
inline Run OpensslDecipher(const std::string& cipherArgs, const Bytes& key, const Bytes& iv, const Bytes& data) {
  TempFile in(data);
  return Command("openssl enc -d " + cipherArgs + " -K " + Hex(key) + " -iv " + Hex(iv) + " -nopad -in '" +
                 in.Path() + "' | od -An -v -tx1 | tr -d ' \\n'");
}

}  // namespace oracle
