// Exceptions raised while a page handles a command never leave its dialog procedure:
// EvaluationErr is shown in a message box over the page, any other exception with a
// text of its own in an error box over the page, and only an exception without one as
// "Program terminated by unrecognized exception.".
#pragma once

#include "evaluators/evaluation_err.h"
#include "win/win.h"

// The text of the exception being handled (inside a catch block only): the message of
// the program's own exceptions and of the standard ones; empty for any other exception
// and for an empty message.
WString CaughtExceptionText();

// The exception being handled shown in an error box over `owner` titled `title` (null:
// "Error"), or as "Program terminated by unrecognized exception." when it has no text.
void ShowCaughtException(HWND owner, const WCHAR* title);

// `run`'s result, or 0 after an exception was shown.
template <class Run>
INT_PTR GuardPageCommand(HWND page, Run&& run) {
  try {
    return run();
  } catch (const EvaluationErr& error) {
    MessageBoxW(page, error.Message().c_str(), nullptr, MB_ICONINFORMATION);
  } catch (...) {
    ShowCaughtException(page, nullptr);
  }
  return 0;
}
