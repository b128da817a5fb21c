// The text of the file-security store meta/fs.db.
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "file_security_table.h"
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

// The "security<TAB>path" lines of a store, in one pass; "" or what is wrong.
std::string ParseLines(const std::string& body, std::vector<FileSecurityEntry>& entries) {
  if (!body.empty() && body.back() != '\n') return "the last line is cut";
  std::unordered_set<std::u16string> named;  // the paths so far, folded
  size_t number = 0;
  for (size_t start = 0; start < body.size();) {
    const size_t end = body.find('\n', start);
    const std::string_view line(body.data() + start, end - start);
    start = end + 1;
    const std::string where = "line " + std::to_string(++number) + ": ";
    const size_t tab = line.find('\t');
    if (tab == std::string::npos || line.find('\t', tab + 1) != std::string::npos)
      return where + "not a line of the store";
    const std::string text(line.substr(0, tab)), host(line.substr(tab + 1));
    auto security = ParseKeySecurity(text);
    if (!security || FormatKeySecurity(*security) != text) return where + "a bad security text";
    std::u16string path = HostToWide(host);
    if (!FullPathForm(path) || WideToHost(path) != host || path.find_first_of(u"\r\n") != std::u16string::npos)
      return where + "a bad path";
    if (!named.insert(FoldedPathText(path)).second) return where + "a path named twice";
    entries.push_back({std::move(path), std::move(*security)});
  }
  return "";
}

}  // namespace

std::string FileSecurityStoreLine(const FileSecurityEntry& entry) {
  return FormatKeySecurity(entry.security) + "\t" + WideToHost(entry.path) + "\n";
}

std::string SealFileSecurityStore(const std::string& body) { return SealText(kHeaderWord, kFormatVersion, body); }

size_t FileSecurityStoreSize(size_t bodySize) {
  // The header of an empty store has one digit of size.
  static const size_t emptyHeader = SealFileSecurityStore("").size();
  return emptyHeader - 1 + std::to_string(bodySize).size() + bodySize;
}

std::string FileSecurityStoreHeader(const std::string& text) {
  if (text.compare(0, sizeof kHeaderWord, std::string(kHeaderWord) + " ") != 0) return "";
  const size_t newline = text.find('\n');
  return newline == std::string::npos ? "" : text.substr(0, newline + 1);
}

std::string FormatFileSecurityStore(const std::vector<FileSecurityEntry>& entries) {
  std::string body;
  for (const FileSecurityEntry& e : entries) body += FileSecurityStoreLine(e);
  return SealFileSecurityStore(body);
}

bool ParseFileSecurityStore(const std::string& text, std::vector<FileSecurityEntry>& entries, std::string& problem) {
  std::vector<FileSecurityEntry> parsed;
  // A store without entries has its header: an empty file is one cut to nothing (a
  // truncation, a copy to a full disk), whose entries are lost, not absent.
  if (text.empty()) {
    problem = "the file is empty";
    return false;
  }
  // Stores written before the header existed are read by their lines and get it on
  // their next change.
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
