/*
 * These tests check the order in which MessageBoxA takes its answers: first the queue, then
 * ROOT/ui-script.txt, then the box's default button. They read the transcript's "MessageBoxAnswer"
 * entries (the id, then where it came from) and its "MessageBox" entries. Each test builds a
 * FreshMachine, whose reset empties the queue and the script state, so no answers carry over
 * between tests. The script file is read when the first box falls through to it, so it must be
 * written before that box.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "win/win.h"
#include "winplat/testing.h"
#include "winplat/transcript.h"
#include "winplat/ui.h"

namespace messagebox_test {

namespace {

using winplat::testing::FreshMachine;

// The answer records of every box since the transcript was last cleared, in order.
std::vector<std::string> Answers() { return winplat::Transcript().Texts("MessageBoxAnswer"); }

void WriteScript(const FreshMachine& machine, const std::string& text) {
  // The temporary stream is flushed and closed at the end of this statement, so the file is
  // complete before any box reads it.
  std::ofstream(machine.Root() + "/ui-script.txt") << text;
}

TEST(MessageBox, UnscriptedBoxesTakeTheirDefaultButton) {
  struct Case {
    UINT type;
    int answer;
  } cases[] = {
      {MB_OK, IDOK},
      {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
      {MB_OKCANCEL | MB_DEFBUTTON3, IDOK},  // no third button: the first
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3 | MB_ICONERROR, IDIGNORE},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
      {MB_YESNO | MB_ICONQUESTION, IDYES},
      {MB_YESNO | MB_DEFBUTTON2, IDNO},
      {MB_RETRYCANCEL, IDRETRY},
      {MB_CANCELTRYCONTINUE | MB_DEFBUTTON2, IDTRYAGAIN},
      {MB_CANCELTRYCONTINUE | MB_DEFBUTTON3, IDCONTINUE},
  };
  FreshMachine machine;
  for (const Case& c : cases) {
    // Cleared for each case, so that Answers() holds only this box's record.
    winplat::Transcript().Clear();
    EXPECT_EQ(MessageBoxA(nullptr, "text", "caption", c.type), c.answer) << std::hex << c.type;
    EXPECT_EQ(Answers(), std::vector<std::string>{std::to_string(c.answer) + " unscripted"}) << std::hex << c.type;
  }
}

TEST(MessageBox, QueuedAnswersComeFirstThenTheScriptThenTheDefault) {
  FreshMachine machine;
  WriteScript(machine,
              "# answers for the run\n"
              "dialog \"Setup\": click 1\n"
              "messagebox \"Other\": cancel\n"
              "messagebox: No\n"
              "\n"
              "messagebox \"Setup\": retry\n"
              "messagebox: maybe\n"
              "messagebox yes\n");
  winplat::Ui().AnswerMessageBoxes({IDYES});
  const UINT yesNo = MB_YESNO | MB_DEFBUTTON1;
  EXPECT_EQ(MessageBoxA(nullptr, "1", "Setup", yesNo), IDYES);                             // the queue
  EXPECT_EQ(MessageBoxA(nullptr, "2", "Setup", yesNo), IDNO);                              // any caption
  EXPECT_EQ(MessageBoxA(nullptr, "3", "Setup", MB_RETRYCANCEL | MB_DEFBUTTON2), IDRETRY);  // its caption
  EXPECT_EQ(MessageBoxA(nullptr, "4", "Setup", yesNo), IDYES);                             // "maybe"
  EXPECT_EQ(MessageBoxA(nullptr, "5", "Other", MB_OKCANCEL), IDCANCEL);
  EXPECT_EQ(MessageBoxA(nullptr, "6", "Other", MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL);  // script used up
  EXPECT_EQ(Answers(), (std::vector<std::string>{
                           "6 queued",
                           "7 scripted",
                           "4 scripted",
                           "6 unscripted: the script's \"maybe\" names no button",
                           "2 scripted",
                           "2 unscripted",
                       }));
  auto boxes = winplat::Transcript().Texts("MessageBox");
  ASSERT_EQ(boxes.size(), 6u);
  EXPECT_EQ(boxes[0], "Setup | 1 | 0x00000004");
  EXPECT_EQ(winplat::Transcript().Texts("UiScript"), std::vector<std::string>{"line 8 not understood: messagebox yes"});
}

TEST(MessageBox, AnAnswerThatIsNoButtonOfTheBoxIsNotTaken) {
  FreshMachine machine;
  winplat::Ui().AnswerMessageBoxes({IDNO, IDOK});
  // Queued IDNO is not a button of MB_OK, so the box gives IDOK. The next box gets IDOK, which
  // MB_YESNO lacks, so it takes DEFBUTTON2, IDNO. Both queued answers are consumed.
  EXPECT_EQ(MessageBoxA(nullptr, "text", "caption", MB_OK), IDOK);
  EXPECT_EQ(MessageBoxA(nullptr, "text", "caption", MB_YESNO | MB_DEFBUTTON2), IDNO);
  EXPECT_EQ(Answers(), (std::vector<std::string>{"1 unscripted: 7 is not a button of the box",
                                                 "7 unscripted: 1 is not a button of the box"}));
}

TEST(MessageBox, ANewMachineForgetsTheQueue) {
  {
    // This machine ends with the scope. The new machine's reset drops the queued IDNO, so the box
    // gives its default, IDYES.
    FreshMachine machine;
    winplat::Ui().AnswerMessageBoxes({IDNO});
  }
  FreshMachine machine;
  EXPECT_EQ(MessageBoxA(nullptr, "text", "caption", MB_YESNO), IDYES);
}

}  // namespace

}  // namespace messagebox_test
