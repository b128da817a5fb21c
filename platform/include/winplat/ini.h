// The layer's own INI text (machine.ini, programs.ini): [section] lines, key=value
// lines, ';' comments. Layer-only: product code never includes this header.
// Sections and keys compare without case and keep their order and spelling.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace winplat {

class Ini {
 public:
  // Later lines override earlier ones. Both parses skip a UTF-8 byte order mark at the
  // start of the text.
  void Parse(const std::string& text);
  // Parse that takes only lines Format could have written (blank lines and ';' or '#'
  // comments aside): "[name]", and "key=value" below one, each key once in its section
  // (a section named again goes on); no control byte but the tab (and CR before LF). ""
  // or the first line that is not such a line, and why; the content is then left as it
  // was.
  std::string ParseStrictly(const std::string& text);
  std::string Format() const;

  bool HasSection(const std::string& section) const;
  bool Has(const std::string& section, const std::string& key) const;
  std::string Get(const std::string& section, const std::string& key) const;
  void Set(const std::string& section, const std::string& key, const std::string& value);
  std::vector<std::string> Keys(const std::string& section) const;

 private:
  struct Section {
    std::string name;
    std::vector<std::pair<std::string, std::string>> values;
  };
  Section* Find(const std::string& section);
  const Section* Find(const std::string& section) const;
  std::vector<Section> m_sections;
};

bool EqualNoCase(const std::string& a, const std::string& b);

}  // namespace winplat
