// Exceptions raised while a page handles a command never leave its dialog procedure:
// EvaluationErr is shown in a message box over the page, any other exception as
// "Program terminated by unrecognized exception.".
#pragma once

#include "evaluators/evaluation_err.h"
#include "win/win.h"

// `run`'s result, or 0 after an exception was shown.
template <class Run>
INT_PTR GuardPageCommand(HWND page, Run&& run) {
  try {
    return run();
  } catch (const EvaluationErr& error) {
    MessageBoxW(page, error.Message().c_str(), nullptr, MB_ICONINFORMATION);
  } catch (...) {
    MessageBoxA(nullptr, "Program terminated by unrecognized exception.", nullptr, MB_ICONERROR);
  }
  return 0;
}
