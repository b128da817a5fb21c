// Structured exceptions: raised explicitly, translated by the thread's translator.
#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "win/crt.h"
#include "win/kernel.h"
#include "winplat/transcript.h"

namespace {

_se_translator_function& Translator() {
  static thread_local _se_translator_function translator = nullptr;
  return translator;
}

}  // namespace

_se_translator_function _set_se_translator(_se_translator_function translator) {
  _se_translator_function previous = Translator();
  Translator() = translator;
  return previous;
}

void WINAPI RaiseException(DWORD code, DWORD flags, DWORD numberOfArguments, const ULONG_PTR* arguments) {
  EXCEPTION_RECORD record{};
  record.ExceptionCode = code;
  record.ExceptionFlags = flags & EXCEPTION_NONCONTINUABLE;
  record.ExceptionAddress = __builtin_return_address(0);
  if (numberOfArguments > EXCEPTION_MAXIMUM_PARAMETERS) numberOfArguments = EXCEPTION_MAXIMUM_PARAMETERS;
  record.NumberParameters = arguments ? numberOfArguments : 0;
  for (DWORD i = 0; i < record.NumberParameters; ++i) record.ExceptionInformation[i] = arguments[i];
  CONTEXT context{};
  EXCEPTION_POINTERS pointers{&record, &context};

  // A translator that throws passes its exception up from here.
  if (_se_translator_function translator = Translator()) translator(code, &pointers);

  // No handler: the process ends as on an unhandled exception.
  char text[64];
  std::snprintf(text, sizeof text, "unhandled exception 0x%08X", static_cast<unsigned>(code));
  winplat::Transcript().Append("RaiseException", text);
  std::cerr << text << std::endl;
  ExitProcess(code);
}
