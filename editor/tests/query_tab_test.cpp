// The Query tab over HalvernCfg's default tree: echo, answers and errors in their
// colours, and the history.
#include <gtest/gtest.h>

#include "editor/control_text.h"
#include "editor/query_tab.h"
#include "settings_host.h"
#include "winplat/testing.h"
#include "winplat/ui.h"

namespace query_tab_test {

namespace {

using winplat::Ui;
using winplat::testing::FreshMachine;

class QueryTabTest : public ::testing::Test {
 protected:
  // Opens the window on the default tree, switches it to the Query tab and pumps until idle, so
  // every test starts with the tab shown and its input ready.
  QueryTabTest() {
    m_host.Open();
    SendMessageA(m_host.Window(), WM_COMMAND, MAKEWPARAM(1, 1), 0);  // Alt+Q
    Ui().PumpUntilIdle();
  }
  HWND Input() const { return m_host.State().m_queryInput; }
  // Focus goes to the input first so that the typed keys and the Return land in it rather than in
  // whichever control had focus.
  void Enter(const std::string& line) {
    SetFocus(Input());
    Ui().Type(line);
    Ui().Press(VK_RETURN);
  }
  // The results after the first line, each a run: text, bold, colour.
  struct Run {
    std::string text;
    bool bold;
    COLORREF color;
    bool operator==(const Run& other) const { return text == other.text && bold == other.bold && color == other.color; }
  };
  // Walks the rich edit's formatting runs and returns one Run per span of the results pane, in
  // order.
  std::vector<Run> Runs() {
    const winplat::RichEditInfo info = Ui().RichEdit(m_host.Store().Window().m_queryResults);
    std::vector<Run> runs;
    for (const winplat::RichRunInfo& run : info.runs) {
      // The banner is 25 characters plus its "\r", 26 in all, so any run starting before offset 26
      // is part of the banner and is skipped.
      if (run.start < 26) continue;  // "Results will appear here.\r"
      runs.push_back({info.text.substr(static_cast<size_t>(run.start), static_cast<size_t>(run.length)), run.bold,
                      run.autoColor ? 0 : run.color});
    }
    return runs;
  }

  // Declared before m_host, so the fresh machine exists before the host builds its store and
  // windows, and outlives them on destruction.
  FreshMachine m_machine;
  SettingsHost m_host;
};

TEST_F(QueryTabTest, StartsWithThePromptAndTheBanner) {
  EXPECT_EQ(Ui().Text(Input()), "type \"q\" for help");
  const winplat::RichEditInfo info = Ui().RichEdit(m_host.Store().Window().m_queryResults);
  EXPECT_EQ(info.text, "Results will appear here.\r");
  EXPECT_EQ(info.background, RGB(245, 244, 235));
}

TEST_F(QueryTabTest, EchoAnswersAndErrors) {
  const COLORREF red = RGB(255, 50, 0);
  // Clears the prompt text so that the typed line is the whole input.
  SetWindowTextA(Input(), "");
  Enter("q server.omitVersion");
  Enter("server.omitVersion 1");
  Enter("nonsense 1");
  Enter("q server.acceptDelayMs");
  const std::vector<Run> runs = Runs();
  const std::vector<Run> expected = {
      {"> q server.omitVersion\r", true, 0},
      {"false\r", false, 0},
      {"> server.omitVersion 1\r", true, 0},
      {"\r", false, red},  // a successful instruction answers nothing
      {"> nonsense 1\r", true, 0},
      {"MemberMapEvaluator: Input 'nonsense 1': No member named 'nonsense' was found\r", false, red},
      {"> q server.acceptDelayMs\r", true, 0},
      {"200\r", false, 0},
  };
  // Asserting the sizes first keeps the indexed comparisons below in range.
  ASSERT_EQ(runs.size(), expected.size());
  for (size_t i = 0; i < runs.size(); ++i) {
    EXPECT_EQ(runs[i].text, expected[i].text) << i;
    EXPECT_EQ(runs[i].bold, expected[i].bold) << i;
    EXPECT_EQ(runs[i].color, expected[i].color) << i;
  }
  // After each Return the input is emptied for the next line.
  EXPECT_EQ(Ui().Text(Input()), "");
}

TEST_F(QueryTabTest, FailedInstructionKeepsTheEarlierState) {
  const SettingsWindowState& w = m_host.Store().Window();
  SetWindowTextA(Input(), "");
  Enter("nonsense 1");
  // A failure before any change leaves the window unmodified and OK stays disabled.
  EXPECT_FALSE(w.m_modified);
  EXPECT_FALSE(IsWindowEnabled(w.m_okButton));
  Enter("server.omitVersion 1");
  EXPECT_TRUE(w.m_modified);
  Enter("nonsense 2");
  EXPECT_TRUE(w.m_modified);
  EXPECT_TRUE(IsWindowEnabled(w.m_okButton));
  // A query changes nothing.
  Enter("q nonsense");
  EXPECT_TRUE(w.m_modified);
}

TEST_F(QueryTabTest, QAloneShowsTheGeneralHelp) {
  SetWindowTextA(Input(), "");
  Enter("q");
  const std::vector<Run> runs = Runs();
  ASSERT_EQ(runs.size(), 2u);
  WString help = RootEvaluator::GeneralHelpText();
  // The help text is converted to the ANSI code page because the pane's text is read back as
  // narrow text.
  std::string narrow = CodePageText(help, GetACP()).Str();
  // The pane keeps paragraphs as "\r".
  std::string shown;
  // A "\r\n" pair becomes a single "\r" and a lone "\n" becomes "\r", so "a\r\nb\nc" becomes
  // "a\rb\rc".
  for (size_t i = 0; i < narrow.size(); ++i) {
    if (narrow[i] == '\r' && i + 1 < narrow.size() && narrow[i + 1] == '\n') continue;
    shown += narrow[i] == '\n' ? '\r' : narrow[i];
  }
  // Like every answer, the help run ends with one more "\r".
  EXPECT_EQ(runs[1].text, shown + "\r");
  EXPECT_EQ(runs[1].color, 0u);
}

TEST_F(QueryTabTest, History) {
  SetWindowTextA(Input(), "");
  Ui().Press(VK_UP);  // nothing yet
  EXPECT_EQ(Ui().Text(Input()), "");
  for (const char* line : {"q a", "q b", "q a"}) Enter(line);
  const SettingsWindowState& w = m_host.Store().Window();
  // The repeated "q a" is stored only once, as the newest entry, so the history holds "q b" and
  // then "q a".
  ASSERT_EQ(w.m_history.size(), 2u);
  EXPECT_EQ(w.m_history[0], u"q b");
  EXPECT_EQ(w.m_history[1], u"q a");
  Ui().Press(VK_UP);
  EXPECT_EQ(Ui().Text(Input()), "q a");
  Ui().Press(VK_UP);
  EXPECT_EQ(Ui().Text(Input()), "q b");
  Ui().Press(VK_UP);  // stays at the oldest
  EXPECT_EQ(Ui().Text(Input()), "q b");
  // Recalling a line puts the caret at its end: "q b" has three characters, so the selection is
  // empty at 3.
  DWORD start = 0, end = 0;
  SendMessageA(Input(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 3u);
  EXPECT_EQ(end, 3u);
  Ui().Press(VK_DOWN);
  EXPECT_EQ(Ui().Text(Input()), "q a");
  Ui().Press(VK_DOWN);  // past the newest: empty
  EXPECT_EQ(Ui().Text(Input()), "");
  Ui().Press(VK_DOWN);
  EXPECT_EQ(Ui().Text(Input()), "");
  // One step past the newest entry, the position equals the history's size of 2 and the input is
  // empty.
  EXPECT_EQ(w.m_historyPos, 2);
  Ui().Press(VK_UP);
  EXPECT_EQ(Ui().Text(Input()), "q a");
  Ui().Press(VK_ESCAPE);
  EXPECT_EQ(Ui().Text(Input()), "");
  // "qa" is an instruction, not a query.
  Enter("qa 1");
  EXPECT_FALSE(w.m_modified);
}

// A line outside the ANSI code page runs as it is shown, and comes back from the
// history whole.
TEST_F(QueryTabTest, LinesKeepTextOutsideTheAnsiCodePage) {
  const WString line = u"session.bannerFile \"\x41F\x440\x438\x432\x435\x442\"";
  SetFocus(Input());
  // The wide text is set directly so the characters outside the ANSI code page reach the control
  // unchanged.
  SetWindowTextW(Input(), line.c_str());
  Ui().Press(VK_RETURN);
  ExpressionResult value;
  // Reads the stored value back through the root in query context, to show that the instruction
  // ran on the full wide text.
  m_host.Root().Evaluate(u"session.bannerFile", value, RootEvaluator::kQueryContext);
  EXPECT_EQ(value.m_text, u"\x41F\x440\x438\x432\x435\x442");
  Ui().Press(VK_UP);
  EXPECT_EQ(ControlText(Input()), line);
}

}  // namespace

}  // namespace query_tab_test
