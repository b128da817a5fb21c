// Command lines: the Windows rules that split one into arguments, the quoting that
// joins arguments into one, and GetCommandLineW.
#include "winplat/command_line.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "win/win.h"
#include "winplat/machine.h"
#include "winplat/paths.h"

namespace winplat {

std::vector<std::u16string> SplitCommandLine(const std::u16string& line) {
  std::vector<std::u16string> arguments;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == u' ' || line[i] == u'\t')) ++i;
    if (i >= line.size()) break;
    std::u16string argument;
    bool quoted = false;
    for (; i < line.size(); ++i) {
      char16_t c = line[i];
      if (!quoted && (c == u' ' || c == u'\t')) break;
      if (c == u'\\') {
        size_t end = line.find_first_not_of(u'\\', i);
        if (end == std::u16string::npos) end = line.size();
        const size_t slashes = end - i;
        if (end < line.size() && line[end] == u'"') {
          // 2n backslashes and a quote: n backslashes, and the quote acts; 2n+1: a quote.
          argument.append(slashes / 2, u'\\');
          if (slashes % 2) argument += u'"';
          i = slashes % 2 ? end : end - 1;
        } else {
          argument.append(slashes, u'\\');
          i = end - 1;
        }
        continue;
      }
      if (c == u'"') {
        if (quoted && i + 1 < line.size() && line[i + 1] == u'"') {
          argument += u'"';  // a doubled quote inside quotes is one quote
          ++i;
        } else {
          quoted = !quoted;
        }
        continue;
      }
      argument += c;
    }
    arguments.push_back(argument);
  }
  return arguments;
}

std::u16string QuoteCommandArgument(const std::u16string& argument) {
  if (!argument.empty() && argument.find_first_of(u" \t\"") == std::u16string::npos) return argument;
  std::u16string out = u"\"";
  size_t slashes = 0;
  for (char16_t c : argument) {
    if (c == u'\\') {
      ++slashes;
    } else if (c == u'"') {
      out.append(slashes + 1, u'\\');
      slashes = 0;
    } else {
      slashes = 0;
    }
    out += c;
  }
  out.append(slashes, u'\\');  // doubled before the closing quote
  return out + u"\"";
}

}  // namespace winplat

namespace {

// The process's command line: WINPLAT_CMDLINE, else the Linux arguments quoted, the
// program named by its Windows path as GetModuleFileNameA gives it (a host path such
// as "/usr/bin/x" would read as an option to a program that takes "/" for one).
std::u16string& ProcessLine() {
  static std::u16string* const line = [] {
    if (const char* exact = std::getenv("WINPLAT_CMDLINE")) return new std::u16string(winplat::HostToWide(exact));
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::u16string joined;
    std::string all = bytes.str(), argument;
    for (size_t start = 0; start < all.size();) {
      size_t end = all.find('\0', start);
      if (end == std::string::npos) end = all.size();
      std::string word = all.substr(start, end - start);
      if (start == 0) {
        char image[4096];
        const ssize_t n = readlink("/proc/self/exe", image, sizeof image - 1);
        if (n > 0) word = winplat::HostToWindowsPath(std::string(image, static_cast<size_t>(n)));
      } else {
        joined += u' ';
      }
      joined += winplat::QuoteCommandArgument(winplat::HostToWide(word));
      start = end + 1;
    }
    return new std::u16string(joined);
  }();
  return *line;
}

}  // namespace

void winplat::SetProcessCommandLine(const std::u16string& line) { ProcessLine() = line; }

LPWSTR WINAPI GetCommandLineW() { return ProcessLine().data(); }
