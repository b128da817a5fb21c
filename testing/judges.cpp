/*
 * Runs outside programs through the shell so tests can compare results with them. Commands are
 * built as strings with every path put through Quote, then run by winplat's RunCommand and judged
 * by their status. Oracle scripts are found through OracleScript and read their requests from a
 * file in a TempDir. Openssl's input is passed the same way.
 */
#include "testing/judges.h"

#include <sstream>
#include <stdexcept>

#include "testing/source_tree.h"
#include "testing/temp_dir.h"
#include "winplat/testing.h"

namespace qtest {

std::string Quote(std::string_view text) {
  std::string quoted = "'";
  // Each single quote becomes '\'' (close the quote, an escaped quote, reopen), e.g. it's gives
  // 'it'\''s'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string Chomp(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

Outcome Run(const std::string& command) {
  Outcome outcome;
  outcome.out = winplat::testing::RunCommand(command, &outcome.status);
  return outcome;
}

std::string Shell(const std::string& command) {
  Outcome outcome = Run(command);
  if (outcome.status != 0)
    throw std::runtime_error("command failed (" + std::to_string(outcome.status) + "): " + command);
  return outcome.out;
}

std::string PythonCommand(const std::string& script) {
  return "/usr/bin/python3 -W ignore " + Quote(OracleScript(script));
}

std::string PerlCommand(const std::string& script) { return "perl " + Quote(OracleScript(script)); }

std::vector<std::string> Python(const std::string& script, const std::vector<std::string>& requests, int* status) {
  std::string input;
  for (const std::string& request : requests) input += request + "\n";
  TempDir dir("oracle");
  // The requests reach the script through a file in `dir`, which lives until this function
  // returns, so nothing needs quoting on the command line.
  const Outcome outcome = Run(PythonCommand(script) + " < " + Quote(dir.Write("requests", input)));
  *status = outcome.status;
  std::vector<std::string> answers;
  std::istringstream lines(outcome.out);
  // A failed script yields no lines. The resize then pads to one empty answer per request, or
  // drops surplus output lines, so answers[i] always exists.
  for (std::string line; outcome.status == 0 && std::getline(lines, line);) answers.push_back(line);
  answers.resize(requests.size());
  return answers;
}

std::string PythonLine(const std::string& script, const std::string& request) {
  int status = -1;
  // Index 0 always exists because Python sizes its result to the single request.
  std::string answer = Python(script, {request}, &status)[0];
  if (status != 0) throw std::runtime_error(script + " failed (" + std::to_string(status) + ") on: " + request);
  return answer;
}

Outcome OpensslDecipher(const std::string& cipherArgs, const std::string& keyHex, const std::string& ivHex,
                        std::string_view data) {
  TempDir dir("openssl");
  // With -nopad, openssl neither checks nor removes padding, so `out` holds every deciphered byte.
  return Run("openssl enc -d " + cipherArgs + " -K " + keyHex + " -iv " + ivHex + " -nopad -in " +
             Quote(dir.Write("data", data)));
}

}  // namespace qtest
