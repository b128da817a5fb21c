// The editor's sources put member texts into windows and take them out through the
// wide calls only: an ANSI window-text or list-item-text call loses what the code page
// lacks. The few ANSI uses left show texts that are no member text; each is listed
// here with its reason, and a listed use that is gone fails too, so the list stays
// as short as the code.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "testing/source_tree.h"

namespace ansi_text_calls_test {

namespace {

// The calls and messages whose texts are ANSI.
const char* const kAnsiTextCalls[] = {"SetWindowTextA",     "GetWindowTextA",      "GetWindowTextLengthA",
                                      "SetDlgItemTextA",    "GetDlgItemTextA",     "LVM_SETITEMTEXTA",
                                      "LVM_GETITEMTEXTA",   "LVM_INSERTITEMA",     "GetOpenFileNameA",
                                      "SHBrowseForFolderA", "SHGetPathFromIDListA"};

using Use = std::pair<std::string, std::string>;  // file, call

// The ANSI uses allowed: texts the program itself composes, not member texts.
const std::set<Use> kAllowed = {
    // The page title and description: captions and help texts of the program.
    {"config_header.cpp", "SetWindowTextA"},
    // An entry dialog's title: the list's caption.
    {"list_page_entry.cpp", "SetWindowTextA"},
    // The page's path label, copied to the clipboard: member names, not values.
    {"path_label.cpp", "GetWindowTextA"},
    {"path_label.cpp", "GetWindowTextLengthA"},
    // The window's title as a message box's caption.
    {"window_ok.cpp", "GetWindowTextA"},
    {"window_ok.cpp", "GetWindowTextLengthA"},
    // The end of the Query tab's results, a pane of ANSI text.
    {"query_tab.cpp", "GetWindowTextLengthA"},
    // Rows sorted by the ANSI order of their texts (sort_order.h).
    {"list_sort.cpp", "LVM_GETITEMTEXTA"},
};

bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// Every use of the calls in the editor's own sources (its tests aside).
std::set<Use> AnsiTextUses() {
  std::set<Use> uses;
  for (const auto& entry : std::filesystem::directory_iterator(qtest::SourceFile("editor"))) {
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    const std::string source = text.str();
    for (const char* call : kAnsiTextCalls) {
      const std::string name = call;
      for (size_t at = source.find(name); at != std::string::npos; at = source.find(name, at + 1)) {
        const bool whole = (at == 0 || !IsNameChar(source[at - 1])) &&
                           (at + name.size() >= source.size() || !IsNameChar(source[at + name.size()]));
        if (whole) uses.insert({entry.path().filename().string(), name});
      }
    }
  }
  return uses;
}

std::string Lines(const std::set<Use>& uses) {
  std::string out;
  for (const Use& use : uses) out += "  " + use.first + ": " + use.second + "\n";
  return out;
}

TEST(AnsiTextCalls, OnlyTheListedUsesRemain) {
  const std::set<Use> uses = AnsiTextUses();
  ASSERT_FALSE(uses.empty()) << "no sources read from " << qtest::SourceFile("editor");
  std::set<Use> unlisted, gone;
  for (const Use& use : uses)
    if (kAllowed.count(use) == 0) unlisted.insert(use);
  for (const Use& use : kAllowed)
    if (uses.count(use) == 0) gone.insert(use);
  EXPECT_EQ(Lines(unlisted), "") << "ANSI text calls in the editor; use the wide ones";
  EXPECT_EQ(Lines(gone), "") << "listed uses no longer in the code; take them off the list";
}

}  // namespace

}  // namespace ansi_text_calls_test
