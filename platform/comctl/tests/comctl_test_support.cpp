/*
 * Builds a bare in-memory dialog for the controls' tests and records every WM_NOTIFY it receives
 * as one text line in Log(), so a test can compare what a control sent with a list of expected
 * strings. MakeDialog must come first: it clears the log and installs the answer that DialogProc
 * consults, and SetAnswer may swap that answer mid-test. Describe turns each notification into
 * "NAME id N" plus fields read from the structure its code implies, Only filters those lines by
 * name, and Child creates controls that share the dialog's font.
 */
#include "comctl_test_support.h"

#include <cstdint>
#include <cstdio>
#include <map>

namespace cctest {

namespace {

// The single answer DialogProc uses for every notification of every dialog, so the latest
// MakeDialog or SetAnswer wins.
Answer g_answer;

// Appends fields from the larger structure that begins with this header, chosen by the code;
// states print in hex, so row 1 going from state image 1 to 2 reads "LVN_ITEMCHANGED id 100 row 1
// 1000->2000".
std::string Describe(NMHDR* header) {
  std::string line = Name(header->code) + " id " + std::to_string(header->idFrom);
  switch (header->code) {
    case LVN_ITEMCHANGING:
    case LVN_ITEMCHANGED: {
      auto* change = reinterpret_cast<NMLISTVIEW*>(header);
      char buffer[64];
      std::snprintf(buffer, sizeof buffer, " row %d %X->%X", change->iItem, change->uOldState, change->uNewState);
      line += buffer;
      break;
    }
    case LVN_KEYDOWN:
      line += " key " + std::to_string(reinterpret_cast<NMLVKEYDOWN*>(header)->wVKey);
      break;
    case HDN_ITEMCLICKA:
      line += " item " + std::to_string(reinterpret_cast<NMHEADERA*>(header)->iItem);
      break;
    case TVN_SELCHANGINGA:
    case TVN_SELCHANGEDA:
      line += " action " + std::to_string(reinterpret_cast<NMTREEVIEWA*>(header)->action);
      break;
    case NM_CLICK:
    case NM_DBLCLK: {
      // The list view's carry what was hit; the tree view's are bare.
      char name[32] = {};
      // NM_CLICK and NM_DBLCLK carry the same code from any control, so the sender's class decides
      // whether the header may be read as NMITEMACTIVATE; other senders get only the name and id.
      GetClassNameA(header->hwndFrom, name, sizeof name);
      if (std::string(name) != WC_LISTVIEWA) break;
      auto* hit = reinterpret_cast<NMITEMACTIVATE*>(header);
      char buffer[96];
      std::snprintf(buffer, sizeof buffer, " row %d column %d at %ld,%ld keys %u", hit->iItem, hit->iSubItem,
                    static_cast<long>(hit->ptAction.x), static_cast<long>(hit->ptAction.y), hit->uKeyFlags);
      line += buffer;
      break;
    }
    case NM_CUSTOMDRAW:
      line += " stage " + std::to_string(reinterpret_cast<NMCUSTOMDRAW*>(header)->dwDrawStage) + " item " +
              std::to_string(reinterpret_cast<NMCUSTOMDRAW*>(header)->dwItemSpec);
      break;
    default:
      break;
  }
  return line;
}

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM, LPARAM lParam) {
  // TRUE on WM_INITDIALOG accepts the default focus; every message other than WM_NOTIFY is
  // reported as unhandled.
  if (message != WM_NOTIFY) return message == WM_INITDIALOG ? TRUE : FALSE;
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  // Logged before the answer runs, so a refused notification still appears in the log.
  Log().push_back(Describe(header));
  const LRESULT result = g_answer ? g_answer(header) : 0;
  // A dialog procedure's return only says the message was handled; the notification's own result
  // must go in DWLP_MSGRESULT, which is how a nonzero answer such as a refused LVN_ITEMCHANGING
  // reaches the control.
  SetWindowLongPtrA(dialog, DWLP_MSGRESULT, result);
  return TRUE;
}

}  // namespace

std::vector<std::string>& Log() {
  // One log for the whole process; MakeDialog and the tests clear it between steps.
  static std::vector<std::string> log;
  return log;
}

void SetAnswer(Answer answer) { g_answer = std::move(answer); }

HWND MakeDialog(Answer answer) {
  SetAnswer(std::move(answer));
  Log().clear();
  // DLGTEMPLATE, then no menu, the default class, the title "cc", the font.
  static std::vector<uint16_t> words;
  // Rebuilt on each call; the first words are the style and the extended style.
  words.clear();
  // Stores a DWORD as two words, low word first.
  auto dword = [](DWORD d) {
    words.push_back(static_cast<uint16_t>(d & 0xFFFF));
    words.push_back(static_cast<uint16_t>(d >> 16));
  };
  dword(WS_POPUP | WS_CAPTION | WS_VISIBLE | DS_SETFONT);
  dword(0);
  // Item count 0, position 0,0 and size 300 x 200 dialog units.
  for (uint16_t w : {0, 0, 0, 300, 200}) words.push_back(w);
  words.push_back(0);
  words.push_back(0);
  for (char16_t c : std::u16string(u"cc")) words.push_back(c);
  words.push_back(0);
  // The point size, present because DS_SETFONT is in the style.
  words.push_back(8);
  for (char16_t c : std::u16string(u"MS Shell Dlg")) words.push_back(c);
  words.push_back(0);
  return CreateDialogIndirectParamA(nullptr, reinterpret_cast<LPCDLGTEMPLATEA>(words.data()), nullptr, DialogProc, 0);
}

std::vector<std::string> Only(const std::vector<std::string>& names) {
  std::vector<std::string> out;
  for (const std::string& line : Log())
    for (const std::string& name : names)
      if (line.compare(0, name.size() + 1, name + " ") == 0) out.push_back(line);
  return out;
}

std::string Name(UINT code) {
  static const std::map<UINT, std::string> names = {{LVN_ITEMCHANGING, "LVN_ITEMCHANGING"},
                                                    {LVN_ITEMCHANGED, "LVN_ITEMCHANGED"},
                                                    {LVN_KEYDOWN, "LVN_KEYDOWN"},
                                                    {HDN_ITEMCLICKA, "HDN_ITEMCLICKA"},
                                                    {TVN_SELCHANGINGA, "TVN_SELCHANGINGA"},
                                                    {TVN_SELCHANGEDA, "TVN_SELCHANGEDA"},
                                                    {TVN_GETDISPINFOA, "TVN_GETDISPINFOA"},
                                                    {TCN_SELCHANGING, "TCN_SELCHANGING"},
                                                    {TCN_SELCHANGE, "TCN_SELCHANGE"},
                                                    {TTN_GETDISPINFOA, "TTN_GETDISPINFOA"},
                                                    {NM_CUSTOMDRAW, "NM_CUSTOMDRAW"},
                                                    {NM_DBLCLK, "NM_DBLCLK"},
                                                    {NM_CLICK, "NM_CLICK"},
                                                    {NM_SETFOCUS, "NM_SETFOCUS"},
                                                    {NM_KILLFOCUS, "NM_KILLFOCUS"}};
  auto it = names.find(code);
  // Codes missing from the table print as a signed decimal number.
  return it != names.end() ? it->second : std::to_string(static_cast<int>(code));
}

HWND Child(HWND parent, const char* className, DWORD style, int x, int y, int width, int height, int id) {
  HWND child = CreateWindowExA(0, className, "", WS_CHILD | WS_VISIBLE | style, x, y, width, height, parent,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  // Copies the parent's font without a redraw; when creation fails nothing is sent and null is
  // returned.
  if (child) SendMessageA(child, WM_SETFONT, SendMessageA(parent, WM_GETFONT, 0, 0), FALSE);
  return child;
}

}  // namespace cctest
