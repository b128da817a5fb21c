// Modal dialog runs: the owner disabled, the dialog's own loop until EndDialog, then
// the dialog destroyed and the owner enabled again, also when an exception crosses.
#include <chrono>
#include <thread>

#include "platform/user/dialog.h"
#include "platform/user/dialog_template.h"
#include "platform/user/queue.h"
#include "win/kernel.h"
#include "winplat/clock.h"
#include "winplat/transcript.h"

namespace winplat::user {

namespace {

// Idle steps a run takes before it counts as stalled even when its driver keeps acting.
constexpr unsigned kMaxIdleSteps = 100000;

class RunScope {
 public:
  RunScope(ModalRun* run) : m_run(run) { Thread().modal.push_back(run); }
  ~RunScope() {
    std::vector<ModalRun*>& stack = Thread().modal;
    for (auto it = stack.begin(); it != stack.end(); ++it) {
      if (*it == m_run) {
        stack.erase(it);
        break;
      }
    }
  }

 private:
  ModalRun* m_run;
};

// Ends a run however it ends: the owner enabled first, so that it takes the
// activation back, then the dialog destroyed.
class DialogCleanup {
 public:
  DialogCleanup(HWND dialog, HWND owner, bool enableOwner) : m_dialog(dialog), m_owner(owner), m_enable(enableOwner) {}
  ~DialogCleanup() {
    try {
      if (m_enable && Find(m_owner)) EnableWindow(m_owner, TRUE);
      if (Find(m_dialog)) DestroyWindow(m_dialog);
    } catch (...) {
      // An exception is on its way out already, or the run is over: nothing to report to.
    }
  }

 private:
  HWND m_dialog;
  HWND m_owner;
  bool m_enable;
};

void RunLoop(ModalRun& run) {
  bool shown = IsWindowVisible(run.dialog) != FALSE;
  while (!run.ended && Find(run.dialog)) {
    MSG message;
    if (TakeMessage(&message, nullptr, 0, 0, true)) {
      if (message.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(message.wParam));
        run.ended = true;
        run.result = 0;
        break;
      }
      if (!IsDialogMessageA(run.dialog, &message) && !CallFilterHooks(&message, MSGF_DIALOGBOX)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
      }
      continue;
    }
    if (!shown) {
      ShowWindow(run.dialog, SW_SHOWNORMAL);
      shown = true;
      continue;
    }
    const uint64_t due = NextTimerDue();
    if (due && !Clock().IsVirtual()) {
      const uint64_t now = NowMs();
      if (due > now) std::this_thread::sleep_for(std::chrono::milliseconds(std::min<uint64_t>(due - now, 1000)));
      continue;
    }
    if (run.idleCalls < kMaxIdleSteps) {
      ++run.idleCalls;
      if (DriveIdle(&run)) continue;
    }
    std::string caption;
    if (std::shared_ptr<Window> d = Find(run.dialog)) caption = d->text;
    Transcript().Append("Stalled", "modal loop stalled: " + caption);
    run.ended = true;
    run.result = IDCANCEL;
  }
}

}  // namespace

INT_PTR ModalDialogFromTemplate(HINSTANCE instance, const void* dialogTemplate, size_t size, HWND owner,
                                DLGPROC procedure, LPARAM param) {
  HWND top = owner ? TopLevelOf(owner) : nullptr;
  if (owner && !top) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return -1;
  }
  ModalRun run;
  RunScope scope(&run);
  HWND dialog = CreateDialogFromTemplate(instance, dialogTemplate, size, top, procedure, param, &run);
  if (!dialog) return -1;
  run.dialog = dialog;
  const bool disable = top && IsWindowEnabled(top);
  DialogCleanup cleanup(dialog, top, disable);
  if (disable) EnableWindow(top, FALSE);
  RunLoop(run);
  return run.result;
}

}  // namespace winplat::user

using namespace winplat::user;

INT_PTR WINAPI DialogBoxIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA dialogTemplate, HWND owner,
                                       DLGPROC procedure, LPARAM param) {
  return ModalDialogFromTemplate(instance, dialogTemplate, kUnknownTemplateSize, owner, procedure, param);
}

BOOL WINAPI EndDialog(HWND dialog, INT_PTR result) {
  std::shared_ptr<Window> d = Require(dialog);
  if (!d) return FALSE;
  DialogState* state = DialogOf(d);
  if (state && state->run) {
    state->run->ended = true;
    state->run->result = result;
  } else if (state) {
    state->ended = true;
    state->result = result;
  }
  CountActivity();
  return TRUE;
}
