// The text of the file-security store meta/fs.db.
#include <string>
#include <vector>

#include "winplat/file_system.h"
#include "winplat/paths.h"
#include "winplat/sealed_text.h"

namespace winplat {

namespace {

const char kHeaderWord[] = "winplat-fsdb";
const int kFormatVersion = 1;

bool FullPathForm(const std::u16string& path) {
  if (path.size() >= 3 && path[1] == u':' && path[2] == u'\\') {
    const char16_t letter = path[0];
    return (letter >= u'A' && letter <= u'Z') || (letter >= u'a' && letter <= u'z');
  }
  return path.size() >= 3 && path[0] == u'\\' && path[1] == u'\\';
}

// The "security<TAB>path" lines of a store; "" or what is wrong.
std::string ParseLines(const std::string& body, std::vector<FileSecurityEntry>& entries) {
  if (!body.empty() && body.back() != '\n') return "the last line is cut";
  size_t number = 0;
  for (size_t start = 0; start < body.size();) {
    const size_t end = body.find('\n', start);
    const std::string line = body.substr(start, end - start);
    start = end + 1;
    const std::string where = "line " + std::to_string(++number) + ": ";
    const size_t tab = line.find('\t');
    if (tab == std::string::npos || line.find('\t', tab + 1) != std::string::npos)
      return where + "not a line of the store";
    const std::string text = line.substr(0, tab), host = line.substr(tab + 1);
    auto security = ParseKeySecurity(text);
    if (!security || FormatKeySecurity(*security) != text) return where + "a bad security text";
    const std::u16string path = HostToWide(host);
    if (!FullPathForm(path) || WideToHost(path) != host || path.find_first_of(u"\r\n") != std::u16string::npos)
      return where + "a bad path";
    for (const FileSecurityEntry& e : entries)
      if (SamePathText(e.path, path)) return where + "a path named twice";
    entries.push_back({path, *security});
  }
  return "";
}

}  // namespace

std::string FormatFileSecurityStore(const std::vector<FileSecurityEntry>& entries) {
  std::string body;
  for (const FileSecurityEntry& e : entries) body += FormatKeySecurity(e.security) + "\t" + WideToHost(e.path) + "\n";
  return SealText(kHeaderWord, kFormatVersion, body);
}

bool ParseFileSecurityStore(const std::string& text, std::vector<FileSecurityEntry>& entries, std::string& problem) {
  std::vector<FileSecurityEntry> parsed;
  // Stores written before the header existed are read as they are (an empty one
  // too) and get it on their next change.
  const bool sealed = text.compare(0, sizeof kHeaderWord, std::string(kHeaderWord) + " ") == 0;
  if (sealed) {
    auto body = UnsealText(text, kHeaderWord, kFormatVersion, problem);
    if (!body) return false;
    problem = ParseLines(*body, parsed);
  } else {
    problem = ParseLines(text, parsed);
    if (!problem.empty()) problem = "no " + std::string(kHeaderWord) + " header, and " + problem;
  }
  if (!problem.empty()) return false;
  entries = std::move(parsed);
  return true;
}

}  // namespace winplat
