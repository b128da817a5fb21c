#include "editor/command_guard.h"

#include <exception>

#include "VoRarEzu/text/text.h"

WString CaughtExceptionText() {
  try {
    throw;
  } catch (const TException& error) {
    return error.WideText().Str();
  } catch (const CUnicodeException& error) {
    return WString(error.Message());
  } catch (const std::exception& error) {
    return Utf16Text(CodePageText(error.what(), kTextAll, GetACP())).Str();
  } catch (...) {
    return WString();
  }
}

void ShowCaughtException(HWND owner, const WCHAR* title) {
  const WString text = CaughtExceptionText();
  if (text.empty()) {
    MessageBoxA(nullptr, "Program terminated by unrecognized exception.", nullptr, MB_ICONERROR);
    return;
  }
  MessageBoxW(owner, text.c_str(), title, MB_ICONERROR);
}
