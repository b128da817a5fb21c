// The window manager of user32: windows and classes in tables, per-thread queues,
// focus and input state. Private to the user area.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "win/user.h"
#include "winplat/draw.h"

namespace winplat::user {

struct WindowClass {
  std::string name;
  ATOM atom = 0;
  UINT style = 0;
  WNDPROC proc = nullptr;
  int classExtra = 0;
  int windowExtra = 0;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HICON iconSmall = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  std::string menuName;
  bool system = false;
  int windows = 0;
};

// A built-in control's own state, kept by its window.
struct ControlState {
  virtual ~ControlState() = default;
};

struct ScrollBar {
  int min = 0;
  int max = 0;
  UINT page = 0;
  int pos = 0;
  bool shown = false;
  bool tracking = false;  // its thumb is being dragged, now at trackPos
  int trackPos = 0;
};

// The parts of a scroll bar under the pointer.
enum class BarPart { None, Back, Forth, PageBack, PageForth, Thumb };

// A press on a scroll bar, held: its window and bar, the part pressed and, for the
// thumb, where along it the pointer took it.
struct ScrollTrack {
  HWND window = nullptr;
  int bar = SB_VERT;
  BarPart part = BarPart::None;
  LONG grab = 0;
};

struct SystemMenu {
  HMENU handle = nullptr;
  std::vector<std::pair<UINT, UINT>> items;  // command, state (MF_GRAYED ...)
};

struct Window {
  HWND handle = nullptr;
  std::shared_ptr<WindowClass> cls;
  WNDPROC proc = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  std::string text;  // ANSI code page
  LONG_PTR id = 0;
  HINSTANCE instance = nullptr;
  HWND parent = nullptr;
  HWND owner = nullptr;
  std::vector<HWND> children;  // z-order: the first is on top (also the creation order)
  RECT rect{};                 // in the parent's client coordinates; screen for top-level
  RECT client{};               // the client area in window coordinates
  std::vector<std::pair<std::string, HANDLE>> props;
  LONG_PTR userData = 0;
  std::vector<BYTE> extra;
  std::thread::id thread;
  bool created = false;  // WM_CREATE has been answered
  bool destroying = false;
  bool minimized = false;
  bool maximized = false;
  RECT normalRect{};
  // Painting: one update rectangle, whether to erase, whether the frame is to be drawn.
  bool needsPaint = false;
  RECT update{};
  bool erase = false;
  bool frameDirty = true;
  std::shared_ptr<DrawLog> clientLog = std::make_shared<DrawLog>();
  std::shared_ptr<DrawLog> windowLog = std::make_shared<DrawLog>();
  HICON bigIcon = nullptr;
  HICON smallIcon = nullptr;
  std::shared_ptr<SystemMenu> systemMenu;
  ScrollBar bars[2];
  std::shared_ptr<ControlState> control;
  std::shared_ptr<ControlState> dialog;  // the dialog manager's state of a dialog window
  HWND savedFocus = nullptr;             // dialogs: the control to focus again on activation
  bool trackLeave = false;
  // A drag sizing the window by its frame or grip: the hit code that started it (0:
  // none), the pointer then (screen) and the window rectangle then.
  int sizingHit = 0;
  POINT sizingFrom{};
  RECT sizingRect{};

  bool IsChild() const { return (style & WS_CHILD) != 0; }
  LONG Width() const { return rect.right - rect.left; }
  LONG Height() const { return rect.bottom - rect.top; }
};

struct QueuedMessage {
  MSG msg{};
  // Keyboard input goes to the focus window and mouse input to the window under the
  // pointer (or the capture window) when it is taken from the queue. The wheel goes
  // to the focus window, the delta in HIWORD(wParam); the keys are added when taken.
  enum Route { Posted, Keyboard, Mouse, Wheel } route = Posted;
  BYTE keyDown = 0;  // keyboard: the key this message presses (1) or releases (2)
};

struct Hook {
  HHOOK handle = nullptr;
  int kind = 0;
  HOOKPROC proc = nullptr;
};

struct Timer {
  HWND window = nullptr;
  UINT_PTR id = 0;
  UINT elapse = 0;
  TIMERPROC proc = nullptr;
  uint64_t due = 0;  // clock milliseconds
};

// One modal dialog run on the thread's stack.
struct ModalRun {
  HWND dialog = nullptr;
  bool ended = false;
  INT_PTR result = 0;
  unsigned idleCalls = 0;
};

struct ThreadState {
  std::deque<QueuedMessage> queue;
  bool quit = false;
  int quitCode = 0;
  HWND focus = nullptr;
  HWND active = nullptr;
  HWND capture = nullptr;
  std::vector<Hook> hooks;  // newest first
  std::vector<Timer> timers;
  std::vector<ModalRun*> modal;  // innermost last
  BYTE keys[256] = {};
  POINT cursorPos{};
  HCURSOR cursor = nullptr;
  DWORD messageTime = 0;
  POINT messagePos{};
  HWND hover = nullptr;  // the window under the pointer, for TrackMouseEvent
  ScrollTrack scrollTrack;
};

// Everything of one machine; reset with it.
struct Manager {
  std::recursive_mutex lock;
  std::map<uintptr_t, std::shared_ptr<Window>> windows;
  std::vector<HWND> topLevel;  // z-order, top first
  uintptr_t nextHandle = 0x10010;
  std::vector<std::shared_ptr<WindowClass>> classes;
  ATOM nextAtom = 0xC000;
  std::map<std::thread::id, std::shared_ptr<ThreadState>> threads;
  HWND foreground = nullptr;
  uint64_t activity = 0;   // counts sends, posts and ends of dialogs: the idle test
  bool observing = false;  // the testing API reads without counting
};

Manager& Mgr();
ThreadState& Thread();

// The live window behind a handle, or null.
std::shared_ptr<Window> Find(HWND window);
// The same, setting ERROR_INVALID_WINDOW_HANDLE (1400) when there is none.
std::shared_ptr<Window> Require(HWND window);
// Live windows of a thread (all threads for the default id), top-level first, each
// followed by its descendants.
std::vector<HWND> AllWindows();

// Calls the window's procedure (sends); exceptions pass through. A window of another
// thread is refused: cross-thread sends are not supported.
LRESULT Deliver(const std::shared_ptr<Window>& window, UINT message, WPARAM wParam, LPARAM lParam);
inline LRESULT Deliver(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<Window> w = Find(window);
  return w ? Deliver(w, message, wParam, lParam) : 0;
}
void CountActivity();

// Geometry helpers. Insets of the frame (left, top, right, bottom) by style.
RECT FrameInsets(DWORD style, DWORD exStyle, bool vscroll, bool hscroll);
// Screen position of a window's top-left corner and of its client area's.
POINT WindowOrigin(const Window& window);
POINT ClientOrigin(const Window& window);
RECT ClientRectOf(const Window& window);
// Recomputes the client area (WM_NCCALCSIZE).
void RecalcClient(const std::shared_ptr<Window>& window);
HWND TopLevelOf(HWND window);
bool IsDescendant(HWND ancestor, HWND window);
bool VisibleChain(const Window& window);
bool EnabledChain(const Window& window);

// Creation with a step run on the new window before its first message (the dialog
// manager sets the dialog procedure there).
HWND CreateWindowWith(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                      int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param,
                      const std::function<void(const std::shared_ptr<Window>&)>& prepare);

// Window classes.
std::shared_ptr<WindowClass> FindClass(LPCSTR name);
void RegisterSystemClasses();

// Painting: invalidates a window (and its descendants when `children`).
void Invalidate(const std::shared_ptr<Window>& window, const RECT* rect, bool erase, bool children);
// Sends WM_PAINT now to the window (and its descendants) where needed.
void PaintNow(const std::shared_ptr<Window>& window, bool children);
// A visible child leaves `from` (parent client coordinates) for `to` (null: hidden or
// gone): its parent repaints, erasing, what the child no longer covers.
void Uncover(const Window& child, const RECT& from, const RECT* to);

// Focus and activation, as SetFocus and SetActiveWindow do.
HWND ChangeFocus(HWND window);
void Activate(HWND window, WORD how);

// Destruction of the windows a thread's state points at.
void ForgetWindow(HWND window);

// A dialog's reaction to its focus moving onto a control (the dialogs holding it
// remember it, the default push button's look follows push buttons); set by the dialog
// manager.
void FocusMovedInDialog(HWND control);

// The wide forms of WM_SETTEXT, WM_GETTEXT and WM_GETTEXTLENGTH (SetWindowTextW ...):
// an edit keeps UTF-16 text and answers them itself; DefWindowProcA answers them for
// every other window through its ANSI messages.
constexpr UINT kSetTextWide = 0x03B0;
constexpr UINT kGetTextWide = 0x03B1;
constexpr UINT kGetTextLengthWide = 0x03B2;

// A list item message of SendMessageW (CB_ADDSTRING, LB_GETTEXT ...) whose texts are
// UTF-16: lParam points to the call. A combo box and its list answer it.
constexpr UINT kWideItemCall = 0x03B3;
struct WideItemCall {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// The answer to kGetTextWide: `text` copied into the caller's buffer of `size`
// characters, cut to fit and terminated; the characters copied.
LRESULT WideTextOut(const WString& text, WPARAM size, LPARAM buffer);

// Text helpers between the ANSI code page and UTF-16.
std::string ToAnsi(const WString& text);
WString FromAnsi(const std::string& text);

}  // namespace winplat::user
