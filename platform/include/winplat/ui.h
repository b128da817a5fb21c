// The user-interface side of the testing API: a test acts as the user of the headless
// window system (keyboard, mouse, scripts), tells message boxes what to answer and
// reads back what the windows show. Layer-only: product code never includes this header.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "win/user.h"
#include "winplat/control_info.h"
#include "winplat/draw.h"

namespace winplat {

// What an idle driver is told: the innermost modal dialog (NULL outside any) with its
// caption, how many modal runs the thread is in, and how many times this run has
// gone idle (1 the first time).
struct ModalContext {
  HWND window = nullptr;
  std::string caption;
  int depth = 0;
  unsigned idleCalls = 0;
};

enum KeyModifiers : unsigned { kNoModifiers = 0, kShift = 1, kControl = 2, kAlt = 4 };

// The window property where "uxtheme.dll" keeps a dialog's texture flags.
inline constexpr char kThemeTextureProperty[] = "winplat.ThemeTexture";

// The clipboard as a test reads it: the window holding it open (`open` also for a null
// window), the window that owns its data, and its CF_TEXT text (bytes up to the
// terminator) when it has some.
struct ClipboardInfo {
  bool open = false;
  HWND openedBy = nullptr;
  HWND owner = nullptr;
  std::optional<std::string> text;
};

class UiDriver {
 public:
  // Message boxes answer with these button ids (IDYES, IDNO ...), one each, in order,
  // before any line of ROOT/ui-script.txt; appended to what is still queued.
  void AnswerMessageBoxes(const std::vector<int>& answers);
  // Layer side: the next queued message-box answer, used up; nullopt when none is left.
  std::optional<int> TakeMessageBoxAnswer();

  // The folder browser (SHBrowseForFolderA) answers with these, one each, in order,
  // before any `browse` line of ROOT/ui-script.txt: a folder, or nullopt to cancel.
  void AnswerBrowse(const std::optional<std::string>& folder);
  // The open-file dialog (GetOpenFileNameA) answers with these, one each, in order,
  // before any `openfile` line of ROOT/ui-script.txt: a file's path, or nullopt to
  // cancel.
  void AnswerOpenFile(const std::optional<std::string>& file);
  // Layer side: the next answer for a browser or open-file dialog with this title,
  // used up (the queue's, else the script's); `answered` false when neither has one.
  // `how` says where it came from, for the transcript.
  struct PathAnswer {
    bool answered = false;
    std::optional<std::string> path;
    std::string how;
  };
  PathAnswer TakeBrowseAnswer(const std::string& title);
  PathAnswer TakeOpenFileAnswer(const std::string& title);

  // Acting. Each posts what a keyboard or mouse would and then pumps until idle.
  // Click at the centre of the client area, or at client coordinates (outside the
  // client area: the frame, such as the close box), modifiers held around it
  // (Ctrl+click: kControl).
  void Click(HWND window);
  void Click(HWND window, int x, int y, unsigned modifiers = kNoModifiers);
  // Two clicks at one point: press, release, then WM_LBUTTONDBLCLK for a class with
  // CS_DBLCLKS (else a second WM_LBUTTONDOWN) and the release.
  void DoubleClick(HWND window);
  void DoubleClick(HWND window, int x, int y);
  void MoveTo(HWND window, int x, int y);
  // The left button pressed or released at client coordinates, the pointer moved
  // there first: a drag is ButtonDown, MoveTo ..., ButtonUp.
  void ButtonDown(HWND window, int x, int y);
  void ButtonUp(HWND window, int x, int y);
  // The wheel rolled by `delta` (WHEEL_DELTA a notch away from the user, negative
  // towards), modifiers held around it, with the pointer over the window: where it is
  // when already in the client area, else moved to its centre. As on Windows,
  // WM_MOUSEWHEEL goes to the focus window (else the active window): the delta in
  // HIWORD(wParam), MK_ keys in LOWORD, the pointer's screen position in lParam; a
  // child that leaves it to DefWindowProcA passes it to its parent.
  void Wheel(HWND window, int delta, unsigned modifiers = kNoModifiers);
  // A key with modifiers held around it: Press(VK_TAB, kShift).
  void Press(UINT key, unsigned modifiers = kNoModifiers);
  // Characters as typed on the keyboard (a character no key types arrives as WM_CHAR).
  void Type(const std::string& text);
  // Alt with a character's key: Alt('q'), Alt('Q') (with Shift).
  void Alt(char character);

  // Reading back, without counting as activity of the program.
  // A descendant by control id, or by class name (any case) or else window text
  // ("&" mnemonics ignored); NULL when none.
  HWND FindChild(HWND parent, int id);
  HWND FindChild(HWND parent, const std::string& classOrText);
  std::string Text(HWND window);
  UINT Checked(HWND window);
  bool Enabled(HWND window);
  bool Visible(HWND window);
  HWND Focus();
  RECT Rect(HWND window);  // screen coordinates
  // What the window was drawn with and still shows, pending painting first: its frame
  // (entries marked nonClient, window coordinates) and its client area (client
  // coordinates). What an entry shows past the frame or client area (drawn there, or
  // left there by a window that shrank) no picture shows.
  std::vector<DrawEntry> DrawLog(HWND window);
  // The common controls and the rich edit, read back; `valid` false for a window of
  // another class.
  TooltipInfo Tooltip(HWND tooltip);
  ListViewInfo ListView(HWND list);
  std::vector<HeaderItemInfo> HeaderItems(HWND header);
  TreeViewInfo TreeView(HWND tree);
  TabInfo Tabs(HWND tab);
  RichEditInfo RichEdit(HWND edit);
  // The colour of a pixel of the client area's surface (client coordinates), pending
  // painting first; CLR_INVALID outside it.
  COLORREF Pixel(HWND window, int x, int y);
  // The flags EnableThemeDialogTexture gave the window; 0 when none.
  DWORD ThemeTexture(HWND window);

  ClipboardInfo Clipboard();
  // Puts the text on the clipboard (nullopt: empties it) as another program would, with
  // no owner; false while a window holds the clipboard open.
  bool SetClipboardText(const std::optional<std::string>& text);

  // Running. The driver is called whenever a loop of the thread has nothing left to
  // do: a modal run, or GetMessageA of a host loop. A driver that does nothing there
  // stalls the loop ("modal loop stalled: <caption>", the dialog ends with IDCANCEL).
  // An empty function removes it.
  void OnIdle(std::function<void(ModalContext&)> driver);
  // Processes every queued message, paint and due timer (each timer once) as a host
  // loop does: IsDialogMessageA for messages of a dialog, else Translate/Dispatch.
  void PumpUntilIdle();
  // Adds lines in the grammar of ROOT/ui-script.txt, taken before the file's:
  //   dialog "<caption>": click 1006; settext 1001 "C:\X"; type "abc"; press enter; alt y
  //   messagebox "<caption>": yes
  //   browse "<title>": "C:\Data"         (or: cancel)
  //   openfile "<title>": "C:\Data\a.txt" (or: cancel)
  // Each dialog line serves the first idle modal run with that caption (any, without
  // one) once; message-box lines answer as the file's do.
  void RunScript(const std::string& text);
};

// The driver of the current machine; its queues are emptied when the machine changes.
UiDriver& Ui();

}  // namespace winplat
