#include "editor/keyboard_hooks.h"

#include <algorithm>

#include "editor/os_error.h"

namespace {

bool IsKeyMessage(UINT message) { return message >= WM_KEYFIRST && message <= WM_KEYLAST; }

// Every entry types a character with Alt (FALT alone).
ACCEL kEditorAccelerators[] = {
    {FALT, 'Q', kQueryTabCommand},
    {FALT, 'q', kQueryTabCommand},
    {FALT, 'C', kConfigurationTabCommand},
    {FALT, 'c', kConfigurationTabCommand},
    {FALT, 'e', kEditCommand},
    {FALT, 'E', kEditCommand},
    {FALT, 'r', kRemoveCommand},
    {FALT, 'R', kRemoveCommand},
    {FALT, 'A', kAddCommand},
    {FALT, 'a', kAddCommand},
};

}  // namespace

HHOOK& MsgFilterHookSlot() {
  thread_local HHOOK slot = nullptr;
  return slot;
}

HHOOK& GetMessageHookSlot() {
  thread_local HHOOK slot = nullptr;
  return slot;
}

HACCEL& AcceleratorSlot() {
  thread_local HACCEL slot = nullptr;
  return slot;
}

HWND& AcceleratorWindowSlot() {
  thread_local HWND slot = nullptr;
  return slot;
}

std::vector<HWND>*& DialogListSlot() {
  thread_local std::vector<HWND>* slot = nullptr;
  return slot;
}

LRESULT CALLBACK MessageFilterHook(int code, WPARAM wParam, LPARAM lParam) {
  MSG* message = reinterpret_cast<MSG*>(lParam);
  if (code == MSGF_DIALOGBOX && message != nullptr && IsKeyMessage(message->message) && AcceleratorWindowSlot() &&
      AcceleratorSlot() && TranslateAcceleratorA(AcceleratorWindowSlot(), AcceleratorSlot(), message))
    return 1;
  return CallNextHookEx(MsgFilterHookSlot(), code, wParam, lParam);
}

LRESULT CALLBACK GetMessageHook(int code, WPARAM wParam, LPARAM lParam) {
  MSG* message = reinterpret_cast<MSG*>(lParam);
  if (code >= 0 && wParam == PM_REMOVE && message != nullptr && IsKeyMessage(message->message)) {
    // The list is read again after each call: a dialog may close (and leave the list),
    // or the top-level window go, while it handles the key.
    for (size_t i = 0; DialogListSlot() != nullptr && i < DialogListSlot()->size(); ++i) {
      if (IsDialogMessageA((*DialogListSlot())[i], message)) {
        message->message = WM_NULL;
        message->wParam = 0;
        message->lParam = 0;
      }
    }
  }
  return CallNextHookEx(GetMessageHookSlot(), code, wParam, lParam);
}

void InstallEditorKeys(HWND window, std::vector<HWND>* dialogs) {
  // A failure takes back what was set before it, so no hook outlives a window that
  // was never made.
  auto fail = [](const char* message, const char* operation) {
    const DWORD code = GetLastError();
    RemoveEditorKeys();
    ThrowOsError(message, operation, code);
  };
  AcceleratorWindowSlot() = window;
  GetMessageHookSlot() = SetWindowsHookExA(WH_GETMESSAGE, GetMessageHook, nullptr, GetCurrentThreadId());
  if (GetMessageHookSlot() == nullptr) fail("Error setting window hook.", "SetWindowsHookEx");
  MsgFilterHookSlot() = SetWindowsHookExA(WH_MSGFILTER, MessageFilterHook, nullptr, GetCurrentThreadId());
  if (MsgFilterHookSlot() == nullptr) fail("Error setting window hook.", "SetWindowsHookEx");
  AcceleratorSlot() = CreateAcceleratorTableA(kEditorAccelerators, static_cast<int>(std::size(kEditorAccelerators)));
  if (AcceleratorSlot() == nullptr) fail("Error creating accelerator table.", "CreateAcceleratorTable");
  DialogListSlot() = dialogs;
}

void RemoveEditorKeys() {
  if (GetMessageHookSlot() != nullptr) UnhookWindowsHookEx(GetMessageHookSlot());
  if (MsgFilterHookSlot() != nullptr) UnhookWindowsHookEx(MsgFilterHookSlot());
  if (AcceleratorSlot() != nullptr) DestroyAcceleratorTable(AcceleratorSlot());
  GetMessageHookSlot() = nullptr;
  MsgFilterHookSlot() = nullptr;
  AcceleratorSlot() = nullptr;
  AcceleratorWindowSlot() = nullptr;
  DialogListSlot() = nullptr;
}

void RegisterEntryDialog(HWND dialog) {
  if (DialogListSlot() != nullptr) DialogListSlot()->push_back(dialog);
}

void UnregisterEntryDialog(HWND dialog) {
  std::vector<HWND>* list = DialogListSlot();
  if (list == nullptr) return;
  auto found = std::find(list->begin(), list->end(), dialog);
  if (found != list->end()) list->erase(found);
}
