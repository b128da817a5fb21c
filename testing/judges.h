// The outside judges of the tests: /usr/bin/python3 with its cryptography and paramiko
// packages and perl running the scripts of testing/oracles/, openssl, ssh-keygen and
// the shell tools.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "testing/hex.h"

namespace qtest {

// The text in single quotes for a shell command line.
std::string Quote(std::string_view text);

// Without the trailing line ends.
std::string Chomp(std::string text);

// Standard output of a shell command line and its status as pclose gives it (-1 when it
// could not start); standard error goes to the test's own.
struct Outcome {
  int status = -1;
  std::string out;
};
Outcome Run(const std::string& command);

// Standard output of a command that must succeed; throws std::runtime_error naming the
// command and its status otherwise.
std::string Shell(const std::string& command);

// The command line that runs an oracle script, for arguments or a pipe to follow.
std::string PythonCommand(const std::string& script);
// The same for a Perl script (perl with the modules setup.sh installs).
std::string PerlCommand(const std::string& script);

// An oracle script fed one request per line, answering one line each. The answers, one
// per request; all empty when the script failed (then `*status` is not 0).
std::vector<std::string> Python(const std::string& script, const std::vector<std::string>& requests, int* status);
// The answer to one request; throws std::runtime_error when the script fails.
std::string PythonLine(const std::string& script, const std::string& request);

// `openssl enc -d <cipherArgs> -K <key> -iv <iv> -nopad` over the data: the deciphered
// bytes in `out`.
Outcome OpensslDecipher(const std::string& cipherArgs, const std::string& keyHex, const std::string& ivHex,
                        std::string_view data);
template <ByteRange Key, ByteRange Iv, ByteRange Data>
Outcome OpensslDecipher(const std::string& cipherArgs, const Key& key, const Iv& iv, const Data& data) {
  return OpensslDecipher(cipherArgs, Hex(key), Hex(iv),
                         std::string_view(reinterpret_cast<const char*>(std::data(data)), std::size(data)));
}

// A hex field of an oracle request line: "-" stands for no bytes.
template <ByteRange Bytes>
std::string Field(const Bytes& bytes) {
  return std::size(bytes) == 0 ? "-" : Hex(bytes);
}

}  // namespace qtest
