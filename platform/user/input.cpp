// The simulated keyboard and mouse of the testing API, and the host loop that pumps
// until nothing is left.
#include <set>

#include "platform/user/dialog.h"
#include "platform/user/keyboard.h"
#include "platform/user/queue.h"
#include "winplat/ui.h"

namespace winplat {

namespace {

using user::QueuedMessage;

// Key messages carry the repeat count 1, the scan code and, with Alt, the context bit.
LPARAM KeyData(UINT key, bool up, bool alt) {
  // Bits 16 to 23 take the low byte of the virtual key as the scan code; bits 30 and 31 mark a
  // release. Example: 'A' pressed is 0x00410001, released 0xC0410001.
  LPARAM data = 1 | (static_cast<LPARAM>(key & 0xFF) << 16);
  if (alt) data |= 1L << 29;
  if (up) data |= (1L << 30) | (1L << 31);
  return data;
}

void PostKey(UINT key, bool up) {
  // Alt counts when the thread's key state already holds it down or when this is Alt's own press.
  const bool alt = (user::Thread().keys[VK_MENU] & 0x80) || (key == VK_MENU && !up);
  const bool control = (user::Thread().keys[VK_CONTROL] & 0x80) != 0;
  // Alt without Ctrl makes system keys; so does Alt's own release.
  const bool system = (alt && !control) || (key == VK_MENU && up);
  // keyDown 1 or 2 tells ApplyKey, when the message is taken, to set or clear the key's down bit.
  QueuedMessage q;
  q.route = QueuedMessage::Keyboard;
  q.keyDown = up ? 2 : 1;
  q.msg.message = system ? (up ? WM_SYSKEYUP : WM_SYSKEYDOWN) : (up ? WM_KEYUP : WM_KEYDOWN);
  q.msg.wParam = key;
  // Alt's own messages never carry the context bit. Example Alt+F: Alt down is WM_SYSKEYDOWN
  // without bit 29, F down is WM_SYSKEYDOWN with it, and Alt up is WM_SYSKEYUP.
  q.msg.lParam = KeyData(key, up, alt && key != VK_MENU);
  q.msg.pt = user::Thread().cursorPos;
  user::PostInput(q);
}

// Queued key states are applied when their messages are taken; the thread's own
// state lags behind, so posting tracks what it will be.
void PostKeyWithPump(UINT key, bool up) {
  PostKey(key, up);
  // Pumping after each key makes the key state current before the next PostKey reads it, so Ctrl
  // is already seen as held when the letter after it is posted.
  Ui().PumpUntilIdle();
}

void PostMouse(UINT message, POINT screen) {
  // Only the message and screen point are queued; target window, hit code and parameters are
  // filled in by ResolveMouse when the message is taken.
  QueuedMessage q;
  q.route = QueuedMessage::Mouse;
  q.msg.message = message;
  q.msg.pt = screen;
  user::PostInput(q);
}

POINT ScreenPoint(HWND window, int x, int y) {
  POINT p{x, y};
  ClientToScreen(window, &p);
  return p;
}

void Modifiers(unsigned modifiers, bool up) {
  const UINT keys[] = {VK_SHIFT, VK_CONTROL, VK_MENU};
  const unsigned bits[] = {kShift, kControl, kAlt};
  for (int i = 0; i < 3; ++i) {
    // Presses go Shift, Ctrl, Alt and releases go the other way, Alt, Ctrl, Shift, each key pumped
    // on its own.
    const int at = up ? 2 - i : i;
    if (modifiers & bits[at]) PostKeyWithPump(keys[at], up);
  }
}

}  // namespace

void UiDriver::MoveTo(HWND window, int x, int y) {
  if (!user::Find(window)) return;
  PostMouse(WM_MOUSEMOVE, ScreenPoint(window, x, y));
  PumpUntilIdle();
}

void UiDriver::Click(HWND window, int x, int y, unsigned modifiers) {
  if (!user::Find(window)) return;
  const POINT screen = ScreenPoint(window, x, y);
  // The move is pumped first so hover and WM_SETCURSOR happen at the point before the press;
  // modifiers are held across both press and release.
  PostMouse(WM_MOUSEMOVE, screen);
  PumpUntilIdle();
  Modifiers(modifiers, false);
  PostMouse(WM_LBUTTONDOWN, screen);
  PumpUntilIdle();
  PostMouse(WM_LBUTTONUP, screen);
  PumpUntilIdle();
  Modifiers(modifiers, true);
}

void UiDriver::DoubleClick(HWND window, int x, int y) {
  if (!user::Find(window)) return;
  // After a whole click the second press is WM_LBUTTONDBLCLK; ResolveMouse turns it back into
  // WM_LBUTTONDOWN for classes without CS_DBLCLKS.
  Click(window, x, y);
  const POINT screen = ScreenPoint(window, x, y);
  PostMouse(WM_LBUTTONDBLCLK, screen);
  PumpUntilIdle();
  PostMouse(WM_LBUTTONUP, screen);
  PumpUntilIdle();
}

void UiDriver::DoubleClick(HWND window) {
  RECT client{};
  if (!GetClientRect(window, &client)) return;
  // The client centre is used: a 200x100 client is double-clicked at (100, 50).
  DoubleClick(window, client.right / 2, client.bottom / 2);
}

void UiDriver::ButtonDown(HWND window, int x, int y) {
  if (!user::Find(window)) return;
  // MoveTo pumps the move before the press is queued, so the press finds the cursor already there.
  MoveTo(window, x, y);
  PostMouse(WM_LBUTTONDOWN, ScreenPoint(window, x, y));
  PumpUntilIdle();
}

void UiDriver::ButtonUp(HWND window, int x, int y) {
  if (!user::Find(window)) return;
  MoveTo(window, x, y);
  PostMouse(WM_LBUTTONUP, ScreenPoint(window, x, y));
  PumpUntilIdle();
}

void UiDriver::Wheel(HWND window, int delta, unsigned modifiers) {
  RECT client{};
  if (!GetClientRect(window, &client)) return;
  POINT at = user::Thread().cursorPos;
  ScreenToClient(window, &at);
  // The cursor moves to the client centre only when it is not already inside the client.
  if (!PtInRect(&client, at)) MoveTo(window, client.right / 2, client.bottom / 2);
  Modifiers(modifiers, false);
  QueuedMessage q;
  q.route = QueuedMessage::Wheel;
  q.msg.message = WM_MOUSEWHEEL;
  // The delta sits in the high word as a 16-bit signed value, so -120 becomes 0xFF88; the low word
  // and the target window are filled in when the message is taken.
  q.msg.wParam = MAKEWPARAM(0, static_cast<WORD>(static_cast<short>(delta)));
  q.msg.pt = user::Thread().cursorPos;
  q.msg.lParam = MAKELPARAM(q.msg.pt.x, q.msg.pt.y);
  user::PostInput(q);
  PumpUntilIdle();
  Modifiers(modifiers, true);
}

void UiDriver::Click(HWND window) {
  RECT client{};
  if (!GetClientRect(window, &client)) return;
  Click(window, client.right / 2, client.bottom / 2);
}

void UiDriver::Press(UINT key, unsigned modifiers) {
  Modifiers(modifiers, false);
  PostKeyWithPump(key, false);
  PostKeyWithPump(key, true);
  Modifiers(modifiers, true);
}

void UiDriver::Type(const std::string& text) {
  for (char c : text) {
    UINT key = 0;
    bool shift = false;
    if (!user::KeyOfChar(c, &key, &shift)) {
      // No key types it: it comes as a character alone, as from an input method.
      HWND target = user::Thread().focus;
      // Without a focus window nothing is posted, but the pump still runs.
      if (target) PostMessageA(target, WM_CHAR, static_cast<unsigned char>(c), 1);
      PumpUntilIdle();
      continue;
    }
    // A shifted character such as '!' is typed as its key with Shift held around it.
    Press(key, shift ? kShift : kNoModifiers);
  }
}

void UiDriver::Alt(char character) {
  UINT key = 0;
  bool shift = false;
  // Characters that no key types are ignored.
  if (!user::KeyOfChar(character, &key, &shift)) return;
  Press(key, kAlt | (shift ? kShift : kNoModifiers));
}

void UiDriver::PumpUntilIdle() {
  std::set<std::pair<HWND, UINT_PTR>> timersFired;
  // The step cap ends the pump even if messages keep coming.
  for (unsigned step = 0; step < 100000; ++step) {
    MSG message;
    // The first take only peeks, so a timer that already fired can be left in the queue and end
    // the pump.
    if (!user::TakeMessage(&message, nullptr, 0, 0, false, false)) return;
    // Timers come last: one that fired in this pump already means nothing else is left.
    if (message.message == WM_TIMER && timersFired.count({message.hwnd, message.wParam})) return;
    if (!user::TakeMessage(&message, nullptr, 0, 0, true)) return;
    if (message.message == WM_TIMER) timersFired.insert({message.hwnd, message.wParam});
    if (message.message == WM_QUIT) {
      // WM_QUIT was removed here, so it is set again for the caller's own loop to get.
      PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    const HWND top = message.hwnd ? user::TopLevelOf(message.hwnd) : nullptr;
    // Messages for a dialog's top-level window go through IsDialogMessageA first; when it handles
    // one, that message is neither translated nor dispatched.
    if (top && user::DialogOf(top) && IsDialogMessageA(top, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

}  // namespace winplat
