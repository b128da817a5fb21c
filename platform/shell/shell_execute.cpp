// ShellExecuteA and SHChangeNotify: nothing opens, nothing is told; the transcript
// records each call.
#include <cstdio>
#include <string>

#include "win/win.h"
#include "winplat/faults.h"
#include "winplat/transcript.h"

namespace {

std::string Field(LPCSTR text) { return text ? "\"" + std::string(text) + "\"" : "null"; }

}  // namespace

HINSTANCE WINAPI ShellExecuteA(HWND, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR, INT showCommand) {
  winplat::Transcript().Append(
      "ShellExecute", Field(verb) + " " + Field(file) + " " + Field(parameters) + " " + std::to_string(showCommand));
  DWORD result = 42;
  if (auto code = winplat::Faults().Check("ShellExecuteA", file ? file : ""))
    result = *code;
  else if (file == nullptr)
    result = ERROR_FILE_NOT_FOUND;
  if (result <= 32) SetLastError(result);
  return reinterpret_cast<HINSTANCE>(static_cast<ULONG_PTR>(result));
}

void WINAPI SHChangeNotify(LONG eventId, UINT flags, LPCVOID, LPCVOID) {
  char text[48];
  std::snprintf(text, sizeof text, "event=0x%08X flags=0x%04X", static_cast<unsigned>(eventId), flags);
  winplat::Transcript().Append("SHChangeNotify", text);
}
