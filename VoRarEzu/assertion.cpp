#include "VoRarEzu/assertion.h"

#include "win/kernel.h"
#include "win/user_message_box.h"
#include "win/user_text.h"

void AssertionFailed(const char* expression, const char* sourceFile, int line) {
  // The module name is cut to its first 100 bytes; the zeroed spare byte terminates it.
  char module[101] = {};
  GetModuleFileNameA(nullptr, module, 100);

  char text[1024];
  wsprintfA(text,
            "Assertion failed in module '%s', PID %u, source file '%s', line %u:\r\n%s\r\n"
            "The asserting thread will be terminated.",
            module, GetCurrentProcessId(), sourceFile, static_cast<unsigned>(line), expression);
  MessageBoxA(nullptr, text, "Assertion failed", MB_ICONERROR);
  ExitThread(kAssertionExitCode);
}
