// A Windows command line split into words and options ("-name" or "-name=value"), each
// option asked for by name; what nobody asked for can then be reported as an error.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "VoRarEzu/exceptions.h"
#include "VoRarEzu/text/text.h"

class CmdLine {
 public:
  // Flags of the constructor.
  static constexpr int kBackslashEscapes = 1;   // a backslash escapes a backslash or a double quote
  static constexpr int kDoubledQuotes = 2;      // inside a token "" gives one double quote
  static constexpr int kSlashOptions = 4;       // a token starting with '/' is an option too
  static constexpr int kCaseSensitive = 0x100;  // option names compared with regard to case
  static constexpr int kWipe = 0x1000;          // the caller's line and every copy overwritten with zeros

  // Where a token lies in the wide line: its first unit and the one after it.
  struct Position {
    int start = 0;
    int end = -1;
  };

  // A malformed command line; its text is narrow, in the ANSI code page.
  class Err : public TException {
   public:
    explicit Err(const CodePageText& message) : TException(message) {}
    explicit Err(const std::string& message);
  };

  // The line in any form; both a narrow (ANSI code page) and a wide copy are kept.
  // With kWipe the caller's line is overwritten with zeros once copied.
  CmdLine(WCHAR* line, int flags);
  CmdLine(char* line, int flags);
  CmdLine(Utf16Text& line, int flags);
  CmdLine(CodePageText& line, int flags);
  CmdLine(const CmdLine&) = delete;
  CmdLine& operator=(const CmdLine&) = delete;
  // With kWipe the wide line and every token's name and value are zeroed first.
  virtual ~CmdLine();

  // "?", "h" or "help" given as an option without a value; nothing is marked.
  bool IsHelpRequested();

  // Lookups. Each answers false, and marks nothing, for what is missing or excluded;
  // `pos` (when not null) gets the token's place, `mark` marks what was found as used.
  // True for an option given without '='.
  bool HasOption(const Utf16Text& name, Position* pos = nullptr, bool mark = false);
  bool HasOption(const char* name, Position* pos = nullptr, bool mark = false);
  // True for an option given with '='; `value` gets what follows the first '='.
  bool GetOptionValue(const Utf16Text& name, Utf16Text& value, Position* pos = nullptr, bool mark = false);
  bool GetOptionValue(const char* name, CodePageText& value, Position* pos = nullptr, bool mark = false);
  // The value as a decimal number (_wtol: 0 when it starts with no digit).
  bool GetOptionValue(const char* name, LONG& value, Position* pos = nullptr, bool mark = false);
  // The first token, when it is a word (the program path of a process).
  bool GetCommand(Utf16Text& command, Position* pos = nullptr, bool mark = false);
  bool GetCommand(CodePageText& command, Position* pos = nullptr, bool mark = false);
  // The i-th word (the command counts as word 0).
  bool GetWord(unsigned index, Utf16Text& word, Position* pos = nullptr, bool mark = false);
  bool GetWord(unsigned index, CodePageText& word, Position* pos = nullptr, bool mark = false);
  // The options in name order; false at the end, and, staying there, at an excluded one.
  bool FirstOption(Utf16Text& name, bool& hasValue, Utf16Text& value, Position* pos = nullptr, bool mark = false);
  bool NextOption(Utf16Text& name, bool& hasValue, Utf16Text& value, Position* pos = nullptr, bool mark = false);
  bool FirstOption(CodePageText& name, bool& hasValue, CodePageText& value, Position* pos = nullptr, bool mark = false);
  bool NextOption(CodePageText& name, bool& hasValue, CodePageText& value, Position* pos = nullptr, bool mark = false);

  // Excludes every token that meets the range (either end first); how many it excluded.
  int ExcludeRange(const Position& range);
  // Throws Err "Invalid command: <word>." when the first token is a word neither used
  // nor excluded.
  void CheckNoCommand();
  // Throws Err with one line for each word (the first only with `includeFirst`) and
  // then each option, in name order, that is neither used nor excluded:
  // "Invalid command option: <word>." and "Invalid command parameter: -<name>[=<value>].",
  // joined by line feeds.
  void CheckAllUsed(bool includeFirst);

  const Utf16Text& WideLine() const { return m_line; }

 private:
  struct Token {
    int m_start = 0;
    int m_end = -1;
    bool m_used = false;
    bool m_excluded = false;
    std::u16string m_name;
    bool m_hasValue = false;
    std::u16string m_value;
  };
  // Option names in the order of the flags' comparison.
  struct NameOrder {
    bool caseSensitive = false;
    bool operator()(const std::u16string& a, const std::u16string& b) const;
  };
  typedef std::map<std::u16string, int, NameOrder> OptionMap;

  void Init(int flags);
  void Tokenize();
  void AddToken(int start, int end);
  Token* FindOption(const std::u16string& name);
  bool Found(Token& token, Position* pos, bool mark);
  bool CurrentOption(Utf16Text& name, bool& hasValue, Utf16Text& value, Position* pos, bool mark);

  int m_flags;
  CodePageText m_lineNarrow;
  Utf16Text m_line;
  std::vector<int> m_words;
  std::vector<Token> m_tokens;
  OptionMap m_options;
  OptionMap::iterator m_lookupCursor;
  OptionMap::iterator m_optionCursor;
};
